/*
 * Reads the receiver's zap page as plain text and never builds a script parser. GetJsArray cuts
 * out the argument list of one named array. BouquetNames and ArrayPieces then split that list into
 * unquoted strings, and ChannelNames decodes the names as UTF-8. BouquetNumbering turns that list
 * into the combo's index-to-page mapping. FindServiceInBouquet reparses the page once for each
 * bouquet until a reference array holds the service.
 */
#include "tv/ZapPage.h"

#include "core/helpers/mdUTF8.h"

#include <algorithm>

namespace qhs::tv {

namespace {

// For the content `"a", "b", "c"` the split gives `"a`, `b` and `c"`, so only the outer pieces
// keep a quote.
const QString PieceSeparator = QStringLiteral("\", \"");
const QString Placeholder = QStringLiteral("none");

// channelKey("channels[", 3) gives "channels[3]", the key that GetJsArray looks for.
QString channelKey(const char *array, int number)
{
    return QString::fromLatin1(array) + QString::number(number) + QLatin1Char(']');
}

// A piece of a channel array without its remaining quote; `last` marks the array's last piece.
QString unquotePiece(const QString &piece, bool last)
{
    // A piece with both quotes (a single-piece list `"none"`) keeps what lies between them. A
    // piece with no quote stays as it is. A piece with one quote loses it: `"a` gives `a` as a
    // non-last piece, and `c"` gives `c` as the last piece.
    const qsizetype first = piece.indexOf(QLatin1Char('"'));
    if (first < 0)
        return piece;
    const qsizetype second = piece.indexOf(QLatin1Char('"'), first + 1);
    if (second >= 0)
        return piece.mid(first + 1, second - first - 1);
    return last ? piece.left(piece.size() - 1) : piece.mid(first + 1);
}

bool isTimeAt(const QString &text, qsizetype at)
{
    // The bounds check comes before any indexing, so a " - " near the end of the name is never
    // read past the string.
    if (at + 5 > text.size())
        return false;
    return text[at].isDigit() && text[at + 1].isDigit() && text[at + 2] == QLatin1Char(':') &&
           text[at + 3].isDigit() && text[at + 4].isDigit();
}

} // namespace

QString GetJsArray(const QString &page, const QString &key)
{
    const qsizetype keyAt = page.indexOf(key);
    if (keyAt < 0)
        return {};
    qsizetype from = keyAt;
    const qsizetype open = page.indexOf(QLatin1Char('('), keyAt);
    if (open >= 0)
        from = open + 1;
    // The search starts after the "(", so a ");" between the key and its "(" does not end the
    // content.
    const qsizetype close = page.indexOf(QLatin1String(");"), from);
    if (close < 0)
        return {};
    return page.mid(from, close - from);
}

QStringList BouquetNames(const QString &page)
{
    // The quoted names one after the other, so a name may hold a comma.
    const QString content = GetJsArray(page, QStringLiteral("bouquets"));
    QStringList names;
    qsizetype at = 0;
    // Quotes are taken in pairs, so a trailing unpaired quote ends the loop without adding a name.
    while (true) {
        const qsizetype open = content.indexOf(QLatin1Char('"'), at);
        if (open < 0)
            break;
        const qsizetype close = content.indexOf(QLatin1Char('"'), open + 1);
        if (close < 0)
            break;
        names.append(content.mid(open + 1, close - open - 1));
        at = close + 1;
    }
    // Only a list whose single name is "none" is emptied; "none" among other names stays a
    // bouquet.
    if (names.size() == 1 && names.front() == Placeholder)
        names.clear();
    return names;
}

QStringList ArrayPieces(const QString &arrayContent)
{
    if (arrayContent.isEmpty())
        return {};
    // Non-empty content without the separator gives a single piece, which the loop below treats as
    // the last piece.
    QStringList pieces = arrayContent.split(PieceSeparator);
    for (qsizetype i = 0; i < pieces.size(); ++i)
        pieces[i] = unquotePiece(pieces[i], i == pieces.size() - 1);
    if (pieces.size() == 1 && pieces.front() == Placeholder)
        pieces.clear();
    return pieces;
}

QStringList ChannelRefs(const QString &page, int number)
{
    return ArrayPieces(GetJsArray(page, channelKey("channelRefs[", number)));
}

QStringList ChannelNames(const QString &page, int number)
{
    QStringList names = ArrayPieces(GetJsArray(page, channelKey("channels[", number)));
    // Plain ASCII reads the same as UTF-8: most names need no round through bytes.
    const auto plain = [](const QString &name) {
        // The subtraction is unsigned, so NUL wraps to a huge value: only codes 1 to 127 count as
        // plain. A name holding NUL or anything at 128 or above goes through the decoder.
        return std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() - 1u < 0x7Fu; });
    };
    for (QString &name : names) {
        if (name.isEmpty() || !plain(name))
            name = mdUTF8::DecodeUTF8(name);
    }
    return names;
}

ChannelLabel CutChannelName(const QString &name)
{
    // The label is "NAME - HH:MM (MIN) EVENT"; a name that holds " - " itself is cut at the " - "
    // that a time follows.
    qsizetype dash = name.indexOf(QLatin1String(" - "));
    // If no " - " is followed by a time, dash keeps its first occurrence. For "A - B - 20:15 (30)
    // News", the " - " at 1 is followed by "B", and the one at 5 is followed by "20:15", so dash
    // becomes 5.
    for (qsizetype at = dash; at >= 0; at = name.indexOf(QLatin1String(" - "), at + 1)) {
        if (isTimeAt(name, at + 3)) {
            dash = at;
            break;
        }
    }
    if (dash < 0)
        return {name, {}, {}};
    ChannelLabel label;
    // With dash 5 the channel is "A - B ", including its trailing blank.
    label.channel = name.left(dash + 1);
    const qsizetype colon = name.indexOf(QLatin1Char(':'), dash);
    if (colon >= 0) {
        // The time is the two characters before the colon and the two after it: "20:15". The clamp
        // keeps mid from starting before the text. The event keeps its leading blank: " News".
        label.time = name.mid(std::max<qsizetype>(0, colon - 2), 5);
        const qsizetype paren = name.indexOf(QLatin1Char(')'), colon);
        if (paren >= 0)
            label.event = name.mid(paren + 1);
    }
    return label;
}

BouquetNumbering::BouquetNumbering(const QString &page)
{
    const QStringList names = BouquetNames(page);
    // This counts every page bouquet, the dummy included; PageNumberOf falls back on it when the
    // dummy was the only one.
    m_pageBouquets = int(names.size());
    for (int number = 0; number < m_pageBouquets; ++number) {
        // The comparison uses the undecoded name; only the names the combo shows are decoded.
        if (names[number] == DummyBouquet)
            continue;
        m_names.append(mdUTF8::DecodeUTF8(names[number]));
        m_pageNumbers.push_back(number);
    }
}

int BouquetNumbering::PageNumberOf(int comboIndex) const
{
    if (comboIndex < 0)
        comboIndex = 0;
    if (m_pageNumbers.empty())
        return comboIndex < m_pageBouquets ? comboIndex : -1;
    // For the page list ["Dummy bouquet", "News", "Sport"], m_pageNumbers is {1, 2}, so
    // PageNumberOf(1) gives 2 and PageNumberOf(2) gives -1.
    return comboIndex < int(m_pageNumbers.size()) ? m_pageNumbers[std::size_t(comboIndex)] : -1;
}

int BouquetNumbering::ComboIndexOf(int pageNumber) const
{
    // A page number that was left out, such as the dummy's 0 above, finds no combo index and gives
    // -1.
    for (std::size_t i = 0; i < m_pageNumbers.size(); ++i) {
        if (m_pageNumbers[i] == pageNumber)
            return int(i);
    }
    return -1;
}

qint16 FindServiceInBouquet(const QString &page, const QString &reference)
{
    const qsizetype bouquets = BouquetNames(page).size();
    // The cap keeps b within qint16 for the cast. The first bouquet that holds the reference wins,
    // even if later ones hold it too.
    for (qsizetype b = 0; b < bouquets && b <= 32767; ++b) {
        if (ChannelRefs(page, int(b)).contains(reference))
            return qint16(b);
    }
    return -1;
}

} // namespace qhs::tv
