#include "platform/ui/SaveFileDialog.h"

#include "platform/ui/FileDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>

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

QString SaveFileDialog::WithTypeExtension(const QString &name, const QStringList &filters)
{
    if (filters.size() != 1)
        return name;
    // The patterns stand in the last parentheses, or are the whole filter.
    QString patterns = filters.constFirst();
    const qsizetype open = patterns.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && patterns.endsWith(QLatin1Char(')')))
        patterns = patterns.mid(open + 1, patterns.size() - open - 2);
    const QStringList list = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (list.size() != 1 || !list.constFirst().startsWith(QLatin1String("*.")) ||
        IsPattern(list.constFirst().mid(2)))
        return name;
    const QString extension = list.constFirst().mid(1);
    const QString fileName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (fileName.isEmpty() || fileName.endsWith(extension, Qt::CaseInsensitive) ||
        !QMimeDatabase().suffixForFileName(fileName).isEmpty())
        return name;
    // The dot typed last is the extension's own.
    if (fileName.endsWith(QLatin1Char('.')))
        return name + extension.mid(1);
    return name + extension;
}

bool SaveFileDialog::IsOnlyExtension(const QString &name)
{
    const QString fileName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    QString stem = fileName;
    while (stem.endsWith(QLatin1Char('.')))
        stem.chop(1);
    return fileName.startsWith(QLatin1Char('.')) && stem.lastIndexOf(QLatin1Char('.')) <= 0;
}

void SaveFileDialog::accept()
{
    const QPointer<QLineEdit> box = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString typed = box ? box->text().trimmed() : QString();
    if (!IsPattern(typed)) {
        if (IsOnlyExtension(typed) && !QFileInfo(directory(), typed).isDir()) {
            // The message's loop may end the dialog's box with the dialog's owner.
            QMessageBox::warning(this, windowTitle(), m_nameMissingText);
            if (box) {
                box->setFocus();
                box->setCursorPosition(int(typed.lastIndexOf(QLatin1Char('/')) + 1));
            }
            return;
        }
        // Written into the box, so the dialog asks about replacing the file really written.
        const QString named = WithTypeExtension(typed, nameFilters());
        if (box && named != typed && !QFileInfo(directory(), typed).isDir())
            box->setText(named);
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
