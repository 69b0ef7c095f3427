#include "servers/tvlist/ReceiverText.h"

#include "core/helpers/ByteText.h"

#include <QHash>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace qhs::fernlow {

namespace {
// The byte pairs C2 86, C2 87 and C2 8A as byte text.
const QString EmphasisOn = QStringLiteral(u"\u00C2\u2020");
const QString EmphasisOff = QStringLiteral(u"\u00C2\u2021");
const QString LineBreak = QStringLiteral(u"\u00C2\u0160");
} // namespace

QString CleanReceiverText(const QString &byteText)
{
    QString text = byteText;
    text.remove(EmphasisOn);
    text.remove(EmphasisOff);
    text.replace(LineBreak, QStringLiteral("\r"));
    return text;
}

QString RemoveControlCodes(const QString &byteText)
{
    QString text = byteText;
    text.remove(EmphasisOn);
    text.remove(EmphasisOff);
    text.remove(LineBreak);
    return text;
}

QString ReplaceDeclaration(QString text, const QStringList &lines, const QString &declaration)
{
    for (const QString &line : lines)
        text.remove(line);
    return declaration + text;
}

namespace {
// Splits like the script arrays are read: an empty text has no parts at all.
QStringList splitParts(const QString &text, const QString &separator)
{
    return text.isEmpty() ? QStringList() : text.split(separator);
}
} // namespace

namespace {
// Where the content of an array lies in the page: [begin, end).
struct Span
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The sorted positions of every occurrence of `needle` in the page, overlapping ones included.
std::vector<qsizetype> Occurrences(const QString &page, QStringView needle)
{
    std::vector<qsizetype> positions;
    for (qsizetype at = page.indexOf(needle); at >= 0; at = page.indexOf(needle, at + 1))
        positions.push_back(at);
    return positions;
}

// The first of `positions` in [from, limit), or -1.
qsizetype FirstIn(const std::vector<qsizetype> &positions, qsizetype from, qsizetype limit)
{
    const auto found = std::lower_bound(positions.begin(), positions.end(), from);
    return found != positions.end() && *found < limit ? *found : -1;
}

// Every "channelRefs[n]" array of the page, read in one pass (the first array of a number counts).
// Positions only: arrays without a ");" of their own share the rest of the page up to the next one.
QHash<qsizetype, Span> ChannelRefArrays(const QString &page)
{
    static const QString key = QStringLiteral("channelRefs[");
    QHash<qsizetype, Span> arrays;
    // The marks are found once: arrays that share a ");" would search the same text again each.
    const std::vector<qsizetype> brackets = Occurrences(page, u"]");
    const std::vector<qsizetype> opens = Occurrences(page, u"(");
    const std::vector<qsizetype> closes = Occurrences(page, u");");
    for (qsizetype at = page.indexOf(key); at >= 0; at = page.indexOf(key, at + key.size())) {
        const qsizetype numberAt = at + key.size();
        const qsizetype bracket = FirstIn(brackets, numberAt, page.size());
        if (bracket < 0)
            break;
        bool ok = false;
        const qsizetype number = QStringView(page).mid(numberAt, bracket - numberAt).toLongLong(&ok);
        if (!ok || arrays.contains(number))
            continue;
        const qsizetype open = FirstIn(opens, bracket, page.size());
        if (open < 0)
            break;
        const qsizetype close = FirstIn(closes, open + 1, page.size());
        arrays.insert(number, {open + 1, close < 0 ? page.size() : close});
    }
    return arrays;
}

// A part of a channel array without its remaining quote; `last` marks the array's last part.
QStringView Unquoted(QStringView page, Span part, bool last, const std::vector<qsizetype> &quotes)
{
    const qsizetype first = FirstIn(quotes, part.begin, part.end);
    if (first < 0)
        return page.mid(part.begin, part.end - part.begin);
    const qsizetype second = FirstIn(quotes, first + 1, part.end);
    if (second >= 0)
        return page.mid(first + 1, second - first - 1);
    if (last)
        return page.mid(part.begin, std::max<qsizetype>(0, part.end - part.begin - 1));
    return page.mid(first + 1, part.end - first - 1);
}

// The page escapes references that carry a path ("%2f" for "/"). An escaped text is at most nine
// characters per character it stands for, so longer parts are not decoded.
bool IsReference(QStringView part, const QString &reference)
{
    if (part == reference)
        return true;
    if (part.size() > 9 * (reference.size() + 1) || !part.contains(QLatin1Char('%')))
        return false;
    return QUrl::fromPercentEncoding(part.toLatin1()) == reference;
}
} // namespace

qint16 FindServiceInBouquet(const QString &page, const QString &reference)
{
    static const QString separator = QStringLiteral("\", \"");
    const qsizetype bouquets =
        splitParts(GetJsArray(page, QStringLiteral("bouquets")), QStringLiteral(",")).size();
    // The page is read once, whatever the number of bouquets: arrays are positions in it, and the
    // separators and quotes are found once.
    const QHash<qsizetype, Span> arrays = ChannelRefArrays(page);
    const std::vector<qsizetype> separators = Occurrences(page, separator);
    const std::vector<qsizetype> quotes = Occurrences(page, u"\"");
    // Arrays that share their ");" share their parts from the first part start they have in common
    // on, so a part start already read without a match ends the reading of a later array.
    std::vector<bool> read(std::size_t(page.size()) + 1, false);
    for (qsizetype b = 0; b < bouquets && b <= 32767; ++b) {
        const auto array = arrays.constFind(b);
        if (array == arrays.constEnd() || array->begin >= array->end)
            continue; // no array, or an empty one: no parts
        for (qsizetype at = array->begin; !read[std::size_t(at)];) {
            read[std::size_t(at)] = true;
            const qsizetype next = FirstIn(separators, at, array->end - separator.size() + 1);
            const bool last = next < 0;
            const Span part{at, last ? array->end : next};
            if (IsReference(Unquoted(page, part, last, quotes), reference))
                return qint16(b);
            if (last)
                break;
            at = next + separator.size();
        }
    }
    return -1;
}

} // namespace qhs::fernlow
