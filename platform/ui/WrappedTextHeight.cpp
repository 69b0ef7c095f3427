#include "platform/ui/WrappedTextHeight.h"

#include <algorithm>

namespace qhs::ui {

namespace {
// Words are measured alone; kerning against the blank may differ by a pixel from the whole line.
// Lines are closed that much early, so the count never falls below Qt's.
constexpr int Slack = 2;
// Caches are bounded; the EPG's words repeat, its long texts rarely do.
constexpr qsizetype MaxWords = 20000;
} // namespace

WrappedTextHeight::WrappedTextHeight(const QFont &font)
    : m_font(font), m_metrics(font), m_space(m_metrics.horizontalAdvance(QLatin1Char(' ')))
{
}

int WrappedTextHeight::wordWidth(QStringView word)
{
    if (word.isEmpty())
        return 0;
    const auto found = m_words.find(word);
    if (found != m_words.end())
        return found->second;
    if (qsizetype(m_words.size()) >= MaxWords)
        m_words.clear();
    QString key = word.toString();
    const int width = m_metrics.horizontalAdvance(key);
    m_words.emplace(std::move(key), width);
    return width;
}

int WrappedTextHeight::paragraphLines(QStringView paragraph, int available)
{
    int count = 1;
    int used = -1; // -1: nothing on the line yet
    qsizetype start = 0;
    for (;;) {
        qsizetype end = paragraph.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = paragraph.size();
        const QStringView word = paragraph.sliced(start, end - start);
        const int advance = wordWidth(word);
        // A word wider than the line is split by Qt at hyphens and the like: not countable here.
        if (advance > available)
            return -1;
        if (used < 0) {
            used = advance;
        } else if (word.isEmpty()) {
            used += m_space; // a blank more; trailing blanks never break a line
        } else if (used + m_space + advance <= available) {
            used += m_space + advance;
        } else {
            ++count;
            used = advance;
        }
        if (end == paragraph.size())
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
    const bool plain =
        std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x0590; });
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
