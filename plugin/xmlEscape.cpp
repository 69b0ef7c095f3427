/*
 * Holds the ManagerZap table of list references and xmlEscape, which turns the five XML special
 * characters into entities.
 */
#include "plugin/Quillhaven.h"

// Twelve strings, six for TV and then six for Radio: a label followed by five references, indexed
// as mode * 6 + submode.
const eString ManagerZap[12] = {
    "TV",
    "0:7:1:0:0:0:0:0:0:0:",
    "1:15:fffffffc:12:0:0:0:0:0:0:",
    "1:15:ffffffff:12:ffffffff:0:0:0:0:0:",
    "4097:7:0:6:0:0:0:0:0:0:",
    "1:15:fffffffe:12:ffffffff:0:0:0:0:0:",
    "Radio",
    "0:7:2:0:0:0:0:0:0:0:",
    "1:15:fffffffc:4:0:0:0:0:0:0:",
    "1:15:ffffffff:4:ffffffff:0:0:0:0:0:",
    "4097:7:0:4:0:0:0:0:0:0:",
    "1:15:fffffffe:4:ffffffff:0:0:0:0:0:",
};

eString xmlEscape(eString text)
{
    // The ampersand goes first, so the entities added later are not escaped again: "<" becomes
    // "&lt;", not "&amp;lt;".
    text.strReplace("&", "&amp;");
    text.strReplace("<", "&lt;");
    text.strReplace(">", "&gt;");
    text.strReplace("'", "&apos;");
    text.strReplace("\"", "&quot;");
    return text;
}
