#include "recordings/QueueFile.h"

#include "core/helpers/mdLanguage.h"
#include "core/settings/StoredFile.h"
#include "platform/ui/Grid.h"
#include "recordings/QueueColumns.h"
#include "recordings/QueueFileFormat.h"

#include <QDir>

namespace qhs::recordings {

namespace {

using QueueFileFormat::kEscapedMark;
using QueueFileFormat::kMaxCellBytes;
using QueueFileFormat::kSeparator;

// Bytes and Files count in plain ASCII digits, whatever the locale: the reader takes nothing else.
QString CountText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'f', 0);
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(value.toLongLong());
    default:
        return value.toString();
    }
}

QString CellText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return NumberText(value.toDouble());
    default:
        return value.toString();
    }
}

// A cell's backslashes and control characters become "\xHH": no cell then holds two backslashes in
// a row, ends with one or breaks its line, so every line splits back into the cells written.
QString EscapeCell(const QString &cell)
{
    QString escaped;
    escaped.reserve(cell.size());
    for (const QChar c : cell) {
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            escaped +=
                QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            escaped += c;
    }
    return escaped;
}

// A cell may quote the receiver at length only in its status text: that is cut so that every row
// written reads back. Four bytes a character are the most a written cell spells one with.
QString FittingStatus(QString text)
{
    if (text.size() > kMaxCellBytes / 4) {
        text.truncate(kMaxCellBytes / 4);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

} // namespace

bool WriteQueueFile(const ui::Grid &grid, const QString &path, QString &error)
{
    if (grid.Rows() == 0)
        return true;
    const QByteArray separator(kSeparator.data(), kSeparator.size());
    const int files = QueueColumn::FilesCount(), source = QueueColumn::Source(),
              status = QueueColumn::Status();
    QByteArray bytes = kEscapedMark;
    int tooLong = 0, firstTooLong = 0;
    for (int row = 1; row <= grid.Rows(); ++row) {
        bool numeric = false;
        if (CellNumber(grid.CellValue(row, QueueColumn::Action), &numeric) == QueueAction::Complete &&
            numeric)
            continue;
        QByteArrayList fields;
        bool fits = true;
        // The Source cell holds the receiver's byte path, as it always has.
        for (int column = 1; column <= QueueColumn::Count; ++column) {
            const QVariant value = grid.CellValue(row, column);
            const QString cell = column == QueueColumn::Password ? QString()
                                 : column == source              ? SourcePath(grid, row)
                                 : column == status              ? FittingStatus(CellText(value))
                                 : column == QueueColumn::Bytes || column == files ? CountText(value)
                                                                                   : CellText(value);
            fields.append(EscapeCell(cell).toUtf8());
            fits = fits && fields.last().size() <= kMaxCellBytes;
        }
        // A file holds no row that its reader leaves out: no queue file is larger than the largest.
        if (!fits) {
            if (tooLong++ == 0)
                firstTooLong = row;
            continue;
        }
        bytes += fields.join(separator) + "\r\n";
    }
    try {
        StoredFile::Write(path, bytes);
    } catch (const StoredFileFailure &e) {
        error = mdLanguage::LoadLanguageString(1772) + QDir::toNativeSeparators(path) +
                QStringLiteral("\n\n") + StoredFileMessage(e.error());
        return false;
    }
    if (tooLong > 0) {
        error = mdLanguage::LoadLanguageString(4241).arg(tooLong).arg(firstTooLong);
        return false;
    }
    error.clear();
    return true;
}

} // namespace qhs::recordings
