#pragma once
// The height of a word-wrapped text in a font and width, as QFontMetrics::boundingRect with
// Qt::TextWordWrap gives it, without shaping the whole text each time: the text is broken at
// blanks and line breaks from the widths of its words, each distinct word measured once, and the
// height of n lines is measured once per n. As long as every word fits the line, breaking only at
// blanks never gives fewer lines than Qt's line breaking, so a row sized by it never cuts its
// text; a word wider than the line, or a script that breaks between letters, is measured whole.
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <unordered_map>
#include <vector>

namespace qhs::ui {

class WrappedTextHeight
{
public:
    explicit WrappedTextHeight(const QFont &font);

    // The height in pixels of `text` wrapped to `width` pixels; 0 for an empty text.
    int height(const QString &text, int width);
    // The number of lines `text` takes at `width`, or -1 when a word is wider than the line.
    int lines(const QString &text, int width);

    const QFont &font() const { return m_font; }

private:
    int wordWidth(QStringView word);
    // The lines of one paragraph (no line breaks in it), or -1 as lines().
    int paragraphLines(QStringView paragraph, int available);

    // Words are looked up by view, without a string made for each.
    struct WordHash
    {
        using is_transparent = void;
        std::size_t operator()(QStringView word) const { return qHash(word); }
    };
    struct WordEqual
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };

    QFont m_font;
    QFontMetrics m_metrics;
    int m_space;
    std::unordered_map<QString, int, WordHash, WordEqual> m_words;
    std::vector<int> m_heights; // measured height of n + 1 lines
};

} // namespace qhs::ui
