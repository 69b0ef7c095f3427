#pragma once
// The records of the receiver's two EPG documents: the channel EPG (/xml/serviceepg) and the EPG
// search document (/getEPGSearch or the receiver plugin). Read from byte text (one character per
// byte, UTF-8 inside) with pugixml, defensively: a bare "&" is escaped and NULs are dropped before
// parsing, every record starts empty, and a record that cannot be read is left out.
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace qhs::tv {

// One programme entry of the channel EPG; texts decoded, numbers as received.
struct EpgEvent
{
    QString date;        // "dd.MM.yyyy"
    QString time;        // "hh:mm"
    QString duration;    // seconds
    QString description; // the title
    QString genre;
    QString start; // seconds since 1 January 1970 UTC
    QString details;
    QDate day; // `date` read as a date
};

// One hit of the EPG search: the event with its service.
struct EpgSearchHit
{
    QString reference;
    QString name; // the channel
    QString title;
    QString longText;          // without NULs
    bool longTextSent = false; // the long text as received was not empty (NULs count)
    QString start;             // seconds since 1 January 1970 UTC, as received
    QString duration;
    QString localStart; // "dd.MM.yyyy - hh:mm", local time
    QDate localDay;
};

// The byte text with every "&" that starts no entity reference written as "&amp;".
QByteArray EscapeBareAmpersands(const QByteArray &bytes);

// A channel EPG document: the service it names and its events.
struct ChannelEpg
{
    QString reference; // the page's service reference as sent (escaped); empty when it names none
    std::vector<EpgEvent> events;
};

// The events of a channel EPG document in document order. Only events with a `details` element
// count (the receiver writes it last); an event whose start is no number or whose date is no
// "dd.MM.yyyy" is left out. A text that is no XML gives no events.
std::vector<EpgEvent> ReadChannelEpg(const QString &byteText);
// The same with the service the page names.
ChannelEpg ReadChannelEpgPage(const QString &byteText);

// The hits of an EPG search document in document order; nullopt when the text is no XML. Only
// events with an `event_duration` element count; one whose start is no number is left out.
std::optional<std::vector<EpgSearchHit>> ReadEpgSearch(const QString &byteText);

} // namespace qhs::tv
