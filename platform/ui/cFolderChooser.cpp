#include "platform/ui/cFolderChooser.h"

#include <QFileDialog>

namespace qhs::ui {

QString cFolderChooser::Browse()
{
    QFileDialog dialog(hWndOwner, Title, InitialDir);
    dialog.setObjectName(QStringLiteral("cFolderChooser"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace qhs::ui
