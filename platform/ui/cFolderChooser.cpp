#include "platform/ui/cFolderChooser.h"
#include "platform/ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace qhs::ui {

QString cFolderChooser::Browse()
{
    // A start folder that is gone opens at its nearest existing parent, never at the program's
    // working folder.
    const QString start = NearestExistingFolder(
        InitialDir.isEmpty() || QDir::isRelativePath(InitialDir) ? QDir::homePath() : InitialDir);
    QFileDialog dialog(hWndOwner, Title, start);
    dialog.setObjectName(QStringLiteral("cFolderChooser"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    PrepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString cFolderChooser::NearestExistingFolder(const QString &folder)
{
    QString start = folder;
    while (!QFileInfo(start).isDir() && QFileInfo(start).absolutePath() != start)
        start = QFileInfo(start).absolutePath();
    return start;
}

} // namespace qhs::ui
