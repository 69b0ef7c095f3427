#include "platform/ui/WrappedTextHeight.h"

#include <algorithm>

namespace qhs::ui {

namespace {
// Words are measured alone; kerning against the blank may differ by a pixel from the whole line.
// Lines are closed that much early, so the count never falls below Qt's.
constexpr int Slack = 2;
// Caches are bounded; the EPG's words repeat, its long texts rarely do.
constexpr qsizetype MaxWords = 20000;
constexpr qsizetype MaxKeptLength = 256;
constexpr int TableBits = 15; // 32,768 slots: lookups stay short with MaxWords in them

// The slot of a word's hash: its bits mixed, the top ones taken.
std::size_t slotOf(quint32 hash)
{
    return std::size_t((quint64(hash) * 0x9E3779B97F4A7C15ull) >> (64 - TableBits));
}
} // namespace

WrappedTextHeight::WrappedTextHeight(const QFont &font)
    : m_font(font), m_metrics(font), m_space(m_metrics.horizontalAdvance(QLatin1Char(' ')))
{
    forgetWords();
}

void WrappedTextHeight::forgetWords()
{
    m_table.assign(std::size_t(1) << TableBits, Word());
    m_characters.clear();
    m_wordCount = 0;
}

int WrappedTextHeight::wordWidth(QStringView word, quint32 hash)
{
    if (word.isEmpty())
        return 0;
    const std::size_t mask = m_table.size() - 1;
    std::size_t slot = slotOf(hash);
    for (;; slot = (slot + 1) & mask) {
        const Word &entry = m_table[slot];
        if (entry.offset < 0)
            break;
        if (entry.hash == hash && entry.length == word.size() &&
            std::equal(word.begin(), word.end(), m_characters.begin() + entry.offset,
                       [](QChar a, char16_t b) { return a.unicode() == b; }))
            return entry.width;
    }
    // A word this long is wider than any line: measured, not kept.
    if (word.size() > MaxKeptLength)
        return m_metrics.horizontalAdvance(word.toString());
    if (m_wordCount >= MaxWords) {
        forgetWords();
        slot = slotOf(hash);
    }
    const int width = m_metrics.horizontalAdvance(word.toString());
    Word &entry = m_table[slot];
    entry.hash = hash;
    entry.offset = qint32(m_characters.size());
    entry.length = qint32(word.size());
    entry.width = width;
    m_characters.append(reinterpret_cast<const char16_t *>(word.utf16()), std::size_t(word.size()));
    ++m_wordCount;
    return width;
}

int WrappedTextHeight::paragraphLines(QStringView paragraph, int available)
{
    int count = 1;
    int used = -1; // -1: nothing on the line yet
    qsizetype start = 0;
    const qsizetype size = paragraph.size();
    const char16_t *chars = reinterpret_cast<const char16_t *>(paragraph.utf16());
    for (;;) {
        // The word up to the next blank, hashed as it is read.
        quint32 hash = 0;
        qsizetype end = start;
        for (; end < size && chars[end] != u' '; ++end)
            hash = hash * 31 + chars[end];
        const int advance = wordWidth(paragraph.sliced(start, end - start), hash);
        // A word wider than the line is split by Qt at hyphens and the like: not countable here.
        if (advance > available)
            return -1;
        if (used < 0) {
            used = advance;
        } else if (end == start) {
            used += m_space; // a blank more; trailing blanks never break a line
        } else if (used + m_space + advance <= available) {
            used += m_space + advance;
        } else {
            ++count;
            used = advance;
        }
        if (end == size)
            return count;
        start = end + 1;
    }
}

int WrappedTextHeight::lines(const QString &text, int width)
{
    const int available = std::max(1, width) - Slack;
    // Qt takes CR LF, CR and LF each as one line break.
    const QStringView all(text);
    int count = 0;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = start;
        while (end < all.size() && all[end] != u'\n' && all[end] != u'\r')
            ++end;
        const int paragraph = paragraphLines(all.sliced(start, end - start), available);
        if (paragraph < 0)
            return -1;
        count += paragraph;
        if (end == all.size())
            return count;
        start = end + (all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n' ? 2 : 1);
    }
}

int WrappedTextHeight::height(const QString &text, int width)
{
    if (text.isEmpty())
        return 0;
    // Scripts that break between letters or shape across words, and words wider than the line,
    // are measured as a whole.
    const bool plain = std::all_of(text.cbegin(), text.cend(),
                                   [](QChar c) { return c.unicode() < 0x0590 || addsUp(c.unicode()); });
    const int count = plain ? lines(text, width) : -1;
    if (count < 0)
        return m_metrics
            .boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap | Qt::AlignLeft, text)
            .height();
    while (int(m_heights.size()) < count) {
        QString sample = QStringLiteral("Xg");
        for (std::size_t n = 0; n < m_heights.size(); ++n)
            sample += QStringLiteral("\nXg");
        m_heights.push_back(
            m_metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextWordWrap | Qt::AlignLeft, sample)
                .height());
    }
    return m_heights[std::size_t(count - 1)];
}

} // namespace qhs::ui
