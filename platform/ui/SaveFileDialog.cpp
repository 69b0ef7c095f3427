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
    return WithExtension(name, list.constFirst().mid(1));
}

QString SaveFileDialog::WithExtension(const QString &name, const QString &extension)
{
    const QString fileName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (extension.isEmpty() || fileName.isEmpty() || fileName.endsWith(extension, Qt::CaseInsensitive) ||
        !QMimeDatabase().suffixForFileName(fileName).isEmpty())
        return name;
    // The dot typed last is the extension's own.
    if (fileName.endsWith(QLatin1Char('.')))
        return name + extension.mid(1);
    return name + extension;
}

SaveFileDialog::NameFault SaveFileDialog::FaultOf(const QString &name)
{
    const QString fileName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (!fileName.isEmpty() && fileName.trimmed().isEmpty())
        return NameFault::Blank;
    if (fileName.toUtf8().size() > MaxNameBytes)
        return NameFault::TooLong;
    return NameFault::None;
}

void SaveFileDialog::setNameFaultTexts(const QString &blank, const QString &tooLong)
{
    m_blankText = blank;
    m_tooLongText = tooLong;
}

bool SaveFileDialog::RefuseName(const QString &name)
{
    switch (FaultOf(name)) {
    case NameFault::None:
        return false;
    case NameFault::Blank:
        refuse(m_blankText, name);
        return true;
    case NameFault::TooLong:
        refuse(m_tooLongText.arg(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).toUtf8().size())
                   .arg(MaxNameBytes),
               name);
        return true;
    }
    return false;
}

void SaveFileDialog::refuse(const QString &text, const QString &typed)
{
    const QPointer<QLineEdit> box = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    // The message's loop may end the dialog's box with the dialog's owner.
    QMessageBox::warning(this, windowTitle(), text);
    if (box) {
        box->setFocus();
        box->setCursorPosition(int(typed.lastIndexOf(QLatin1Char('/')) + 1));
    }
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
    const QString raw = box ? box->text() : QString();
    const QString typed = raw.trimmed();
    if (!IsPattern(typed)) {
        if (IsOnlyExtension(typed) && !QFileInfo(directory(), typed).isDir()) {
            refuse(m_nameMissingText, typed);
            return;
        }
        // Blanks alone are trimmed away above: the name as typed tells them.
        if (FaultOf(raw) == NameFault::Blank) {
            RefuseName(raw);
            return;
        }
        // Written into the box, so the dialog asks about replacing the file really written.
        const QString named = WithTypeExtension(typed, nameFilters());
        if (RefuseName(named))
            return;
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
