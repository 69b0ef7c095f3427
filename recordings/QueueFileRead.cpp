// Reading a queue file: its lines, their cells and the grid's rows made of them on a worker, then
// taken into the queue on the window's thread.
#include "recordings/QueueFile.h"

#include "core/helpers/ByteSizeText.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/DecimalCount.h"
#include "core/helpers/mdLanguage.h"
#include "core/helpers/mdUTF8.h"
#include "core/settings/StoredFile.h"
#include "platform/ui/Grid.h"
#include "recordings/QueueColumns.h"
#include "recordings/QueueFileFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace qhs::recordings {

namespace {

using QueueFileFormat::kEscapedMark;
using QueueFileFormat::kMaxCellBytes;
using QueueFileFormat::kSeparator;
// The largest Bytes count taken: the most a recording can have, as the download server takes it.
constexpr qint64 kMostBytes = kMostRecordingBytes;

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

// The texts of a row's cells, decoded as its whole line is (UTF-8, else Windows-1252) into one
// buffer kept from line to line. A cell of the same text as the row before's shares that text: a
// queue repeats its receiver, user, port and counts in every row, and a text of each cell of each
// row was most of the memory, and so of the time, that a large file took.
class RowTexts
{
public:
    explicit RowTexts(bool escaped) : m_escaped(escaped) {}

    // Takes a row's bytes: the cells of columns 1 to 19 (RowCells).
    void Read(QByteArrayView cells)
    {
        // Found as UTF-16: a Latin-1 separator is converted at every search.
        static constexpr QStringView separator = u"\\\\\\";
        const QStringView line = Decode(cells);
        m_count = 0;
        qsizetype start = 0;
        while (m_count < QueueColumn::Count) {
            const qsizetype end = line.indexOf(separator, start);
            QStringView &cell = m_cells[std::size_t(m_count++)] =
                line.sliced(start, (end < 0 ? line.size() : end) - start);
            if (m_escaped && cell.contains(u'\\')) {
                QString &unescaped = m_unescaped[std::size_t(m_count - 1)];
                unescaped = UnescapeCell(cell.toString());
                cell = unescaped;
            }
            if (end < 0)
                break;
            start = end + separator.size();
        }
    }

    int count() const { return m_count; }

    // A cell's text as read; empty past the row's last cell. Holds until the next row is read.
    QStringView view(int column) const
    {
        return column >= 1 && column <= m_count ? m_cells[std::size_t(column - 1)] : QStringView();
    }

    // A cell's text to keep.
    QString text(int column)
    {
        const QStringView cell = view(column);
        if (column < 1 || column > QueueColumn::Count)
            return cell.toString();
        QString &before = m_before[std::size_t(column - 1)];
        if (before != cell)
            before = cell.toString();
        return before;
    }

private:
    QStringView Decode(QByteArrayView bytes)
    {
        // A decoder fresh for each line: a byte-order mark opening a line is left out, as it always was.
        m_utf8.resetState();
        m_line.resize(m_utf8.requiredSpace(bytes.size()));
        const QChar *end = m_utf8.appendToBuffer(m_line.data(), bytes);
        if (!m_utf8.hasError())
            return QStringView(m_line.constData(), end - m_line.constData());
        m_ansi = ByteText::FromBytes(bytes.data(), bytes.size());
        return m_ansi;
    }

    bool m_escaped;
    QStringDecoder m_utf8{QStringDecoder::Utf8};
    QString m_line, m_ansi;
    int m_count = 0;
    std::array<QStringView, QueueColumn::Count> m_cells;
    std::array<QString, QueueColumn::Count> m_unescaped, m_before;
};

// How a row's Bytes and Files count read, as the queue writes them (ASCII digits, never through a
// double: "1e3", "1.000" or "" are no count): a floor for the recording (0: none) and at least the
// recording itself. A row with no files would ask for no recording and judge the user's own file
// at its destination. No number in either is worse than a number out of its range.
DecimalCount::Verdict CountsRead(const RowTexts &texts, int filesColumn)
{
    const DecimalCount bytes = DecimalCount::Read(texts.view(QueueColumn::Bytes), 0, kMostBytes);
    const DecimalCount files = DecimalCount::Read(texts.view(filesColumn), 1, kMaxQueueRows);
    for (const DecimalCount &count : {bytes, files})
        if (count.verdict == DecimalCount::Verdict::NoNumber)
            return count.verdict;
    return bytes.taken() ? files.verdict : bytes.verdict;
}

// Absolute, in its plain form (no "." or ".." step, no doubled or trailing "/") and no control
// character: what a path must be, as text, to be a download's destination.
bool IsPlainPathText(const QString &path)
{
    if (!QDir::isAbsolutePath(path) || path == QLatin1String("/") || QDir::cleanPath(path) != path)
        return false;
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Whether the destinations of a file's rows are plain file paths, each folder looked at once: one
// listing gives the names of its subfolders, and a path in a folder that is not there names no
// folder. A look at every row's path took the read a sixth of its time. Where a folder cannot be
// listed, each of its paths is looked at. The download looks again before it writes.
class DestinationCheck
{
public:
    bool IsPlainFilePath(const QString &path)
    {
        if (!IsPlainPathText(path))
            return false;
        const qsizetype slash = path.lastIndexOf(u'/');
        const QStringView folder = QStringView(path).first(slash + 1);
        if (!m_folder || *m_folder != folder) {
            auto found = m_folders.find(folder.toString());
            if (found == m_folders.end())
                found = m_folders.insert(folder.toString(), List(folder.toString()));
            m_folder = &found.key();
            m_listing = &found.value();
        }
        switch (m_listing->state) {
        case Listing::Missing:
            return true;
        case Listing::Listed:
            // As the system looks the name up: its bytes.
            return m_listing->subfolders.isEmpty() ||
                   !m_listing->subfolders.contains(QFile::encodeName(path.sliced(slash + 1)));
        case Listing::Unlisted:
            break;
        }
        return !QFileInfo(path).isDir();
    }

private:
    struct Listing
    {
        enum { Missing, Listed, Unlisted } state = Unlisted;
        QSet<QByteArray> subfolders;
    };

    static Listing List(const QString &folder)
    {
        Listing listing;
        DIR *dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir) {
            if (errno == ENOENT || errno == ENOTDIR)
                listing.state = Listing::Missing;
            return listing;
        }
        errno = 0;
        while (const dirent *entry = ::readdir(dir)) {
            // A link is followed, as a look at the path would.
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat status;
                isFolder = ::fstatat(::dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
            }
            if (isFolder)
                listing.subfolders.insert(QByteArray(entry->d_name));
            errno = 0;
        }
        if (errno == 0)
            listing.state = Listing::Listed;
        ::closedir(dir);
        return listing;
    }

    QHash<QString, Listing> m_folders;
    const QString *m_folder = nullptr;
    const Listing *m_listing = nullptr;
};

// What the grid shows of a row's Source: the text its bytes encode. Plain ASCII encodes itself.
QString ShownSource(const QString &source)
{
    for (const QChar c : source)
        if (c.unicode() == 0 || c.unicode() >= 0x80)
            return mdUTF8::DecodeUTF8(source);
    return source;
}

// The grid's row of a row read: every cell as read (an empty one as one never set), the Source as
// shown and its bytes, and marked as read from a file. The file may come from anywhere: its row
// replaces no file unasked and writes nowhere but to a plain file path; a row that would is shown
// failed, with why.
void MakeQueueRow(ui::GridRow &cells, RowTexts &texts, const QueueRowForm &form,
                  DestinationCheck &destinations)
{
    // A column the grid lacks is a fault of the program, said as such.
    const auto cell = [&](int column) -> ui::GridCellData & {
        if (column < 1 || column > cells.size())
            throw std::out_of_range("queue row: no column " + std::to_string(column));
        return cells[column - 1];
    };
    const auto set = [&](int column, const QString &value) { cell(column).value = value; };
    for (int column = 1; column <= texts.count(); ++column)
        if (!texts.view(column).isEmpty())
            set(column, texts.text(column));
    const QString source = texts.text(form.source);
    set(QueueColumn::SourcePath, source);
    set(form.source, ShownSource(source));
    set(QueueColumn::FromFile, QStringLiteral("1"));
    const bool plain = destinations.IsPlainFilePath(texts.text(form.destination));
    if (!plain) {
        set(QueueColumn::Action, QString::number(QueueAction::Failed));
        set(form.status, form.notPlain);
    }
    ui::GridCellData &icon = cell(form.icon);
    icon.icon = plain ? StatusIcon(texts.text(QueueColumn::Action)) : QueueIcon::Failed;
    icon.look = form.iconLook;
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

} // namespace

bool IsPlainFilePath(const QString &path)
{
    return IsPlainPathText(path) && !QFileInfo(path).isDir();
}

QueueFileRows ReadQueueFile(const QString &path, const QueueRowForm &form, const std::atomic<bool> *stop)
{
    using Refusal = QueueFileRows::Refusal;
    QueueFileRows read;
    QFile file;
    // What is not a file (a FIFO) is reported, never waited on. Why, as a value only: its text is made
    // on the window's thread, in the language chosen there.
    if (const StoredFileError failure = StoredFile::TryOpenForReading(file, path)) {
        read.refusal = Refusal::Unreadable;
        read.failure = failure;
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
    RowTexts texts(escaped);
    DestinationCheck destinations;
    while (!reader.atEnd()) {
        bool cut = false;
        const QByteArrayView line = reader.readLine(bound, cut);
        if (file.error() != QFileDevice::NoError || reader.stopped())
            break;
        ++lineNumber;
        if (line.isEmpty())
            continue;
        // A row left out counts too: the rows past the queue's most are only counted, so that the
        // user learns how many of the file's rows it did not take.
        if (++rowCount > kMaxQueueRows) {
            if (read.overRows++ == 0)
                read.firstOverLine = lineNumber;
            continue;
        }
        // Checked on the bytes, before anything is decoded: a cut line whose cells did not all come
        // holds a cell too long for any row.
        const QByteArrayView cells = RowCells(line);
        if ((cut && cells.size() == line.size()) || !CellsFit(cells)) {
            if (read.longRows++ == 0)
                read.firstLongLine = lineNumber;
            continue;
        }
        texts.Read(cells);
        if (const DecimalCount::Verdict counts = CountsRead(texts, form.files);
            counts != DecimalCount::Verdict::Taken) {
            const bool noCount = counts == DecimalCount::Verdict::NoNumber;
            if ((noCount ? read.unreadRows : read.outOfRangeRows)++ == 0)
                (noCount ? read.firstUnreadLine : read.firstOutOfRangeLine) = lineNumber;
            continue;
        }
        // The row is made here, so that taking the rows costs the window little.
        MakeQueueRow(read.rows.emplace_back(qsizetype(form.columns)), texts, form, destinations);
        read.lines.push_back(lineNumber);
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
    const auto text = [](qint16 number) { return mdLanguage::LoadLanguageString(number); };
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/queue.que"));
    const QString file = QDir::toNativeSeparators(path);
    switch (read.refusal) {
    case Refusal::Unreadable:
        error = read.failure ? QueueFileFailureMessage(1773, path, read.failure) : text(1773) + file;
        return false;
    case Refusal::TooLarge:
        error = text(4240) + file;
        return false;
    case Refusal::NoRow:
    case Refusal::None:
        break;
    }
    ui::GridRows made = std::move(read.rows);
    // The rows the user has seen start, run or end stay, above the file's: only the waiting rows are
    // the queue a file replaces.
    ui::GridRows rows;
    if (read.refusal == Refusal::None)
        for (int row = 1; row <= grid.Rows(); ++row)
            if (!IsWaiting(grid.CellValue(row, QueueColumn::Action)))
                rows.push_back(grid.RowCells(row));
    // The rows past the room left are left out from the line of the first of them on, with those
    // past the queue's most.
    const std::size_t room = std::size_t(kMaxQueueRows) - rows.size();
    int fullRows = read.overRows, firstFullLine = read.firstOverLine;
    if (made.size() > room) {
        fullRows += int(made.size() - room);
        firstFullLine = read.lines[room];
        made.resize(room);
    }
    QStringList why;
    if (fullRows > 0)
        why.append(text(4821).arg(fullRows).arg(firstFullLine));
    if (read.longRows > 0)
        why.append(text(3900).arg(read.longRows).arg(read.firstLongLine));
    if (read.unreadRows > 0)
        why.append(text(4071).arg(read.unreadRows).arg(read.firstUnreadLine));
    if (read.outOfRangeRows > 0)
        why.append(text(4420).arg(read.outOfRangeRows).arg(read.firstOutOfRangeLine));
    if (read.refusal == Refusal::NoRow) {
        why.prepend(text(4112) + file);
        error = why.join(QLatin1Char('\n'));
        return false;
    }
    // A file taken says so first, with how many of its rows are in the queue: a message about
    // rows left out must not read as the file refused.
    if (!why.isEmpty()) {
        const int leftOut = fullRows + read.longRows + read.unreadRows + read.outOfRangeRows;
        // One pass: a path with "%2" in it stays as it is.
        why.prepend(text(4820).arg(file, QString::number(made.size()), QString::number(leftOut)));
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
    : columns(grid.Columns()), files(QueueColumn::FilesCount()), source(QueueColumn::Source()),
      destination(QueueColumn::Destination()), status(QueueColumn::Status()), icon(QueueColumn::IconStatus()),
      iconLook(IconLook(grid)), notPlain(mdLanguage::LoadLanguageString(3123))
{
}

bool LoadQueueFile(ui::Grid &grid, const QString &path, QString &error)
{
    return TakeQueueFile(grid, ReadQueueFile(path, QueueRowForm(grid)), path, error);
}

} // namespace qhs::recordings
