#pragma once
// Decoding of a recording's .eit file: the one event record (EN 300 468) that the receiver stores
// beside the recording. Only the duration and the short-event, extended-event and component
// descriptors are read; their texts are mapped byte by byte through the receiver's code page, or
// decoded from UTF-8 when a text field names that table in its first byte (0x15).
#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace qhs::kestrine {

// A record that cannot be decoded (a duration that is no BCD number, a descriptor running past the
// end, a record that is too long).
class EitError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct EitInfo
{
    QString sMovieText;        // the extended event texts, joined
    QString sMovieDescription; // lengthCaption, the minutes and " min"; empty without a duration
    QString sMovieName;        // the event name and the short text
    QString sComponents;       // the component texts, one line each
    bool bDolby = false;
    bool bFormat = false;
};

// Decodes the record bytes. An empty record gives an empty answer; an undecodable one throws.
EitInfo ParseEitFile(const QByteArray &record, const QString &lengthCaption);

// The three text decoders: bytes mStart up to mLength (one past the last byte) appended to `text`.
void GetCaption(const QByteArray &record, qsizetype mStart, qsizetype mLength, QString &text);
void GetDescription(const QByteArray &record, qsizetype mStart, qsizetype mLength, QString &text);
void GetComponent(const QByteArray &record, qsizetype mStart, qsizetype mLength, QString &text);

} // namespace qhs::kestrine
