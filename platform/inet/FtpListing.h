#pragma once
// Entries of an FTP directory listing (the Unix "ls -l" form that LIST answers with).
#include <QByteArray>
#include <QList>

namespace qhs::inet {

struct FtpEntry
{
    QByteArray name; // file name as the server sent it (bytes)
    // -1 where the listed size counts past 64 bits; sizeText holds it as listed.
    qint64 size = 0;
    QByteArray sizeText;
    bool isDirectory = false;
    bool isLink = false;
    QByteArray dateText; // "Dec 14 05:36" or "Dec 14  2025", as listed
    QByteArray line;     // the whole listing line
};

// Parses a LIST answer; lines it doesn't understand ("total 12", blank lines, a size that is no
// count of bytes, a line without its group column) are skipped. A size of decimal digits past what
// 64 bits count is a size all the same: its entry is kept, with size -1.
QList<FtpEntry> ParseFtpListing(const QByteArray &listing);

// True when `name` matches the pattern with "*" and "?" wild cards (case-sensitive).
bool FtpNameMatches(const QByteArray &pattern, const QByteArray &name);

} // namespace qhs::inet
