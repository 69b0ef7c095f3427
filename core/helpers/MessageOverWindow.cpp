/*
 * Shows a modal box over the owner, then deletes it through a QPointer, which reads null when the
 * owner's deletion already took the box along.
 */
#include "core/helpers/MessageOverWindow.h"

#include <QPointer>

namespace qhs {

void ShowMessageOver(QWidget *owner, QMessageBox::Icon icon, const QString &text, const QString &objectName)
{
    const QPointer<QMessageBox> box =
        new QMessageBox(icon, QStringLiteral("QuillhavenSuite"), text, QMessageBox::Ok, owner);
    if (!objectName.isEmpty())
        box->setObjectName(objectName);
    box->exec();
    // Gone already where its owner ended meanwhile.
    delete box.data();
}

} // namespace qhs
