#pragma once
// Reads the update server's answer (an XML list of packets) and delivers the offer into a holder:
// its rich text receives the packet's description as an RTF document, its tag the installer's
// address. One object per answer.
//
// Each "Packets" element keeps one current description and address (empty at its start); every
// "Description" and "URL" field overwrites them and every "GUID" field applies them with its
// GUID. So the packet whose "GUID" field comes last in the document is the one offered.
#include <QString>
#include <stdexcept>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

namespace qhs {

// The hidden rich-text holder of the main window.
struct cUpdateOffer
{
    QString TextRTF; // always an RTF document (or empty)
    QString Tag;     // the installer's address
};

// A packet field that can't be read (no text, or a "PacketID" that is no 32-bit integer).
class UpdateListError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class cUpdateList
{
public:
    void Initialise(cUpdateOffer *view) { m_view = view; }
    // Reads the answer, byte text of the update host's UTF-8 document (core/helpers/ByteText.h).
    // An answer that is not XML, or whose fields can't be read, applies no
    // packet; the holder is emptied first, so no earlier answer's offer remains.
    void File(const QString &text);
    // The GUID of the last applied packet; empty when none was applied.
    QString GUID() const { return m_guid; }

private:
    bool LoadXMLText(pugi::xml_document &document, const QString &text);
    void ParseUpdateList(const pugi::xml_document &document);
    void ParsePacket(const pugi::xml_node &packets);
    void Apply(const QString &guid, const QString &description, const QString &url);

    cUpdateOffer *m_view = nullptr;
    QString m_guid;
};

} // namespace qhs
