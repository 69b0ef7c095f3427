#include "platform/inet/FtpListing.h"

#include "core/helpers/DecimalCount.h"

#include <limits>

namespace qhs::inet {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

// One Unix listing line: mode, links, owner, group, size, month, day, time-or-year, name.
// The name is the rest of the line after the eighth field, spaces included.
bool parseUnixLine(const QByteArray &line, FtpEntry &entry)
{
    constexpr int kFieldsBeforeName = 8;
    QList<QByteArray> fields;
    qsizetype pos = 0;
    const qsizetype n = line.size();
    while (fields.size() < kFieldsBeforeName && pos < n) {
        while (pos < n && isSpace(line[pos])) {
            ++pos;
        }
        const qsizetype start = pos;
        while (pos < n && !isSpace(line[pos])) {
            ++pos;
        }
        if (pos > start) {
            fields.append(line.mid(start, pos - start));
        }
    }
    if (fields.size() < kFieldsBeforeName || pos >= n) {
        return false;
    }
    ++pos; // the one space before the name
    QByteArray name = line.mid(pos);
    const QByteArray &mode = fields[0];
    if (mode.size() < 10 || QByteArray("-dlbcps").indexOf(mode[0]) < 0) {
        return false;
    }
    // A size that is no count of bytes (a negative one, a sign) is no size: the entry is left out.
    const DecimalCount size =
        DecimalCount::Read(QByteArrayView(fields[4]), 0, std::numeric_limits<qint64>::max());
    if (size.verdict == DecimalCount::Verdict::NoNumber) {
        return false;
    }
    entry.isDirectory = mode[0] == 'd';
    entry.isLink = mode[0] == 'l';
    if (entry.isLink) {
        const qsizetype arrow = name.indexOf(" -> ");
        if (arrow >= 0) {
            name.truncate(arrow);
        }
    }
    entry.name = name;
    entry.size = size.taken() ? size.value : -1;
    entry.sizeText = fields[4];
    entry.dateText = fields[5] + ' ' + fields[6] + ' ' + fields[7];
    entry.line = line;
    return !name.isEmpty();
}

} // namespace

QList<FtpEntry> ParseFtpListing(const QByteArray &listing)
{
    QList<FtpEntry> entries;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        FtpEntry entry;
        if (parseUnixLine(line, entry)) {
            entries.append(entry);
        }
    }
    return entries;
}

bool FtpNameMatches(const QByteArray &pattern, const QByteArray &name)
{
    // Greedy match that returns only to the last "*": time grows with the product of the lengths,
    // never exponentially.
    qsizetype p = 0;
    qsizetype s = 0;
    qsizetype star = -1;
    qsizetype resume = 0;
    while (s < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = s;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[s])) {
            ++p;
            ++s;
        } else if (star >= 0) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace qhs::inet
