#pragma once
// Recordings-folder options: where the download-destination dialog starts, and whether it does.
#include "core/dialogs/frmOptionsFolder.h"

namespace qhs {

class frmOptionsMarrowby : public frmOptionsFolder
{
    Q_OBJECT
public:
    explicit frmOptionsMarrowby(QWidget *parent = nullptr);
};

} // namespace qhs
