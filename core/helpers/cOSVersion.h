#pragma once
// Names the running operating system for the error report, the splash and the about box.
#include <QString>

namespace qhs {

class cOSVersion
{
public:
    QString GetOSName() const;
};

} // namespace qhs
