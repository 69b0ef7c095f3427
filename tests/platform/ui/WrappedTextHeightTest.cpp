// Heights of wrapped texts from word widths, against Qt's own line breaking of the whole text.
#include "platform/ui/WrappedTextHeight.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

using qhs::ui::WrappedTextHeight;

namespace {

int exactHeight(const QFont &font, const QString &text, int width)
{
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft, text)
        .height();
}

const QString Texts[] = {
    "Tagesschau",
    "Details of event 17, a longer text that runs over the width of the grid so it wraps onto a second line "
    "and more.",
    "Die Nachrichten des Tages, ausführlich. Mit Wetter, Sport und einem Bericht über die Lage in Europa.",
    "Line one\nline two\r\nline three\rline four",
    "A Donaudampfschifffahrtsgesellschaftskapitänsmützenhalterung stands alone on its line",
    "  two leading blanks and  double  blanks   between words  ",
    "Krimi-Reihe/Folge 12: Spannung & Co. (Wiederholung vom 14.12.2026, 20:15 Uhr)",
    "\n",
    "Trailing line break\n",
};

} // namespace

// Breaking at blanks gives Qt's lines for texts that only break there; a line is closed a little
// early rather than late, so a text is never taller than its row.
TEST(WrappedTextHeight, MatchesQtsLineBreakingOrStaysAboveIt)
{
    QFont font("Sans");
    font.setPointSize(8);
    WrappedTextHeight heights(font);
    int equal = 0, total = 0;
    for (const QString &text : Texts) {
        for (int width : {40, 90, 150, 233, 400, 700}) {
            SCOPED_TRACE(QString("%1 px: %2").arg(width).arg(text).toStdString());
            const int exact = exactHeight(font, text, width);
            const int estimated = heights.height(text, width);
            EXPECT_GE(estimated, exact);
            // At most one line more than Qt's.
            EXPECT_LE(estimated, exact + QFontMetrics(font).lineSpacing() + 1);
            equal += estimated == exact;
            ++total;
        }
    }
    // Nearly always the same.
    EXPECT_GE(equal * 10, total * 9) << equal << " of " << total;
    EXPECT_EQ(heights.height("", 100), 0);
}

TEST(WrappedTextHeight, TextsThatBreakBetweenLettersAreMeasuredWhole)
{
    QFont font("Sans");
    font.setPointSize(8);
    WrappedTextHeight heights(font);
    const QString cjk = QString::fromUtf8("日本語のテキストは単語の間に空白がありませんが行は折り返されます");
    for (int width : {60, 120, 300})
        EXPECT_EQ(heights.height(cjk, width), exactHeight(font, cjk, width)) << width;
}
