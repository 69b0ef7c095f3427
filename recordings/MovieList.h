#pragma once
// Reading the receiver's recordings list: the services document (one "service" per recording),
// the directory listing of /hdd/movie, sizes and file counts, record dates, size texts and the path
// helpers of the recordings view and the download queue. No widgets: the view calls these.
//
// Receiver texts are byte texts (core/helpers/ByteText.h): references and paths stay byte text all
// the way into requests, RETR and recordings.epl; only names are decoded from UTF-8, once.
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QTimeZone>
#include <QVariant>
#include <functional>

namespace qhs::recordings {

// One recording of the services document.
struct ServiceEntry
{
    QString reference; // byte text, as the receiver names it
    QString name;      // decoded text
};

struct ServicesDocument
{
    QList<ServiceEntry> entries;
    // Lines that looked like a recording but could not be read (a document that parsed as XML has none).
    int unreadable = 0;
};

// The recordings of "/xml/services?mode=3&submode=4" in document order. The firmware escapes "&"
// twice in names and leaves "<" and quotes raw; a document that doesn't parse is read line by line
// (the firmware writes one service a line), so one odd name costs at most its own row.
ServicesDocument ReadServices(const QString &argXML);

// One entry of "/cgi-bin/ls?/hdd/movie".
struct DirectoryEntry
{
    QString kind; // "file", "directory", "link"
    QString name; // byte text, as listed (the firmware does not escape it)
    qint64 size = 0;
};

// The entries of the listing; one entry a line when the document doesn't parse (a name with a
// quote or "<") or its attributes don't read as kind, name and size.
QList<DirectoryEntry> ReadDirectory(const QString &argXMLDir);

// The listing's files summed per recording file (name.ts with its numbered continuations
// name.ts.001, ...), made once per fill so that each row's size is one look-up.
struct DirectorySizes
{
    struct Sum
    {
        qint64 bytes = 0;
        int count = 0;
        bool overflow = false; // the total does not fit: the size is unreadable
        // Each file's size by its number: 0 for name.ts, 1 for name.ts.001, ...
        QMap<qint64, qint64> slices;
    };
    QHash<QString, Sum> byRecording;
    // The event file's size by the recording file it belongs to (name.eit by name.ts).
    QHash<QString, qint64> eventBytes;
};
DirectorySizes IndexDirectory(const QList<DirectoryEntry> &directory);

// Total bytes (plain decimal digits) of the recording `reference` and, in `count`, its number of
// files: the file itself and its numbered continuations (name.ts, name.ts.001, ...), nothing else
// (not name.ts.indexmarks: a download would expect one file more than there is). An empty text
// when the total is out of range.
QString addMovies(const QString &reference, const DirectorySizes &directory, int &count);
QString addMovies(const QString &reference, const QList<DirectoryEntry> &directory, int &count);
// The listed size of each file of the recording `reference`, in the order a download asks for them
// (name.ts, name.ts.001, ...), as numbers joined by blanks; empty unless they are numbered without a
// gap.
QString PartSizes(const QString &reference, const DirectorySizes &directory);
// What a download needs of the listing: PartSizes and, where they are known, "e" and the event
// file's size (-1 where the listing has none), after a blank; empty where PartSizes is.
QString ListedSizes(const QString &reference, const DirectorySizes &directory);

// "1,023.00 Bytes", "1.00 KB", ... with the separators of `locale`; "" gives "".
QString FormatFileSize(const QString &bytes, const QLocale &locale = QLocale());
QString FormatFileSize(qint64 bytes, const QLocale &locale = QLocale());

// The path in a reference: from the "/" of its last ":/" on; the whole text without one.
QString GetHDDPath(const QString &reference);
// The text after the last "/".
QString GetFilename(const QString &path);
// The folder of a local path, with its last "/"; the current folder when it has none.
QString Verzeichnisname(const QString &path);
// The event file beside a recording file: its path without the last two characters, then "eit".
QString EventFilePath(const QString &receiverPath);

// The record date of one row: the shown text ("dd.mm.yyyy hh:mm" local, or "n/a") and the value of
// the hidden sort column (the 14-digit UTC text, or the integer 0).
struct RecordDate
{
    QString text;
    QVariant plain;
};

// The date rule of one fill: a date is accepted only when its local minute differs from the last
// accepted one (recordings made in one minute share the event file's date otherwise).
class RecordDateRule
{
public:
    explicit RecordDateRule(const QTimeZone &zone = QTimeZone::systemTimeZone());

    // The row's date from its event file's date; when that is empty or not accepted, from
    // `recordingDate()` (the recording file's date), asked only then.
    RecordDate Apply(const QString &eventFileDate, const std::function<QString()> &recordingDate);

    // The local "dd.mm.yyyy hh:mm" of a 14-digit UTC text; empty when it doesn't read as a date.
    QString Format(const QString &date14) const;
    // Whether Apply would take this event file's date without asking for the recording's.
    bool Accepts(const QString &eventFileDate) const;

private:
    bool Accept(const QString &date14, RecordDate &date);

    QTimeZone m_zone;
    QString m_lastAccepted;
};

} // namespace qhs::recordings
