#pragma once
// The command lines behind the telnet pane's toolbar buttons.
#include <QString>

namespace qhs::mainwindow {

// The command line of a telnet toolbar button's key; empty for any other key.
QString TelnetToolbarCommand(const QString &key);

} // namespace qhs::mainwindow
