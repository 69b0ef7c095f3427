#include "recordings/QueueFile.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/DecimalCount.h"
#include "core/helpers/mdLanguage.h"
#include "core/helpers/mdUTF8.h"
#include "core/settings/StoredFile.h"
#include "platform/ui/Grid.h"
#include "recordings/QueueColumns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThreadPool>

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
constexpr qsizetype kMaxCellBytes = kMaxQueueCellBytes;
// The largest Bytes count taken: the queue holds it as a double, exact up to 2^53.
constexpr qint64 kMostBytes = DecimalCount::kMostExactDouble;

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
QByteArrayView RowCells(QByteArrayView line)
{
    const QByteArrayView separator(kSeparator.data(), kSeparator.size());
    qsizetype end = -separator.size();
    for (int k = 0; k < QueueColumn::Count; ++k) {
        end = line.indexOf(separator, end + separator.size());
        if (end < 0)
            return line;
    }
    return line.first(end);
}

// Whether every cell of a row's bytes fits in a cell: none longer than kMaxCellBytes.
bool CellsFit(QByteArrayView cells)
{
    const QByteArrayView separator(kSeparator.data(), kSeparator.size());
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
// however short its lines are. A line within the buffer is given as a view of it; one across its
// end is gathered in a second buffer, kept from line to line: no line costs an allocation.
class LineReader
{
public:
    LineReader(QIODevice &file, const std::atomic<bool> *stop) : m_file(file), m_stop(stop) {}

    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    bool atEnd() const { return m_at == m_piece.size() && m_file.atEnd(); }

    // The next line without its line end, no more of it than `bound` bytes: the rest of a longer line
    // is read past and never held. `cut` tells that there was more. The view holds until the next
    // call.
    QByteArrayView readLine(qsizetype bound, bool &cut)
    {
        cut = false;
        if (m_at == m_piece.size())
            fill();
        const qsizetype end = m_piece.indexOf('\n', m_at);
        if (end >= 0 && end + 1 - m_at <= bound) {
            const QByteArrayView line(m_piece.constData() + m_at, end - m_at);
            m_at = end + 1;
            return WithoutLineEnd(line);
        }
        m_line.resize(0);
        while (true) {
            if (m_at == m_piece.size() && !fill())
                break;
            const qsizetype next = m_piece.indexOf('\n', m_at);
            const qsizetype stop = next < 0 ? m_piece.size() : next + 1;
            const qsizetype take = std::min(stop - m_at, std::max<qsizetype>(bound - m_line.size(), 0));
            if (!cut)
                m_line.append(m_piece.constData() + m_at, take);
            cut = cut || take < stop - m_at;
            m_at = stop;
            if (next >= 0)
                break;
        }
        return cut ? QByteArrayView(m_line) : WithoutLineEnd(m_line);
    }

private:
    static QByteArrayView WithoutLineEnd(QByteArrayView line)
    {
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return line;
    }

    bool fill()
    {
        constexpr qint64 kPiece = 64 * 1024;
        if (stopped())
            return false;
        m_piece = m_file.read(kPiece);
        m_at = 0;
        return !m_piece.isEmpty();
    }

    QIODevice &m_file;
    const std::atomic<bool> *m_stop;
    QByteArray m_piece;
    qsizetype m_at = 0;
    QByteArray m_line;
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

// How a row's Bytes and Files count read, as the queue writes them (ASCII digits, never through a
// double: "1e3", "1.000" or "" are no count): a floor for the recording (0: none) and at least the
// recording itself. A row with no files would ask for no recording and judge the user's own file
// at its destination. No number in either is worse than a number out of its range.
DecimalCount::Verdict CountsRead(const QStringList &fields, int filesColumn)
{
    const DecimalCount bytes = DecimalCount::Read(fields.value(QueueColumn::Bytes - 1), 0, kMostBytes);
    const DecimalCount files = DecimalCount::Read(fields.value(filesColumn - 1), 1, kMaxQueueRows);
    for (const DecimalCount &count : {bytes, files})
        if (count.verdict == DecimalCount::Verdict::NoNumber)
            return count.verdict;
    return bytes.taken() ? files.verdict : bytes.verdict;
}

// The look of a status icon's cell, as the queue gives it.
int IconLook(ui::Grid &grid)
{
    ui::GridCellLook look;
    look.textFlags = ui::TextFlags::SingleLineWordEllipsis;
    return grid.CellLook(look);
}

// The cells of the queue's grid hold texts and numbers only, which any thread may free: a full
// queue's took the window's thread tens of milliseconds.
void ReleaseRows(ui::GridRows rows)
{
    if (rows.empty())
        return;
    auto *held = new ui::GridRows(std::move(rows));
    QThreadPool::globalInstance()->start([held] { delete held; });
}

// A row no start has reached: queued, or read from a file with an Action that is no state.
bool IsWaiting(const QVariant &action)
{
    bool numeric = false;
    const double state = CellNumber(action, &numeric);
    return !numeric || state == QueueAction::Queued;
}

QString DecodeLine(QByteArrayView line)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(line);
    if (utf8.hasError())
        return ByteText::FromBytes(line.data(), line.size());
    return text;
}

} // namespace

QueueFileCells QueueFileCellsOf(const ui::Grid &grid)
{
    QueueFileCells cells;
    cells.files = QueueColumn::FilesCount();
    cells.source = QueueColumn::Source();
    cells.status = QueueColumn::Status();
    // One block of values (a row's cells each took an allocation of its own and twice the time).
    cells.values.reserve(std::size_t(grid.Rows()) * QueueFileCells::kPerRow);
    for (int row = 1; row <= grid.Rows(); ++row)
        for (int column = 1; column <= QueueFileCells::kPerRow; ++column)
            cells.values.push_back(grid.CellValue(row, column));
    return cells;
}

QueueFileWritten WriteQueueFileCells(const QueueFileCells &cells, const QString &path)
{
    QueueFileWritten written;
    if (cells.values.empty())
        return written;
    const QByteArray separator(kSeparator.data(), kSeparator.size());
    QByteArray bytes = kEscapedMark;
    const std::size_t rows = cells.values.size() / QueueFileCells::kPerRow;
    for (std::size_t i = 0; i < rows; ++i) {
        const auto value = [&](int column) -> const QVariant & {
            return cells.values[i * QueueFileCells::kPerRow + std::size_t(column - 1)];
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
        return mdLanguage::LoadLanguageString(1772) + QDir::toNativeSeparators(path) +
               QStringLiteral("\n\n") + StoredFileMessage(written.error);
    if (written.tooLong > 0)
        return mdLanguage::LoadLanguageString(4241).arg(written.tooLong).arg(written.firstTooLong);
    return {};
}

bool WriteQueueFile(const ui::Grid &grid, const QString &path, QString &error)
{
    error = QueueFileWriteMessage(WriteQueueFileCells(QueueFileCellsOf(grid), path), path);
    return error.isEmpty();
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

QueueFileRows ReadQueueFile(const QString &path, const QueueFileColumns &columns,
                            const std::atomic<bool> *stop)
{
    using Refusal = QueueFileRows::Refusal;
    QueueFileRows read;
    QFile file;
    try {
        // What is not a file (a FIFO) is reported, never waited on.
        StoredFile::OpenForReading(file, path);
    } catch (const StoredFileFailure &e) {
        read.refusal = Refusal::Unreadable;
        read.reason = StoredFileMessage(e.error());
        return read;
    }
    if (file.size() > kMaxQueueFileBytes) {
        read.refusal = Refusal::TooLarge;
        return read;
    }
    const bool escaped = file.peek(kEscapedMark.size()) == kEscapedMark;
    if (escaped)
        file.skip(kEscapedMark.size());
    // Room for a row's cells and their separators, each cell at its longest, and the line end.
    const qsizetype bound = QueueColumn::Count * (kMaxCellBytes + kSeparator.size()) + 2;
    int lineNumber = 0, rowCount = 0;
    LineReader reader(file, stop);
    while (!reader.atEnd()) {
        bool cut = false;
        const QByteArrayView line = reader.readLine(bound, cut);
        if (file.error() != QFileDevice::NoError || reader.stopped())
            break;
        ++lineNumber;
        if (line.isEmpty())
            continue;
        // A row left out counts too: the file holds more rows than the queue takes.
        if (++rowCount > kMaxQueueRows) {
            read.full = true;
            break;
        }
        // Checked on the bytes, before anything is decoded: a cut line whose cells did not all come
        // holds a cell too long for any row.
        const QByteArrayView cells = RowCells(line);
        if ((cut && cells.size() == line.size()) || !CellsFit(cells)) {
            if (read.longRows++ == 0)
                read.firstLongLine = lineNumber;
            continue;
        }
        QStringList fields = DecodeLine(cells).split(kSeparator);
        if (escaped)
            for (QString &field : fields)
                field = UnescapeCell(field);
        if (const DecimalCount::Verdict counts = CountsRead(fields, columns.files);
            counts != DecimalCount::Verdict::Taken) {
            const bool noCount = counts == DecimalCount::Verdict::NoNumber;
            if ((noCount ? read.unreadRows : read.outOfRangeRows)++ == 0)
                (noCount ? read.firstUnreadLine : read.firstOutOfRangeLine) = lineNumber;
            continue;
        }
        // What the window shows of the row is made here, so that taking the rows costs it little.
        QueueFileRows::Row taken;
        taken.shownSource = mdUTF8::DecodeUTF8(fields.value(columns.source - 1));
        taken.plainDestination = IsPlainFilePath(fields.value(columns.destination - 1));
        taken.icon =
            taken.plainDestination ? StatusIcon(fields.value(QueueColumn::Action - 1)) : QueueIcon::Failed;
        taken.cells = std::move(fields);
        read.rows.push_back(std::move(taken));
    }
    // A file read in part is not taken: the queue it replaced would be cut short.
    if (file.error() != QFileDevice::NoError || reader.stopped()) {
        read = QueueFileRows();
        read.refusal = Refusal::Unreadable;
    } else if (read.rows.empty()) {
        read.refusal = Refusal::NoRow;
    }
    return read;
}

bool TakeQueueFile(ui::Grid &grid, QueueFileRows read, const QString &path, QString &error)
{
    using Refusal = QueueFileRows::Refusal;
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/queue.que"));
    const QString file = QDir::toNativeSeparators(path);
    QStringList why;
    if (read.full)
        why.append(mdLanguage::LoadLanguageString(1775));
    if (read.longRows > 0)
        why.append(mdLanguage::LoadLanguageString(3900).arg(read.longRows).arg(read.firstLongLine));
    if (read.unreadRows > 0)
        why.append(mdLanguage::LoadLanguageString(4071).arg(read.unreadRows).arg(read.firstUnreadLine));
    if (read.outOfRangeRows > 0)
        why.append(
            mdLanguage::LoadLanguageString(4420).arg(read.outOfRangeRows).arg(read.firstOutOfRangeLine));
    switch (read.refusal) {
    case Refusal::Unreadable:
        error = mdLanguage::LoadLanguageString(1773) + file;
        if (!read.reason.isEmpty())
            error += QStringLiteral("\n\n") + read.reason;
        return false;
    case Refusal::TooLarge:
        error = mdLanguage::LoadLanguageString(4240) + file;
        return false;
    case Refusal::NoRow:
        why.prepend(mdLanguage::LoadLanguageString(4112) + file);
        error = why.join(QLatin1Char('\n'));
        return false;
    case Refusal::None:
        break;
    }
    ui::GridRows made = read.made.empty() ? MakeQueueRows(read, QueueRowForm(grid)) : std::move(read.made);
    // The rows the user has seen start, run or end stay, above the file's: only the waiting rows are
    // the queue a file replaces.
    ui::GridRows rows;
    for (int row = 1; row <= grid.Rows(); ++row)
        if (!IsWaiting(grid.CellValue(row, QueueColumn::Action)))
            rows.push_back(grid.RowCells(row));
    const std::size_t room = std::size_t(kMaxQueueRows) - rows.size();
    if (made.size() > room) {
        made.resize(room);
        if (!read.full)
            why.prepend(mdLanguage::LoadLanguageString(1775));
    }
    rows.insert(rows.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    const bool redraw = grid.Redraw();
    grid.SetRedraw(false);
    // The rows come into the grid in one step: one at a time, each would be announced on its own.
    ReleaseRows(grid.ReplaceRows(std::move(rows)));
    grid.SetRedraw(redraw);
    error = why.join(QLatin1Char('\n'));
    return why.isEmpty();
}

QueueRowForm::QueueRowForm(ui::Grid &grid)
    : columns(grid.Columns()), status(QueueColumn::Status()), icon(QueueColumn::IconStatus()),
      source(QueueColumn::Source()), iconLook(IconLook(grid)), notPlain(mdLanguage::LoadLanguageString(3123))
{
}

ui::GridRows MakeQueueRows(const QueueFileRows &read, const QueueRowForm &form)
{
    ui::GridRows rows;
    rows.reserve(read.rows.size());
    for (const QueueFileRows::Row &taken : read.rows) {
        std::vector<ui::GridCellData> &cells = rows.emplace_back(std::size_t(form.columns));
        // A column the grid lacks is a fault of the program: at() says so.
        const auto set = [&](int column, const QString &value) {
            cells.at(std::size_t(column - 1)).value = value;
        };
        // An empty cell reads as one never set.
        for (int column = 1; column <= taken.cells.size() && column <= QueueColumn::Count; ++column)
            if (!taken.cells.at(column - 1).isEmpty())
                set(column, taken.cells.at(column - 1));
        set(QueueColumn::SourcePath, taken.cells.value(form.source - 1));
        set(form.source, taken.shownSource);
        // The file may come from anywhere: its row replaces no file unasked and writes nowhere but
        // to a plain file path; a row that would is shown failed, with why.
        set(QueueColumn::FromFile, QStringLiteral("1"));
        if (!taken.plainDestination) {
            set(QueueColumn::Action, QString::number(QueueAction::Failed));
            set(form.status, form.notPlain);
        }
        ui::GridCellData &icon = cells.at(std::size_t(form.icon - 1));
        icon.icon = taken.icon;
        icon.look = form.iconLook;
    }
    return rows;
}

QueueFileRows ReadQueueFileRows(const QString &path, const QueueFileColumns &columns,
                                const QueueRowForm &form, const std::atomic<bool> *stop)
{
    QueueFileRows read = ReadQueueFile(path, columns, stop);
    if (read.refusal == QueueFileRows::Refusal::None && !(stop && *stop)) {
        read.made = MakeQueueRows(read, form);
        read.rows.clear(); // freed here as well
    }
    return read;
}

bool LoadQueueFile(ui::Grid &grid, const QString &path, QString &error)
{
    return TakeQueueFile(grid, ReadQueueFile(path, QueueFileColumns()), path, error);
}

} // namespace qhs::recordings
