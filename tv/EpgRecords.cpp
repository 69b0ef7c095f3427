#include "tv/EpgRecords.h"

#include "core/helpers/ByteText.h"
#include "core/helpers/mdUTC.h"

#include <QDateTime>
#include <QTimeZone>
#include <cctype>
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

QString baseName(const pugi::xml_node &node)
{
    const QString name = QString::fromUtf8(node.name());
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon >= 0 ? name.mid(colon + 1) : name;
}

bool hasChildNodes(const pugi::xml_node &node)
{
    return bool(node.first_child());
}

// All text inside the node, trimmed, decoded from UTF-8; NUL marks still in it.
QString rawText(const pugi::xml_node &node)
{
    QByteArray bytes;
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            bytes += n.value();
        else if (n.type() == pugi::node_element)
            bytes += rawText(n).toUtf8();
    }
    return QString::fromUtf8(bytes).trimmed();
}

QString nodeText(const pugi::xml_node &node)
{
    return rawText(node).remove(QChar(NulMark));
}

bool load(pugi::xml_document &document, const QString &byteText)
{
    QByteArray bytes = EscapeBareAmpersands(ByteText::ToBytes(byteText));
    bytes.replace('\0', NulMarkBytes);
    const pugi::xml_parse_result result = document.load_buffer(bytes.constData(), std::size_t(bytes.size()),
                                                               pugi::parse_default, pugi::encoding_utf8);
    return bool(result);
}

bool isNumber(const QString &text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

} // namespace

QByteArray EscapeBareAmpersands(const QByteArray &bytes)
{
    if (!bytes.contains('&'))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 64);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '&' && entityLength(bytes, i) == 0)
            out += "&amp;";
        else
            out += bytes[i];
    }
    return out;
}

std::vector<EpgEvent> ReadChannelEpg(const QString &byteText)
{
    std::vector<EpgEvent> events;
    pugi::xml_document document;
    if (!load(document, byteText))
        return events;
    for (pugi::xml_node top = document.first_child(); top; top = top.next_sibling()) {
        if (baseName(top) != QLatin1String("service_epg") || !hasChildNodes(top))
            continue;
        for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling()) {
            if (baseName(child) != QLatin1String("event") || !hasChildNodes(child))
                continue;
            EpgEvent event;
            bool hasDetails = false;
            for (pugi::xml_node field = child.first_child(); field; field = field.next_sibling()) {
                const QString name = baseName(field);
                if (name == QLatin1String("date"))
                    event.date = nodeText(field);
                else if (name == QLatin1String("time"))
                    event.time = nodeText(field);
                else if (name == QLatin1String("duration"))
                    event.duration = nodeText(field);
                else if (name == QLatin1String("description"))
                    event.description = nodeText(field);
                else if (name == QLatin1String("genre"))
                    event.genre = nodeText(field);
                else if (name == QLatin1String("start"))
                    event.start = nodeText(field);
                else if (name == QLatin1String("details")) {
                    event.details = nodeText(field);
                    hasDetails = true;
                }
            }
            if (!hasDetails || !isNumber(event.start))
                continue;
            event.day = QDate::fromString(event.date, QStringLiteral("dd.MM.yyyy"));
            if (!event.day.isValid())
                continue;
            events.push_back(std::move(event));
        }
    }
    return events;
}

std::optional<std::vector<EpgSearchHit>> ReadEpgSearch(const QString &byteText)
{
    pugi::xml_document document;
    if (!load(document, byteText))
        return std::nullopt;
    std::vector<EpgSearchHit> hits;
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    for (pugi::xml_node top = document.first_child(); top; top = top.next_sibling()) {
        if (baseName(top) != QLatin1String("EPGSearch") || !hasChildNodes(top))
            continue;
        for (pugi::xml_node service = top.first_child(); service; service = service.next_sibling()) {
            if (baseName(service) != QLatin1String("service") || !hasChildNodes(service))
                continue;
            QString reference;
            QString channel;
            for (pugi::xml_node child = service.first_child(); child; child = child.next_sibling()) {
                const QString name = baseName(child);
                if (name == QLatin1String("reference")) {
                    reference = nodeText(child);
                    continue;
                }
                if (name == QLatin1String("name")) {
                    channel = nodeText(child);
                    continue;
                }
                if (name != QLatin1String("event") || !hasChildNodes(child))
                    continue;
                EpgSearchHit hit;
                hit.reference = reference;
                hit.name = channel;
                bool hasDuration = false;
                for (pugi::xml_node field = child.first_child(); field; field = field.next_sibling()) {
                    const QString fieldName = baseName(field);
                    if (fieldName == QLatin1String("text")) {
                        hit.title = nodeText(field);
                    } else if (fieldName == QLatin1String("longtext")) {
                        const QString raw = rawText(field);
                        hit.longTextSent = !raw.isEmpty();
                        hit.longText = QString(raw).remove(QChar(NulMark));
                    } else if (fieldName == QLatin1String("event_start")) {
                        hit.start = nodeText(field);
                    } else if (fieldName == QLatin1String("event_duration")) {
                        hit.duration = nodeText(field);
                        hasDuration = true;
                    }
                }
                bool ok = false;
                const qint64 seconds = hit.start.toLongLong(&ok);
                if (!hasDuration || !ok)
                    continue;
                const QDateTime local = mdUTC::UTCToLocal(epoch.addSecs(seconds));
                hit.localStart = local.toString(QStringLiteral("dd.MM.yyyy - HH:mm"));
                hit.localDay = local.date();
                hits.push_back(std::move(hit));
            }
        }
    }
    return hits;
}

} // namespace qhs::tv
