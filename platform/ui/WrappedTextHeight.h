#pragma once
// The height of a word-wrapped text in a font and width, as QFontMetrics::boundingRect with
// Qt::TextWordWrap gives it, without shaping the whole text each time: the text is broken at
// blanks and line breaks from the widths of its words, each distinct word measured once, and the
// height of n lines is measured once per n. As long as every word fits the line, breaking only at
// blanks never gives fewer lines than Qt's line breaking, so a row sized by it never cuts its
// text; a word wider than the line, or a script that breaks between letters, is measured whole.
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <string>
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

    // A character whose width adds to its neighbours' as it stands: no script that joins or shapes
    // its letters, no forced line break, no direction mark. Typographic quotes, dashes, the euro
    // sign and the replacement character for undecodable bytes are among them.
    static bool addsUp(char16_t c)
    {
        return (c >= 0x20 && c < 0x0590) || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) ||
               (c >= 0x20A0 && c <= 0x20CF) || (c >= 0x2100 && c <= 0x214F) || c == 0xFFFD;
    }

private:
    // The width of `word`, whose hash `hash` was worked out while the text was read.
    int wordWidth(QStringView word, quint32 hash);
    // The lines of one paragraph (no line breaks in it), or -1 as lines().
    int paragraphLines(QStringView paragraph, int available);

    // Measured words in one open-addressed table, their characters side by side in one buffer: a
    // lookup reads one slot and compares characters, with no string made or node followed.
    struct Word
    {
        quint32 hash = 0;
        qint32 offset = -1; // into m_characters, -1 for a free slot
        qint32 length = 0;
        qint32 width = 0;
    };
    void forgetWords();

    QFont m_font;
    QFontMetrics m_metrics;
    int m_space;
    std::vector<Word> m_table; // size a power of two, well above the words kept
    std::u16string m_characters;
    qsizetype m_wordCount = 0;
    std::vector<int> m_heights; // measured height of n + 1 lines
};

} // namespace qhs::ui
