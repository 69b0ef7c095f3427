/*
 * Prepares a receiver's timer page for pugixml, parses it and copies each timer's child elements
 * into a TimerRecord. CleanReceiverXml runs first, so the parser sees the declaration in front and
 * no bare ampersands. pugixml then resolves the XML entities, and text() passes each element's
 * gathered text through DecodeHtmlEntities for the HTML entities left over. Records are read only
 * from the timer elements with children directly under a top-level timers element.
 */
#include "tv/TimerListXml.h"

#include "core/helpers/ByteText.h"

#include <QHash>
#include <QRegularExpression>
#include <pugixml.hpp>

namespace qhs::tv {

namespace {

// Removed wherever this exact text appears and then put back once at the front of the cleaned
// text.
const QString Declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// Joins only the direct text and CDATA children, so text inside nested elements is left out. The
// joined string is decoded once as a whole: a parsed "&#39;" (sent as "&amp;#39;") becomes "'".
QString text(const pugi::xml_node &node)
{
    QString value;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            value += QString::fromUtf8(child.value());
    }
    return DecodeHtmlEntities(value);
}

// Comments, processing instructions and text nodes never match, because the node must be an
// element.
bool named(const pugi::xml_node &node, const char *name)
{
    return node.type() == pugi::node_element && qstrcmp(node.name(), name) == 0;
}

bool hasChildren(const pugi::xml_node &node)
{
    // Any kind of child node counts, text included.
    return bool(node.first_child());
}

// Elements with unknown names are ignored. When a name repeats, the later element wins because
// each match overwrites the field.
TimerRecord readTimer(const pugi::xml_node &timer)
{
    TimerRecord record;
    for (pugi::xml_node child = timer.first_child(); child; child = child.next_sibling()) {
        if (named(child, "type"))
            record.type = text(child);
        else if (named(child, "action"))
            record.action = text(child);
        else if (named(child, "status"))
            record.status = text(child);
        else if (named(child, "typedata"))
            record.typedata = text(child);
        else if (named(child, "days"))
            record.days = text(child);
        else if (named(child, "postaction"))
            record.postaction = text(child);
        else if (named(child, "service") && hasChildren(child)) {
            // Only reference and name are taken from service; its other children are ignored.
            for (pugi::xml_node item = child.first_child(); item; item = item.next_sibling()) {
                if (named(item, "reference"))
                    record.reference = text(item);
                else if (named(item, "name"))
                    record.name = text(item);
            }
        } else if (named(child, "event") && hasChildren(child)) {
            // The event element supplies the date, time, start, duration and description fields.
            for (pugi::xml_node item = child.first_child(); item; item = item.next_sibling()) {
                if (named(item, "date"))
                    record.date = text(item);
                else if (named(item, "time"))
                    record.time = text(item);
                else if (named(item, "start"))
                    record.start = text(item);
                else if (named(item, "duration"))
                    record.duration = text(item);
                else if (named(item, "description"))
                    record.description = text(item);
            }
        }
    }
    return record;
}

} // namespace

QString CleanReceiverXml(const QString &byteText)
{
    QString cleaned = byteText;
    cleaned.remove(Declaration);
    cleaned.remove(QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"/xml/serviceepg.xsl\"?>"));
    // Matches an "&" not followed by an entity shape ending in ";": a name of 2 to 32 letters or
    // digits starting with a letter, up to 7 decimal digits after "#", or up to 6 hex digits after
    // "#x". "Tom & Jerry" becomes "Tom &amp; Jerry", while "&amp;" and "&#39;" stay as they are.
    static const QRegularExpression bareAmpersand(
        QStringLiteral("&(?!(?:[A-Za-z][A-Za-z0-9]{1,31}|#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6});)"));
    cleaned.replace(bareAmpersand, QStringLiteral("&amp;"));
    return Declaration + cleaned;
}

QString DecodeHtmlEntities(const QString &text)
{
    // Text without "&" is returned unchanged without running the pattern.
    if (!text.contains(QLatin1Char('&')))
        return text;
    // Names missing from this table keep their original entity text.
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QString(QChar(0xA0))},
        {QStringLiteral("auml"), QStringLiteral("ä")}, {QStringLiteral("ouml"), QStringLiteral("ö")},
        {QStringLiteral("uuml"), QStringLiteral("ü")}, {QStringLiteral("Auml"), QStringLiteral("Ä")},
        {QStringLiteral("Ouml"), QStringLiteral("Ö")}, {QStringLiteral("Uuml"), QStringLiteral("Ü")},
        {QStringLiteral("szlig"), QStringLiteral("ß")}};
    // Uses the same shapes as the escape pattern in CleanReceiverXml, with the name, decimal and
    // hex parts in groups 1, 2 and 3.
    static const QRegularExpression entity(
        QStringLiteral("&(?:([A-Za-z][A-Za-z0-9]{1,31})|#([0-9]{1,7})|#[xX]([0-9A-Fa-f]{1,6}));"));
    QString decoded;
    qsizetype from = 0;
    // Matches are found in the original text only, so a decoded result is never decoded again:
    // "&amp;#39;" yields "&#39;".
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString replacement = match.captured(0);
        if (match.capturedLength(1) > 0) {
            replacement = named.value(match.captured(1), replacement);
        } else {
            bool ok = false;
            // toUInt reports failure for digits beyond the uint range; ok then stays false and the
            // entity text is kept.
            const uint code = match.capturedLength(2) > 0 ? match.captured(2).toUInt(&ok, 10)
                                                          : match.captured(3).toUInt(&ok, 16);
            // Zero, values above U+10FFFF and surrogate halves keep their entity text, since none
            // of them is a single character. "&#65;" becomes "A", while "&#xD800;" stays as
            // written.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t ch = char32_t(code);
                replacement = QString::fromUcs4(&ch, 1);
            }
        }
        // Appends the plain text since the previous match, then the replacement, and moves `from`
        // past the entity. The tail after the last match is added after the loop.
        decoded += QStringView(text).mid(from, match.capturedStart(0) - from);
        decoded += replacement;
        from = match.capturedEnd(0);
    }
    decoded += QStringView(text).mid(from);
    return decoded;
}

QList<TimerRecord> ReadTimerList(const QString &byteText, bool &parsed)
{
    QList<TimerRecord> timers;
    // The byte text goes through ByteText::ToBytes and is parsed as UTF-8 with the exact byte
    // length.
    const QByteArray bytes = ByteText::ToBytes(CleanReceiverXml(byteText));
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(bytes.constData(), size_t(bytes.size()),
                                                               pugi::parse_default, pugi::encoding_utf8);
    // `parsed` is set on every path; when it is false, the list is returned empty.
    parsed = bool(result);
    if (!parsed)
        return timers;
    // Every top-level element named timers is read in document order; nodes below a timer's
    // children are never searched for further timers.
    for (pugi::xml_node list = document.first_child(); list; list = list.next_sibling()) {
        if (!named(list, "timers") || !hasChildren(list))
            continue;
        // Other nodes and timer elements without children are skipped, so "<timer/>" adds no
        // record.
        for (pugi::xml_node timer = list.first_child(); timer; timer = timer.next_sibling()) {
            if (named(timer, "timer") && hasChildren(timer))
                timers.append(readTimer(timer));
        }
    }
    return timers;
}

} // namespace qhs::tv
