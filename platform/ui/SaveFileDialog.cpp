#include "platform/ui/SaveFileDialog.h"

#include "platform/ui/FileDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>

namespace qhs::ui {

SaveFileDialog::SaveFileDialog(QWidget *parent) : QFileDialog(parent)
{
    PrepareFileDialog(*this);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

bool SaveFileDialog::IsPattern(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

void SaveFileDialog::accept()
{
    auto *box = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString typed = box ? box->text().trimmed() : QString();
    if (!IsPattern(typed)) {
        QFileDialog::accept();
        return;
    }
    // The pattern's folder part opens that folder; its last step filters what the list shows. The
    // dialog's file types stay for the name typed next: choosing one shows its files again.
    const QFileInfo pattern(directory(), typed);
    if (typed.contains(QLatin1Char('/')) && QFileInfo(pattern.absolutePath()).isDir())
        setDirectory(pattern.absolutePath());
    if (auto *list = findChild<QFileSystemModel *>(QStringLiteral("qt_filesystem_model")))
        list->setNameFilters({pattern.fileName()});
    else
        setNameFilter(pattern.fileName());
    box->clear();
}

} // namespace qhs::ui
