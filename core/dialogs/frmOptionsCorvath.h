#pragma once
// Screenshot options: the screenshot folder and whether the save dialog starts there, automatic
// saving into it, and the automatic aspect-ratio correction.
#include "core/dialogs/frmOptionsFolder.h"

namespace qhs {

class frmOptionsCorvath : public frmOptionsFolder
{
    Q_OBJECT
public:
    explicit frmOptionsCorvath(QWidget *parent = nullptr);
};

} // namespace qhs
