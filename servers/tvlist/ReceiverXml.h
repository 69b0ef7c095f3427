#pragma once
// Reading the receiver's XML pages from byte text, the way the server walks them: child nodes by
// their base names, element texts as byte text.
#include <QString>
#include <pugixml.hpp>

namespace qhs::fernlow {

// Parses a byte text; false (and an empty document) when it is no XML document.
bool TryLoadReceiverXml(pugi::xml_document &document, const QString &byteText);
// Parses a byte text. Throws std::runtime_error with `unreadableText` when it is no XML document.
void LoadReceiverXml(pugi::xml_document &document, const QString &byteText, const QString &unreadableText);
// Throws std::runtime_error with `unreadableText` unless a top-level element is named `rootName`
// (an error page that happens to be well-formed is no answer either).
void RequireTopLevel(const pugi::xml_document &document, const QString &rootName,
                     const QString &unreadableText);
// The name of a node without its namespace prefix.
QString BaseName(const pugi::xml_node &node);
// All text inside a node, trimmed, as byte text.
QString NodeText(const pugi::xml_node &node);
bool HasChildElements(const pugi::xml_node &node);
// A text read as a boolean: a number (0 false, else true) or the word true or false. Throws
// std::runtime_error with `unreadableText` for anything else.
bool TextToBool(const QString &text, const QString &unreadableText);

} // namespace qhs::fernlow
