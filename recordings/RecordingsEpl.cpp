#include "recordings/RecordingsEpl.h"

#include "core/helpers/ByteText.h"
#include "core/helpers/mdUTF8.h"
#include "recordings/MovieList.h"

namespace qhs::recordings {

namespace {

// One "#SERVICE" entry of the receiver's file, its lines without line ends.
struct ReceiverEntry
{
    QByteArray path;
    QList<QByteArray> lines;
    QList<QByteArray> kept; // resume position, begin, duration
    bool used = false;
};

QList<ReceiverEntry> ReadEntries(const QByteArray &file)
{
    QList<ReceiverEntry> entries;
    for (QByteArray line : file.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The receiver writes no NUL: such a line is no entry's, and no directive once joined.
        if (line.contains('\0'))
            continue;
        if (line.startsWith("#SERVICE")) {
            entries.append(ReceiverEntry{});
        } else if (entries.isEmpty()) {
            continue; // the header
        } else if (line.startsWith("#CURRENT_POSITION") || line.startsWith("#TIME_BEGIN") ||
                   line.startsWith("#DURATION")) {
            entries.last().kept.append(line);
        } else if (!line.startsWith('#') && !line.isEmpty() && entries.last().path.isEmpty()) {
            entries.last().path = line;
        }
        if (!line.isEmpty())
            entries.last().lines.append(line);
    }
    return entries;
}

// A field as one line's text: NULs removed and line ends turned into blanks before the line is
// built, so that no field starts a line (or a directive) of its own.
QByteArray OneLine(const QByteArray &field)
{
    QByteArray line = field;
    line.replace('\0', QByteArray());
    line.replace('\r', ' ');
    line.replace('\n', ' ');
    return line;
}

} // namespace

QByteArray BuildRecordingsEpl(const QList<EplRow> &rows, const QByteArray &receiverFile)
{
    QList<ReceiverEntry> entries = ReadEntries(receiverFile);
    QByteArray text("#NAME Aufgenommene Filme\n");
    for (const EplRow &row : rows) {
        const QByteArray path = OneLine(ByteText::ToBytes(GetHDDPath(row.reference)));
        // Only a path on the disk is a file line; anything else would be read as a directive.
        if (!path.startsWith('/'))
            continue;
        text += "#SERVICE: " + OneLine(ByteText::ToBytes(row.reference)) + '\n';
        text += "#DESCRIPTION: " +
                OneLine(ByteText::ToBytes(mdUTF8::EncodeUTF8(QString(row.name).remove(QChar(0))))) + '\n';
        text += "#TYPE 16385\n";
        for (ReceiverEntry &entry : entries) {
            if (!entry.used && entry.path == path) {
                entry.used = true;
                for (const QByteArray &line : entry.kept)
                    text += line + '\n';
                break;
            }
        }
        text += path + '\n';
    }
    for (const ReceiverEntry &entry : entries) {
        if (entry.used)
            continue;
        for (const QByteArray &line : entry.lines)
            text += line + '\n';
    }
    return text;
}

} // namespace qhs::recordings
