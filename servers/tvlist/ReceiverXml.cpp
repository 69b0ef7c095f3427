/*
 * Loads the receiver's byte text into a pugixml document and reads it back. The byte text is
 * parsed as UTF-8, and NodeText turns the gathered text back with fromUtf8, so element texts come
 * out as byte text again. Loading either reports failure and empties the document, or throws with
 * the caller's unreadable text. After loading, RequireTopLevel checks the root element by its base
 * name.
 */
#include "servers/tvlist/ReceiverXml.h"

#include <stdexcept>

namespace qhs::fernlow {

bool TryLoadReceiverXml(pugi::xml_document &document, const QString &byteText)
{
    // Each character of the byte text stands for one byte; the parser reads them as the characters
    // they are, so element texts come back as byte text again.
    const QByteArray utf8 = byteText.toUtf8();
    const pugi::xml_parse_result result =
        document.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    // A parse that succeeds but leaves no child node also counts as unreadable.
    if (result && document.first_child())
        return true;
    document.reset();
    return false;
}

void LoadReceiverXml(pugi::xml_document &document, const QString &byteText, const QString &unreadableText)
{
    if (!TryLoadReceiverXml(document, byteText))
        throw std::runtime_error(unreadableText.toStdString());
}

void RequireTopLevel(const pugi::xml_document &document, const QString &rootName,
                     const QString &unreadableText)
{
    // Only element nodes at the top level are tested, so a declaration or comment before the root
    // does not fail the check.
    for (pugi::xml_node top = document.first_child(); top; top = top.next_sibling())
        if (top.type() == pugi::node_element && BaseName(top) == rootName)
            return;
    throw std::runtime_error(unreadableText.toStdString());
}

QString BaseName(const pugi::xml_node &node)
{
    const QString name = QString::fromUtf8(node.name());
    // The text is cut at the first colon: "s:Envelope" gives "Envelope", and "a:b:c" gives "b:c".
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

namespace {
void collectText(const pugi::xml_node &node, QByteArray &out)
{
    // Text is gathered depth-first in document order. Comments and processing instructions are
    // skipped.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out.append(child.value());
        else if (child.type() == pugi::node_element)
            collectText(child, out);
    }
}
} // namespace

QString NodeText(const pugi::xml_node &node)
{
    QByteArray text;
    collectText(node, text);
    return QString::fromUtf8(text).trimmed();
}

bool HasChildElements(const pugi::xml_node &node)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return true;
    return false;
}

bool TextToBool(const QString &text, const QString &unreadableText)
{
    const QString value = text.trimmed();
    // Trimmed and case-insensitive: " TRUE " gives true, "0" gives false, "1.5" gives true, and
    // "yes" throws.
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        throw std::runtime_error(unreadableText.toStdString());
    return number != 0;
}

} // namespace qhs::fernlow
