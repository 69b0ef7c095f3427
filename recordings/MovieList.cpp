/*
 * Turns the receiver's services document and directory listing into entries, trying pugixml first
 * and falling back to a line-by-line reader when parsing or reading fails. IndexDirectory sums the
 * listed files per recording file, and addMovies, PartSizes and ListedSizes then answer each row
 * with one hash look-up. The path helpers cut references and paths as plain text. A RecordDateRule
 * keeps the last accepted local minute across the rows of a fill, so the order in which rows are
 * applied decides which dates fall back or read "n/a".
 */
#include "recordings/MovieList.h"

#include "core/helpers/ByteSizeText.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/DecimalCount.h"
#include "core/helpers/mdUTC.h"
#include "core/helpers/mdUTF8.h"

#include <QDir>
#include <cstring>
#include <limits>
#include <optional>
#include <pugixml.hpp>

namespace qhs::recordings {

namespace {

// Reads up to the first NUL byte, where pugixml's strings end.
QString byteText(const char *text)
{
    return ByteText::FromBytes(text, qsizetype(std::strlen(text)));
}

// One level of XML character references, read left to right.
QString UnescapeXmlOnce(const QString &text)
{
    // Without an '&' nothing can change, so the input is returned as it is.
    if (!text.contains(QLatin1Char('&')))
        return text;
    static const std::pair<QLatin1StringView, QChar> entities[] = {
        {QLatin1StringView("&amp;"), QLatin1Char('&')},
        {QLatin1StringView("&lt;"), QLatin1Char('<')},
        {QLatin1StringView("&gt;"), QLatin1Char('>')},
        {QLatin1StringView("&quot;"), QLatin1Char('"')},
        {QLatin1StringView("&apos;"), QLatin1Char('\'')}};
    QString out;
    out.reserve(text.size());
    // A single pass from left to right: replaced text is never scanned again, so "&amp;lt;"
    // becomes "&lt;" and not "<". An '&' that starts no listed entity is copied unchanged.
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        if (text.at(i) == QLatin1Char('&')) {
            for (const auto &[entity, ch] : entities) {
                if (QStringView(text).mid(i).startsWith(entity)) {
                    out += ch;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

// The text between `open` and the next `close` after it; none when either is missing.
std::optional<QString> Between(const QString &line, QLatin1StringView open, QLatin1StringView close)
{
    // Only the first `open` counts, and `close` is searched for after it: for "<a>x</a><a>y</a>"
    // the result is "x".
    const qsizetype start = line.indexOf(open);
    if (start < 0)
        return std::nullopt;
    const qsizetype valueStart = start + open.size();
    const qsizetype end = line.indexOf(close, valueStart);
    if (end < 0)
        return std::nullopt;
    return line.mid(valueStart, end - valueStart);
}

ServiceEntry MakeEntry(const QString &reference, const QString &nameBytes)
{
    return {reference, mdUTF8::DecodeUTF8(nameBytes)};
}

// Names come escaped twice: the parser undoes one level, this the other.
QList<ServiceEntry> ServicesFromXml(const pugi::xml_document &doc)
{
    QList<ServiceEntry> entries;
    for (const pugi::xml_node &node : doc.children()) {
        if (std::strcmp(node.name(), "movies") != 0 || !node.first_child())
            continue;
        for (const pugi::xml_node &service : node.children()) {
            if (std::strcmp(service.name(), "service") != 0 || !service.first_child())
                continue;
            // This is reset for each service, so a name takes the last reference seen before it in
            // the same service, or an empty one when none came first.
            QString reference;
            for (const pugi::xml_node &field : service.children()) {
                if (std::strcmp(field.name(), "reference") == 0)
                    reference = byteText(field.child_value());
                else if (std::strcmp(field.name(), "name") == 0)
                    entries.append(MakeEntry(reference, UnescapeXmlOnce(byteText(field.child_value()))));
            }
        }
    }
    return entries;
}

ServicesDocument ServicesByLine(const QString &text)
{
    ServicesDocument result;
    // Each service is read from its own line; a line that has "<service>" but lacks either tag
    // pair counts as unreadable, and the lines after it are still read.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String("<service>")))
            continue;
        const auto reference =
            Between(line, QLatin1StringView("<reference>"), QLatin1StringView("</reference>"));
        const auto name = Between(line, QLatin1StringView("<name>"), QLatin1StringView("</name>"));
        if (!reference || !name) {
            ++result.unreadable;
            continue;
        }
        // No parser has undone any level here, so the name is unescaped twice and the reference
        // once.
        result.entries.append(
            MakeEntry(UnescapeXmlOnce(*reference), UnescapeXmlOnce(UnescapeXmlOnce(*name))));
    }
    return result;
}

bool ReadSize(const QString &text, qint64 &size)
{
    // The value is accepted only in 0 to the largest qint64. `size` is written even when reading
    // fails, but callers drop the entry when the result is false.
    const DecimalCount count = DecimalCount::Read(text, 0, std::numeric_limits<qint64>::max());
    size = count.value;
    return count.taken();
}

// <object type="KIND" name="NAME" size="BYTES"/>: the name runs to the last `" size="`, so quotes
// and "<" inside it stay part of it.
QList<DirectoryEntry> DirectoryByLine(const QString &text)
{
    QList<DirectoryEntry> entries;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Objects that are not files are kept with their kind only, so each object line yields one
        // entry unless a file line fails to read.
        line = line.trimmed();
        if (!line.startsWith(QLatin1String("<object ")))
            continue;
        DirectoryEntry entry;
        entry.kind = Between(line, QLatin1StringView("type=\""), QLatin1StringView("\"")).value_or(QString());
        if (entry.kind != QLatin1String("file")) {
            entries.append(entry);
            continue;
        }
        const QLatin1StringView nameOpen("name=\"");
        const QLatin1StringView sizeOpen("\" size=\"");
        const qsizetype nameStart = line.indexOf(nameOpen);
        const qsizetype sizeStart = line.lastIndexOf(sizeOpen);
        // Because the size marker is the last one on the line, for name="a" size="b" size="12" the
        // name is `a" size="b` and the size 12. A marker before the name, a missing closing quote
        // or an unreadable size drops the line.
        if (nameStart < 0 || sizeStart < nameStart + nameOpen.size())
            continue;
        entry.name = line.mid(nameStart + nameOpen.size(), sizeStart - nameStart - nameOpen.size());
        const qsizetype valueStart = sizeStart + sizeOpen.size();
        const qsizetype valueEnd = line.indexOf(QLatin1Char('"'), valueStart);
        if (valueEnd < 0 || !ReadSize(line.mid(valueStart, valueEnd - valueStart), entry.size))
            continue;
        entries.append(entry);
    }
    return entries;
}

} // namespace

ServicesDocument ReadServices(const QString &argXML)
{
    const QByteArray bytes = ByteText::ToBytes(argXML);
    pugi::xml_document doc;
    // No DOCTYPE handling: nothing external is ever resolved.
    if (doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8))
        return {ServicesFromXml(doc), 0};
    return ServicesByLine(argXML);
}

QList<DirectoryEntry> ReadDirectory(const QString &argXMLDir)
{
    const QByteArray bytes = ByteText::ToBytes(argXMLDir);
    pugi::xml_document doc;
    // Names are listed unescaped: no entity is decoded.
    if (doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_minimal, pugi::encoding_utf8)) {
        QList<DirectoryEntry> entries;
        bool wellFormed = true;
        for (const pugi::xml_node &node : doc.children()) {
            if (std::strcmp(node.name(), "directory") != 0)
                continue;
            for (const pugi::xml_node &object : node.children()) {
                const pugi::xml_attribute kind = object.first_attribute();
                DirectoryEntry entry;
                entry.kind = kind ? byteText(kind.value()) : QString();
                if (entry.kind == QLatin1String("file")) {
                    const pugi::xml_attribute name = kind.next_attribute();
                    const pugi::xml_attribute size = name ? name.next_attribute() : pugi::xml_attribute();
                    // A file object must have exactly three attributes, and only the second one's
                    // name is checked: it must be "name". One file that fails this sends the whole
                    // listing to the line reader, not just its own entry.
                    if (!size || size.next_attribute() || std::strcmp(name.name(), "name") != 0 ||
                        !ReadSize(byteText(size.value()), entry.size)) {
                        wellFormed = false;
                        break;
                    }
                    entry.name = byteText(name.value());
                }
                entries.append(entry);
            }
        }
        if (wellFormed)
            return entries;
    }
    return DirectoryByLine(argXMLDir);
}

namespace {

// The recording file a listed name belongs to: the name itself when it ends in ".ts", the name
// without its continuation number for "name.ts.001"; none otherwise.
std::optional<QString> RecordingFileOf(const QString &name)
{
    // For example, "a.ts.001" gives "a.ts", while "a.ts.indexmarks" (letters after the dot) and
    // "a.ts." give none.
    const QLatin1StringView ts(".ts");
    if (name.endsWith(ts))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot + 1 == name.size())
        return std::nullopt;
    for (const QChar ch : QStringView(name).mid(dot + 1)) {
        // isDigit also accepts digits outside ASCII; the 128 check keeps those from counting as a
        // continuation number.
        if (!ch.isDigit() || ch.unicode() >= 128)
            return std::nullopt;
    }
    const QString base = name.left(dot);
    return base.endsWith(ts) ? std::optional<QString>(base) : std::nullopt;
}

} // namespace

DirectorySizes IndexDirectory(const QList<DirectoryEntry> &directory)
{
    DirectorySizes sizes;
    for (const DirectoryEntry &entry : directory) {
        if (entry.kind != QLatin1String("file"))
            continue;
        if (entry.name.endsWith(QLatin1String(".eit"))) {
            // The event file is filed under its recording's name: "a.eit" is stored as "a.ts".
            sizes.eventBytes.insert(entry.name.chopped(4) + QStringLiteral(".ts"), entry.size);
            continue;
        }
        const std::optional<QString> recording = RecordingFileOf(entry.name);
        if (!recording)
            continue;
        DirectorySizes::Sum &sum = sizes.byRecording[*recording];
        // The number after the recording name and its dot picks the slice: "a.ts.001" goes to
        // slice 1 and "a.ts" to slice 0. A repeated number overwrites its slice while the count
        // still rises, which makes PartSizes answer empty.
        sum.slices.insert(*recording == entry.name ? 0 : entry.name.mid(recording->size() + 1).toLongLong(),
                          entry.size);
        // Sizes are never negative (ReadSize); a sum past what a recording can have is no size at all.
        if (sum.bytes > kMostRecordingBytes - entry.size)
            sum.overflow = true;
        else
            sum.bytes += entry.size;
        ++sum.count;
    }
    return sizes;
}

namespace {

// The listing's files of the recording `reference`, or null.
const DirectorySizes::Sum *FilesOf(const QString &reference, const DirectorySizes &directory)
{
    const QString fileName = GetFilename(reference);
    const QLatin1StringView ts(".ts");
    // The cut is at the end when the name ends in ".ts", otherwise at the first ".ts": "a.ts.meta"
    // looks up "a.ts", and "x.ts.ts" looks up itself.
    const qsizetype cut = fileName.endsWith(ts) ? fileName.size() - ts.size() : fileName.indexOf(ts);
    if (cut < 0)
        return nullptr;
    const auto sum = directory.byRecording.constFind(fileName.left(cut) + ts);
    return sum == directory.byRecording.cend() ? nullptr : &*sum;
}

} // namespace

QString PartSizes(const QString &reference, const DirectorySizes &directory)
{
    const DirectorySizes::Sum *sum = FilesOf(reference, directory);
    // The slice keys must be exactly 0 to count-1: with count 3 the keys 0, 1, 3 fail on lastKey.
    // A repeat fails on size. QMap iterates in key order, so the sizes come out in download order.
    if (!sum || sum->slices.size() != sum->count || sum->slices.lastKey() != sum->count - 1)
        return {};
    QStringList sizes;
    for (const qint64 size : sum->slices)
        sizes.append(QString::number(size));
    return sizes.join(QLatin1Char(' '));
}

QString ListedSizes(const QString &reference, const DirectorySizes &directory)
{
    const QString parts = PartSizes(reference, directory);
    if (parts.isEmpty())
        return parts;
    const QString fileName = GetFilename(reference);
    // PartSizes is not empty only when FilesOf found a ".ts", so the cut here is never negative. A
    // result looks like "1000 200 e 50".
    const qsizetype cut = fileName.endsWith(QLatin1String(".ts")) ? fileName.size() - 3
                                                                  : fileName.indexOf(QLatin1String(".ts"));
    return parts + QStringLiteral(" e") +
           QString::number(directory.eventBytes.value(fileName.left(cut) + QStringLiteral(".ts"), -1));
}

QString addMovies(const QString &reference, const DirectorySizes &directory, int &count)
{
    // A recording missing from the listing gives "0" with count 0; an overflowing one gives an
    // empty text, which FormatFileSize shows as nothing.
    count = 0;
    const DirectorySizes::Sum *sum = FilesOf(reference, directory);
    if (!sum)
        return QStringLiteral("0");
    count = sum->count;
    return sum->overflow ? QString() : QString::number(sum->bytes);
}

QString addMovies(const QString &reference, const QList<DirectoryEntry> &directory, int &count)
{
    // Builds the whole index on every call, a full pass over the listing for each row.
    return addMovies(reference, IndexDirectory(directory), count);
}

QString FormatFileSize(const QString &bytes, const QLocale &locale)
{
    if (bytes.isEmpty())
        return QString();
    return ByteSizeText(bytes.toDouble(), 2, locale);
}

QString FormatFileSize(qint64 bytes, const QLocale &locale)
{
    return FormatFileSize(QString::number(bytes), locale);
}

QString GetHDDPath(const QString &reference)
{
    const qsizetype at = reference.lastIndexOf(QLatin1String(":/"));
    // The cut keeps the slash: "x:/hdd/movie/a.ts" gives "/hdd/movie/a.ts".
    return at < 0 ? reference : reference.mid(at + 1);
}

QString GetFilename(const QString &path)
{
    // Without a '/', lastIndexOf returns -1 and the whole text is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString Verzeichnisname(const QString &path)
{
    const qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? QDir::currentPath() : path.left(at + 1);
}

QString EventFilePath(const QString &receiverPath)
{
    // qMin keeps the chop within the text: "a.ts" gives "a.eit", and a text shorter than two
    // characters becomes just "eit".
    return receiverPath.chopped(qMin<qsizetype>(2, receiverPath.size())) + QLatin1String("eit");
}

RecordDateRule::RecordDateRule(const QTimeZone &zone) : m_zone(zone) {}

QString RecordDateRule::Format(const QString &date14) const
{
    // Year, month, day, hour and minute come from the first twelve characters. Anything after
    // them, such as seconds, is ignored, so seconds never affect the minute comparison. Non-digits
    // read as 0 and make the date invalid.
    if (date14.size() < 12)
        return QString();
    const QDate day(date14.mid(0, 4).toInt(), date14.mid(4, 2).toInt(), date14.mid(6, 2).toInt());
    const QTime time(date14.mid(8, 2).toInt(), date14.mid(10, 2).toInt());
    if (!day.isValid() || !time.isValid())
        return QString();
    const QDateTime local = mdUTC::UTCToLocal(QDateTime(day, time, Qt::UTC), m_zone);
    return local.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

bool RecordDateRule::Accepts(const QString &eventFileDate) const
{
    const QString text = eventFileDate.isEmpty() ? QString() : Format(eventFileDate);
    // Same test as Accept, but const: m_lastAccepted is left unchanged.
    return !text.isEmpty() && text != m_lastAccepted;
}

bool RecordDateRule::Accept(const QString &date14, RecordDate &date)
{
    const QString text = Format(date14);
    // The comparison is on the formatted local text, so two UTC times in one local minute collide
    // even when their seconds differ.
    if (text.isEmpty() || text == m_lastAccepted)
        return false;
    date = {text, date14};
    m_lastAccepted = text;
    return true;
}

RecordDate RecordDateRule::Apply(const QString &eventFileDate, const std::function<QString()> &recordingDate)
{
    // If neither date is accepted, the row keeps "n/a" and the integer 0 for the sort column.
    RecordDate date{QStringLiteral("n/a"), 0};
    if (!eventFileDate.isEmpty() && Accept(eventFileDate, date))
        return date;
    // The recording's date is checked against the last accepted minute too, so it can also be
    // refused, which leaves "n/a".
    const QString second = recordingDate();
    if (!second.isEmpty())
        Accept(second, date);
    return date;
}

} // namespace qhs::recordings
