#include "recordings/QueueFile.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/StoredFile.h"
#include "platform/ui/Grid.h"
#include "recordings/QueueColumns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qhs::recordings {

namespace {

const QLatin1StringView kSeparator("\\\\\\");
// Starts a file whose cells are escaped (UTF-8's byte-order mark): a file without it was written
// before cells were escaped and reads as it was written.
const QByteArray kEscapedMark("\xEF\xBB\xBF");
// The longest cell taken: sixteen times the longest path (4,096 bytes). A cell holds a name, a path
// or a status text naming a few paths; anything longer is no row of a queue, and reading it would
// hold up the window.
constexpr qsizetype kMaxCellBytes = 64 * 1024;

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

QString UnescapeCell(const QString &field)
{
    if (!field.contains(QLatin1Char('\\')))
        return field;
    QString cell;
    cell.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        bool hex = false;
        ushort code = 0;
        const auto isHex = [](QChar c) {
            return c.isDigit() || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        };
        if (field.at(i) == QLatin1Char('\\') && i + 3 < field.size() && field.at(i + 1) == QLatin1Char('x') &&
            isHex(field.at(i + 2)) && isHex(field.at(i + 3)))
            code = field.mid(i + 2, 2).toUShort(&hex, 16);
        if (hex) {
            cell += QChar(code);
            i += 3;
        } else {
            cell += field.at(i);
        }
    }
    return cell;
}

// The part of a line that holds the cells of a row: what follows them (a line may hold megabytes of
// separators) is never decoded or split. The separator's bytes are the same in every encoding read.
QByteArray RowCells(const QByteArray &line)
{
    const QByteArray separator = QByteArray(kSeparator.data(), kSeparator.size());
    qsizetype end = -separator.size();
    for (int k = 0; k < QueueColumn::Count; ++k) {
        end = line.indexOf(separator, end + separator.size());
        if (end < 0)
            return line;
    }
    return line.left(end);
}

// Whether every cell of a row's bytes fits in a cell: none longer than kMaxCellBytes.
bool CellsFit(const QByteArray &cells)
{
    const QByteArray separator = QByteArray(kSeparator.data(), kSeparator.size());
    qsizetype start = 0;
    while (true) {
        const qsizetype end = cells.indexOf(separator, start);
        if ((end < 0 ? cells.size() : end) - start > kMaxCellBytes)
            return false;
        if (end < 0)
            return true;
        start = end + separator.size();
    }
}

// Reads a file line by line through one 64 KB buffer, so the time is in step with the file's size
// however short its lines are.
class LineReader
{
public:
    explicit LineReader(QIODevice &file) : m_file(file) {}

    bool atEnd() const { return m_at == m_piece.size() && m_file.atEnd(); }

    // The next line without its line end, no more of it than `bound` bytes: the rest of a longer line
    // is read past and never held. `cut` tells that there was more.
    QByteArray readLine(qsizetype bound, bool &cut)
    {
        QByteArray line;
        cut = false;
        while (true) {
            if (m_at == m_piece.size() && !fill())
                break;
            const qsizetype end = m_piece.indexOf('\n', m_at);
            const qsizetype stop = end < 0 ? m_piece.size() : end + 1;
            const qsizetype take = std::min(stop - m_at, std::max<qsizetype>(bound - line.size(), 0));
            if (!cut)
                line.append(m_piece.constData() + m_at, take);
            cut = cut || take < stop - m_at;
            m_at = stop;
            if (end >= 0)
                break;
        }
        while (!cut && (line.endsWith('\n') || line.endsWith('\r')))
            line.chop(1);
        return line;
    }

private:
    bool fill()
    {
        constexpr qint64 kPiece = 64 * 1024;
        m_piece = m_file.read(kPiece);
        m_at = 0;
        return !m_piece.isEmpty();
    }

    QIODevice &m_file;
    QByteArray m_piece;
    qsizetype m_at = 0;
};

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

// Whether the cells the download takes as numbers (Bytes, Files count) read as whole numbers where
// they are filled: a row that says "12ab" is no row the download can measure.
bool NumbersRead(const QStringList &fields)
{
    const struct
    {
        int column;
        double most;
    } numbers[] = {{QueueColumn::Bytes, 9007199254740992.0}, {QueueColumn::FilesCount(), 32767}};
    for (const auto &number : numbers) {
        const QString cell = fields.value(number.column - 1);
        if (cell.isEmpty())
            continue;
        bool ok = false;
        const double value = CellNumber(cell, &ok);
        if (!ok || !(value >= 0 && value <= number.most) || value != std::floor(value))
            return false;
    }
    return true;
}

QString DecodeLine(const QByteArray &line)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(line);
    if (utf8.hasError())
        return ByteText::FromBytes(line);
    return text;
}

} // namespace

bool WriteQueueFile(const ui::Grid &grid, const QString &path, QString &error)
{
    if (grid.Rows() == 0)
        return true;
    QByteArray bytes = kEscapedMark;
    for (int row = 1; row <= grid.Rows(); ++row) {
        bool numeric = false;
        if (CellNumber(grid.CellValue(row, QueueColumn::Action), &numeric) == QueueAction::Complete &&
            numeric)
            continue;
        QStringList fields;
        // The Source cell holds the receiver's byte path, as it always has.
        for (int column = 1; column <= QueueColumn::Count; ++column)
            fields.append(column == QueueColumn::Password   ? QString()
                          : column == QueueColumn::Source() ? EscapeCell(SourcePath(grid, row))
                          : column == QueueColumn::Status()
                              ? EscapeCell(FittingStatus(CellText(grid.CellValue(row, column))))
                              : EscapeCell(CellText(grid.CellValue(row, column))));
        bytes += fields.join(kSeparator).toUtf8() + "\r\n";
    }
    try {
        StoredFile::Write(path, bytes);
    } catch (const StoredFileFailure &e) {
        error = mdLanguage::LoadLanguageString(1772) + QDir::toNativeSeparators(path) +
                QStringLiteral("\n\n") + StoredFileMessage(e.error());
        return false;
    }
    error.clear();
    return true;
}

bool IsPlainFilePath(const QString &path)
{
    // Absolute, in its plain form (no "." or ".." step, no doubled or trailing "/"), no control
    // character, and no folder.
    if (!QDir::isAbsolutePath(path) || path == QLatin1String("/") || QDir::cleanPath(path) != path)
        return false;
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control)
            return false;
    return !QFileInfo(path).isDir();
}

bool LoadQueueFile(ui::Grid &grid, const QString &path, QString &error)
{
    bool ok = true;
    QFile file;
    try {
        // What is not a file (a FIFO) is reported, never waited on.
        StoredFile::OpenForReading(file, path);
    } catch (const StoredFileFailure &e) {
        error = mdLanguage::LoadLanguageString(1773) + QDir::toNativeSeparators(path) +
                QStringLiteral("\n\n") + StoredFileMessage(e.error());
        ok = false;
    }
    const bool escaped = ok && file.peek(kEscapedMark.size()) == kEscapedMark;
    if (escaped)
        file.skip(kEscapedMark.size());
    // Room for a row's cells and their separators, each cell at its longest, and the line end.
    const qsizetype bound = QueueColumn::Count * (kMaxCellBytes + kSeparator.size()) + 2;
    int lineNumber = 0, rowCount = 0, refused = 0, firstRefused = 0, unread = 0, firstUnread = 0;
    const int destination = QueueColumn::Destination(), status = QueueColumn::Status(),
              icon = QueueColumn::IconStatus();
    LineReader reader(file);
    std::vector<QStringList> rows;
    while (ok && !reader.atEnd()) {
        bool cut = false;
        const QByteArray line = reader.readLine(bound, cut);
        if (file.error() != QFileDevice::NoError)
            break;
        ++lineNumber;
        if (line.isEmpty())
            continue;
        // A row left out counts too: the file holds more rows than the queue takes.
        if (++rowCount > kMaxQueueRows) {
            error = mdLanguage::LoadLanguageString(1775);
            ok = false;
            break;
        }
        // Checked on the bytes, before anything is decoded: a cut line whose cells did not all come
        // holds a cell too long for any row.
        const QByteArray cells = RowCells(line);
        if ((cut && cells.size() == line.size()) || !CellsFit(cells)) {
            if (refused++ == 0)
                firstRefused = lineNumber;
            continue;
        }
        QStringList fields = DecodeLine(cells).split(kSeparator);
        if (escaped)
            for (QString &field : fields)
                field = UnescapeCell(field);
        if (!NumbersRead(fields)) {
            if (unread++ == 0)
                firstUnread = lineNumber;
            continue;
        }
        rows.push_back(std::move(fields));
    }
    // The rows come into the grid in one step: one at a time, each would be announced on its own.
    int row = rows.empty() ? 0 : grid.AddRows(int(rows.size()));
    for (const QStringList &fields : rows) {
        for (int k = 0; k < fields.size() && k < QueueColumn::Count; ++k)
            grid.SetCellValue(row, k + 1, fields.at(k));
        SetSourcePath(grid, row);
        // The file may come from anywhere: its row replaces no file unasked and writes nowhere but
        // to a plain file path; a row that would is shown failed, with why.
        grid.SetCellValue(row, QueueColumn::FromFile, QStringLiteral("1"));
        if (!IsPlainFilePath(fields.value(destination - 1))) {
            grid.SetCellValue(row, QueueColumn::Action, QString::number(QueueAction::Failed));
            grid.SetCellValue(row, status, mdLanguage::LoadLanguageString(3123));
        }
        grid.CellDetails(row, icon, QVariant(), ui::TextFlags::SingleLineWordEllipsis,
                         StatusIcon(grid.CellValue(row, QueueColumn::Action)));
        ++row;
    }
    if (ok && file.error() != QFileDevice::NoError) {
        error = mdLanguage::LoadLanguageString(1773) + QDir::toNativeSeparators(path);
        ok = false;
    }
    if (ok && (refused > 0 || unread > 0)) {
        QStringList why;
        if (refused > 0)
            why.append(mdLanguage::LoadLanguageString(3900).arg(refused).arg(firstRefused));
        if (unread > 0)
            why.append(mdLanguage::LoadLanguageString(4071).arg(unread).arg(firstUnread));
        error = why.join(QLatin1Char('\n'));
        ok = false;
    }
    if (ok && rowCount == 0) {
        error = mdLanguage::LoadLanguageString(4112) + QDir::toNativeSeparators(path);
        ok = false;
    }
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/queue.que"));
    return ok;
}

} // namespace qhs::recordings
