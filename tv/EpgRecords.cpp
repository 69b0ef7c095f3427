#include "tv/EpgRecords.h"

#include "core/helpers/ByteText.h"
#include "core/helpers/LocalClock.h"

#include <QDateTime>
#include <QTimeZone>
#include <cctype>
#include <cstring>
#include <iterator>
#include <pugixml.hpp>

namespace qhs::tv {

namespace {

// NULs cannot stand in an XML document; they become this private-use character until the texts are
// read, so a text made only of NULs is still known to have been sent.
constexpr char16_t NulMark = 0xE000;
const QByteArray NulMarkBytes("\xEE\x80\x80");

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Length of the entity reference starting at `at` ("&"), 0 when none starts there.
qsizetype entityLength(const QByteArray &bytes, qsizetype at)
{
    qsizetype i = at + 1;
    const qsizetype n = bytes.size();
    if (i < n && bytes[i] == '#') {
        ++i;
        const bool hex = i < n && (bytes[i] == 'x' || bytes[i] == 'X');
        if (hex)
            ++i;
        const qsizetype digits = i;
        while (i < n && (hex ? std::isxdigit(static_cast<unsigned char>(bytes[i]))
                             : std::isdigit(static_cast<unsigned char>(bytes[i]))))
            ++i;
        if (i == digits)
            return 0;
    } else {
        if (i >= n || !isNameStart(bytes[i]))
            return 0;
        while (i < n && isNameChar(bytes[i]))
            ++i;
    }
    return i < n && bytes[i] == ';' ? i + 1 - at : 0;
}

// The node's name without its namespace prefix.
const char *baseName(const pugi::xml_node &node)
{
    const char *name = node.name();
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool named(const pugi::xml_node &node, const char *name)
{
    return std::strcmp(baseName(node), name) == 0;
}

bool hasChildNodes(const pugi::xml_node &node)
{
    return bool(node.first_child());
}

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// All text inside the node, trimmed, decoded from UTF-8; NUL marks still in it.
QString rawText(const pugi::xml_node &node)
{
    const pugi::xml_node only = node.first_child();
    if (!only)
        return {};
    if (!only.next_sibling() && only.type() == pugi::node_pcdata) {
        // Blanks around the text are dropped before it is decoded; trimmed() takes what else counts.
        const char *begin = only.value();
        const char *end = begin + std::strlen(begin);
        while (begin < end && isAsciiSpace(*begin))
            ++begin;
        while (end > begin && isAsciiSpace(end[-1]))
            --end;
        // Ends in plain ASCII leave nothing more to trim.
        const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
        if (begin != end && ascii(*begin) && ascii(end[-1]))
            return QString::fromUtf8(begin, end - begin);
        return QString::fromUtf8(begin, end - begin).trimmed();
    }
    QByteArray bytes;
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            bytes += n.value();
        else if (n.type() == pugi::node_element)
            bytes += rawText(n).toUtf8();
    }
    return QString::fromUtf8(bytes).trimmed();
}

// A parsed page, and whether NULs in it had to be marked.
struct Page
{
    QByteArray bytes; // parsed in place: the document's texts point into it
    pugi::xml_document document;
    bool marked = false;

    bool load(const QString &byteText)
    {
        bytes = EscapeBareAmpersands(ByteText::ToBytes(byteText));
        marked = bytes.contains('\0');
        if (marked)
            bytes.replace(QByteArray(1, '\0'), NulMarkBytes);
        const pugi::xml_parse_result result = document.load_buffer_inplace(
            bytes.data(), std::size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
        return bool(result);
    }

    // The node's text without NULs.
    QString text(const pugi::xml_node &node) const
    {
        QString raw = rawText(node);
        if (marked)
            raw.remove(QChar(NulMark));
        return raw;
    }
};

// The text of one field from event to event. Many events repeat a field's text (the date, the
// genre, the duration): a repeat shares the string read before instead of being decoded again.
class FieldText
{
public:
    const QString &read(const Page &page, const pugi::xml_node &node)
    {
        const pugi::xml_node only = node.first_child();
        const char *raw =
            only && !only.next_sibling() && only.type() == pugi::node_pcdata ? only.value() : nullptr;
        if (raw && m_raw && std::strcmp(raw, m_raw) == 0)
            return m_text;
        m_raw = raw;
        m_text = page.text(node);
        return m_text;
    }

private:
    const char *m_raw = nullptr; // the text as it stands in the parsed document, null when mixed
    QString m_text;
};

// `text` read as "dd.MM.yyyy". The usual form (two, two and four digits) is read directly, which is
// many times faster than the general date parser; anything else goes to that parser.
QDate readDate(const QString &text)
{
    const auto digits = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    if (text.size() == 10 && text[2] == u'.' && text[5] == u'.') {
        const int day = digits(0, 2);
        const int month = digits(3, 2);
        const int year = digits(6, 4);
        if (day >= 0 && month >= 0 && year > 0) {
            const QDate date(year, month, day);
            if (date.isValid())
                return date;
        }
    }
    return QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
}

// `local` (on `date`) as "dd.MM.yyyy - HH:mm", written digit by digit: the general date formatter
// took much of the time of reading a long search page. Other than four-digit years go to it.
QString startText(const QDateTime &local, const QDate &date)
{
    const QString format = QStringLiteral("dd.MM.yyyy - HH:mm");
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day); // the calendar's parts worked out once
    if (!local.isValid() || year < 1000 || year > 9999)
        return local.toString(format);
    const QTime time = local.time();
    QString text = format;
    QChar *out = text.data();
    const auto put = [&](qsizetype at, int value, int digits) {
        for (qsizetype i = at + digits - 1; i >= at; --i, value /= 10)
            out[i] = QChar(u'0' + value % 10);
    };
    put(0, day, 2);
    put(3, month, 2);
    put(6, year, 4);
    put(13, time.hour(), 2);
    put(16, time.minute(), 2);
    return text;
}

bool isNumber(const QString &text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

// The event elements of a search document's services: room for its hits, made once.
std::size_t countSearchEvents(const pugi::xml_document &document)
{
    std::size_t count = 0;
    for (pugi::xml_node top = document.first_child(); top; top = top.next_sibling()) {
        if (!named(top, "EPGSearch"))
            continue;
        for (pugi::xml_node service = top.first_child(); service; service = service.next_sibling())
            count += std::size_t(std::distance(service.begin(), service.end()));
    }
    return count;
}

} // namespace

QByteArray EscapeBareAmpersands(const QByteArray &bytes)
{
    // Pages mostly hold entity references only: they are left as they are, without a copy.
    qsizetype first = bytes.indexOf('&');
    while (first >= 0 && entityLength(bytes, first) != 0)
        first = bytes.indexOf('&', first + 1);
    if (first < 0)
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 64);
    qsizetype copied = 0;
    for (qsizetype at = first; at >= 0; at = bytes.indexOf('&', at + 1)) {
        if (entityLength(bytes, at) != 0)
            continue;
        out.append(bytes.constData() + copied, at - copied);
        out.append("&amp;");
        copied = at + 1;
    }
    out.append(bytes.constData() + copied, bytes.size() - copied);
    return out;
}

ChannelEpg ReadChannelEpgPage(const QString &byteText)
{
    ChannelEpg result;
    std::vector<EpgEvent> &events = result.events;
    Page page;
    if (!page.load(byteText))
        return result;
    const pugi::xml_document &document = page.document;
    FieldText date;
    FieldText time;
    FieldText duration;
    FieldText genre;
    QString dayText;
    QDate day;
    for (pugi::xml_node top = document.first_child(); top; top = top.next_sibling()) {
        if (!named(top, "service_epg") || !hasChildNodes(top))
            continue;
        events.reserve(events.size() + std::size_t(std::distance(top.begin(), top.end())));
        for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling()) {
            if (named(child, "service") && result.reference.isEmpty()) {
                for (pugi::xml_node field = child.first_child(); field; field = field.next_sibling())
                    if (named(field, "reference"))
                        result.reference = page.text(field);
                continue;
            }
            if (!named(child, "event") || !hasChildNodes(child))
                continue;
            EpgEvent event;
            bool hasDetails = false;
            for (pugi::xml_node field = child.first_child(); field; field = field.next_sibling()) {
                const char *name = baseName(field);
                if (std::strcmp(name, "date") == 0)
                    event.date = date.read(page, field);
                else if (std::strcmp(name, "time") == 0)
                    event.time = time.read(page, field);
                else if (std::strcmp(name, "duration") == 0)
                    event.duration = duration.read(page, field);
                else if (std::strcmp(name, "description") == 0)
                    event.description = page.text(field);
                else if (std::strcmp(name, "genre") == 0)
                    event.genre = genre.read(page, field);
                else if (std::strcmp(name, "start") == 0)
                    event.start = page.text(field);
                else if (std::strcmp(name, "details") == 0) {
                    event.details = page.text(field);
                    hasDetails = true;
                }
            }
            if (!hasDetails || !isNumber(event.start))
                continue;
            // Events of one day follow each other: their date is read once.
            if (event.date != dayText || dayText.isNull()) {
                dayText = event.date;
                day = readDate(event.date);
            }
            event.day = day;
            if (!event.day.isValid())
                continue;
            events.push_back(std::move(event));
        }
    }
    return result;
}

std::vector<EpgEvent> ReadChannelEpg(const QString &byteText)
{
    return ReadChannelEpgPage(byteText).events;
}

std::optional<std::vector<EpgSearchHit>> ReadEpgSearch(const QString &byteText)
{
    Page page;
    if (!page.load(byteText))
        return std::nullopt;
    const pugi::xml_document &document = page.document;
    std::vector<EpgSearchHit> hits;
    hits.reserve(countSearchEvents(document));
    FieldText duration;                            // mostly the same from hit to hit
    LocalClock clock(QTimeZone::systemTimeZone()); // the zone's rules looked up once per span, not per hit
    for (pugi::xml_node top = document.first_child(); top; top = top.next_sibling()) {
        if (!named(top, "EPGSearch") || !hasChildNodes(top))
            continue;
        for (pugi::xml_node service = top.first_child(); service; service = service.next_sibling()) {
            if (!named(service, "service") || !hasChildNodes(service))
                continue;
            QString reference;
            QString channel;
            for (pugi::xml_node child = service.first_child(); child; child = child.next_sibling()) {
                const char *name = baseName(child);
                if (std::strcmp(name, "reference") == 0) {
                    reference = page.text(child);
                    continue;
                }
                if (std::strcmp(name, "name") == 0) {
                    channel = page.text(child);
                    continue;
                }
                if (std::strcmp(name, "event") != 0 || !hasChildNodes(child))
                    continue;
                EpgSearchHit hit;
                hit.reference = reference;
                hit.name = channel;
                bool hasDuration = false;
                for (pugi::xml_node field = child.first_child(); field; field = field.next_sibling()) {
                    const char *fieldName = baseName(field);
                    if (std::strcmp(fieldName, "text") == 0) {
                        hit.title = page.text(field);
                    } else if (std::strcmp(fieldName, "longtext") == 0) {
                        const QString raw = rawText(field);
                        hit.longTextSent = !raw.isEmpty();
                        hit.longText = QString(raw).remove(QChar(NulMark));
                    } else if (std::strcmp(fieldName, "event_start") == 0) {
                        hit.start = page.text(field);
                    } else if (std::strcmp(fieldName, "event_duration") == 0) {
                        hit.duration = duration.read(page, field);
                        hasDuration = true;
                    }
                }
                bool ok = false;
                const qint64 seconds = hit.start.toLongLong(&ok);
                if (!hasDuration || !ok)
                    continue;
                const QDateTime local = clock.At(seconds);
                hit.localDay = local.date();
                hit.localStart = startText(local, hit.localDay);
                hits.push_back(std::move(hit));
            }
        }
    }
    return hits;
}

} // namespace qhs::tv
