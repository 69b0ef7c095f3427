/*
 * Shows a modal QMessageBox with an OK button, with the critical icon or none, and returns once it
 * is closed.
 */
#include "platform/messagebox/WidgetMessageBox.h"

#include <QMessageBox>

namespace qhs::platform {

void ShowMessageBoxHere(MessageIcon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon == MessageIcon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon, title, text,
                    QMessageBox::Ok);
    box.exec();
}

} // namespace qhs::platform
