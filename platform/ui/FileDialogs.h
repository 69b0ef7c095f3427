#pragma once
// The program's file and folder dialogs: Qt's own dialog (the same on every desktop) whose list
// names each file's type and icon from its name alone. Reading a file's content to name its type
// hangs on files that never answer a read (/proc/kmsg) and would freeze the window. The toolkit's
// settings file shared by every program is left alone (see FileDialogs.cpp).
#include <QFileIconProvider>
#include <QMimeDatabase>

class QFileDialog;

namespace qhs::ui {

class NameOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;

private:
    QMimeDatabase m_types;
};

// Sets up a dialog before it is shown: Qt's own dialog with the provider above and a list that writes
// dates and sizes in the user's language, its columns fitted to them (all owned by the dialog).
void PrepareFileDialog(QFileDialog &dialog);

} // namespace qhs::ui
