#pragma once
// The message boxes a server object shows. The server programs have no widgets: they show a box
// through the message-box program beside them (HelperMessageBox.h); hosted in a program that has
// widgets (the tests), the object shows it in that process (WidgetMessageBox.h). Either way the
// call returns when the user has closed the box, and the event loop runs meanwhile.
#include <QString>
#include <functional>

namespace qhs::platform {

enum class MessageIcon { None, Critical };

using ShowMessageBox = std::function<void(MessageIcon icon, const QString &title, const QString &text)>;

// The icon as the message-box program reads it from its command line, and back.
QString MessageIconName(MessageIcon icon);
MessageIcon MessageIconFromName(const QString &name);

} // namespace qhs::platform
