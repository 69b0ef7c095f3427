#pragma once
// A message the program says on its own, later than what led to it (a save written behind the
// window): over the window active then, which may end while the message is up (a timer closes it and
// it is deleted as it closes). The message then goes with it; a box on the stack would be deleted
// twice.
#include <QMessageBox>
#include <QString>

class QWidget;

namespace qhs {

// Shows `text` modally with an OK button under the program's title, over `owner` (none: on its own),
// the box named `objectName` where one is given.
void ShowMessageOver(QWidget *owner, QMessageBox::Icon icon, const QString &text,
                     const QString &objectName = QString());

} // namespace qhs
