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

QueueFileCells QueueFileCellsOf(const ui::Grid &grid)
{
    QueueFileCells cells;
    cells.files = QueueColumn::FilesCount();
    cells.source = QueueColumn::Source();
    cells.status = QueueColumn::Status();
    cells.rows = grid.SharedRows();
    return cells;
}

QueueFileWritten WriteQueueFileCells(const QueueFileCells &cells, const QString &path)
{
    QueueFileWritten written;
    if (cells.rows.empty())
        return written;
    const QByteArray separator(kSeparator.data(), kSeparator.size());
    QByteArray bytes = kEscapedMark;
    static const QVariant never;
    for (std::size_t i = 0; i < cells.rows.size(); ++i) {
        // Read only: the grid may write its own rows meanwhile.
        const ui::GridRow &row = cells.rows[i];
        const auto value = [&](int column) -> const QVariant & {
            return column <= row.size() ? row[column - 1].value : never;
        };
        bool numeric = false;
        if (CellNumber(value(QueueColumn::Action), &numeric) == QueueAction::Complete && numeric)
            continue;
        QByteArrayList fields;
        bool fits = true;
        // The Source cell holds the receiver's byte path, as it always has.
        for (int column = 1; column <= QueueColumn::Count; ++column) {
            const QString cell = column == QueueColumn::Password ? QString()
                                 : column == cells.source        ? value(QueueColumn::SourcePath).toString()
                                 : column == cells.status        ? FittingStatus(CellText(value(column)))
                                 : column == QueueColumn::Bytes || column == cells.files
                                     ? CountText(value(column))
                                     : CellText(value(column));
            fields.append(EscapeCell(cell).toUtf8());
            fits = fits && fields.last().size() <= kMaxCellBytes;
        }
        // A file holds no row that its reader leaves out: no queue file is larger than the largest.
        if (!fits) {
            if (written.tooLong++ == 0)
                written.firstTooLong = int(i) + 1;
            continue;
        }
        bytes += fields.join(separator) + "\r\n";
    }
    written.error = StoredFile::TryWrite(path, bytes, {});
    return written;
}

QString QueueFileWriteMessage(const QueueFileWritten &written, const QString &path)
{
    if (written.error)
        return QueueFileFailureMessage(1772, path, written.error);
    if (written.tooLong > 0)
        return mdLanguage::LoadLanguageString(4241).arg(written.tooLong).arg(written.firstTooLong);
    return {};
}

QString QueueFileFailureMessage(qint16 heading, const QString &path, const StoredFileError &failure)
{
    const QString why = StoredFileMessage(failure);
    // The reason names its file: where that is the queue file, the heading does not name it again.
    if (failure.path == path && failure.aside.isEmpty())
        return mdLanguage::LoadLanguageString(heading) + why;
    return mdLanguage::LoadLanguageString(heading) + QDir::toNativeSeparators(path) + QStringLiteral("\n\n") +
           why;
}

bool WriteQueueFile(const ui::Grid &grid, const QString &path, QString &error)
{
    error = QueueFileWriteMessage(WriteQueueFileCells(QueueFileCellsOf(grid), path), path);
    return error.isEmpty();
}

} // namespace qhs::recordings
