#include "platform/ui/SaveFileDialog.h"

#include "platform/ui/FileDialogs.h"

#include <QDir>
#include <QFileInfo>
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
    // The pattern's folder part opens that folder; its last step filters what the list shows.
    const QFileInfo pattern(directory(), typed);
    if (typed.contains(QLatin1Char('/')) && QFileInfo(pattern.absolutePath()).isDir())
        setDirectory(pattern.absolutePath());
    setNameFilter(pattern.fileName());
    box->clear();
}

} // namespace qhs::ui
