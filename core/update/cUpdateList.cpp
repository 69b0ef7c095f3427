/*
 * Turns the update server's XML answer into an offer. File parses the byte text with pugixml, and
 * the parser walks each Packets element's packet fields in document order. Each GUID field calls
 * Apply, which writes the current description and address into the holder. A field that can't be
 * read throws UpdateListError from fieldText or ParsePacket; File catches it and empties both the
 * GUID and the holder, so only a wholly readable answer offers anything. Line breaks in a
 * description become CR LF before the RTF test, so plain text becomes an RTF document with the
 * same paragraphs.
 */
#include "core/update/cUpdateList.h"

#include "core/helpers/ByteText.h"
#include "core/update/RtfReader.h"

#include <pugixml.hpp>

namespace qhs {

namespace {

// The text of the field element's first child; a field without one can't be read.
QString fieldText(const pugi::xml_node &field)
{
    // On an empty element such as <URL/>, first_child gives a null node, whose type is node_null,
    // so the field throws.
    const pugi::xml_node first = field.first_child();
    if (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata)
        throw UpdateListError(std::string("The field ") + field.name() + " holds no text.");
    return QString::fromUtf8(first.value());
}

// Every line feed becomes a carriage return, then every carriage return CR LF.
QString normaliseLineBreaks(QString text)
{
    // For example "a\nb" becomes "a\rb" here and then "a\r\nb".
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    text.replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
    return text;
}

} // namespace

void cUpdateList::File(const QString &text)
{
    m_guid.clear();
    if (m_view)
        *m_view = cUpdateOffer();
    pugi::xml_document document;
    if (!LoadXMLText(document, text))
        return;
    try {
        ParseUpdateList(document);
    } catch (const UpdateListError &) {
        // A damaged answer offers nothing, not the packets read before the damage.
        m_guid.clear();
        if (m_view)
            *m_view = cUpdateOffer();
    }
}

bool cUpdateList::LoadXMLText(pugi::xml_document &document, const QString &text)
{
    // The answer comes as byte text of the host's UTF-8 page: its bytes are the document.
    const QByteArray utf8 = ByteText::ToBytes(text);
    // The encoding is given as UTF-8 rather than detected. The parse result converts to true only
    // when the whole document loaded.
    return bool(document.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default,
                                     pugi::encoding_utf8));
}

void cUpdateList::ParseUpdateList(const pugi::xml_document &document)
{
    // Only direct children of the root element named Packets are read; other elements are passed
    // over without a check.
    for (const pugi::xml_node &child : document.document_element().children()) {
        if (child.type() == pugi::node_element && std::string_view(child.name()) == "Packets")
            ParsePacket(child);
    }
}

void cUpdateList::ParsePacket(const pugi::xml_node &packets)
{
    QString description;
    QString url;
    for (const pugi::xml_node &packet : packets.children()) {
        if (packet.type() != pugi::node_element)
            continue;
        for (const pugi::xml_node &field : packet.children()) {
            if (field.type() != pugi::node_element)
                continue;
            const std::string_view name = field.name();
            if (name == "PacketID") {
                bool ok = false;
                // The number is only checked, not kept; trimming lets " 7 " pass.
                fieldText(field).trimmed().toInt(&ok);
                if (!ok)
                    throw UpdateListError("The field PacketID is no integer.");
            } else if (name == "Description") {
                description = fieldText(field);
            } else if (name == "URL") {
                url = fieldText(field);
            } else if (name == "GUID") {
                // A GUID that comes before any Description or URL in its Packets element applies
                // empty texts.
                Apply(fieldText(field), description, url);
            } else if (name == "Date" || name == "Size" || name == "Name" || name == "Version" ||
                       name == "MustRestart") {
                // These values are read only so that an empty field throws like the others.
                fieldText(field);
            }
        }
    }
}

void cUpdateList::Apply(const QString &guid, const QString &description, const QString &url)
{
    m_guid = guid;
    if (!m_view)
        return;
    const QString text = normaliseLineBreaks(description);
    // Plain text is wrapped here, so TextRTF always holds an RTF document.
    m_view->TextRTF = RtfReader::IsRtf(text) ? text : RtfReader::FromPlainText(text);
    m_view->Tag = url;
}

} // namespace qhs
