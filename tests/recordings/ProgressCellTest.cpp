// The queue's Progress cell drawn into an image: bar, percentage and frame.
#include "recordings/ProgressCell.h"
#include "platform/ui/mdUtility.h"

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace qhs::recordings;

namespace {

struct Drawn
{
    QImage image;
    QPalette palette;

    // True when the pixel is not the white background.
    bool ink(int x, int y) const { return image.pixelColor(x, y) != QColor(Qt::white); }
};

Drawn draw(const QVariant &value, int width = 104, int height = 40)
{
    Drawn d;
    d.image = QImage(width, height, QImage::Format_RGB32);
    d.image.fill(Qt::white);
    d.palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 0, 200));
    d.palette.setColor(QPalette::Active, QPalette::Button, QColor(200, 0, 0));
    QPainter painter(&d.image);
    painter.setPen(Qt::black);
    DrawProgressBar(painter, value, 0, 0, width, height, d.palette);
    return d;
}

} // namespace

TEST(ProgressCell, BarWidthFollowsTheFractionClampedToTheCell)
{
    // Cell 104 wide: bar from x 2 to 101 (100 px), rows 2 to 38. Row 35 is below the text.
    struct Case
    {
        QVariant value;
        int lastFilled; // -1: nothing filled
    } cases[] = {
        {0.0, -1}, {0.5, 51}, {1.0, 101}, {1.02, 101}, {-0.3, -1}, {QStringLiteral("0.25"), 26},
    };
    for (const Case &c : cases) {
        const Drawn d = draw(c.value);
        // The fill's last column; the frame (button colour) does not count.
        int last = -1;
        for (int x = 3; x < 101; ++x)
            if (d.image.pixelColor(x, 35) != QColor(Qt::white) &&
                d.image.pixelColor(x, 35) != QColor(200, 0, 0))
                last = x;
        if (c.lastFilled == 101)
            EXPECT_EQ(last, 100) << c.value.toString().toStdString(); // 101 is under the frame
        else
            EXPECT_EQ(last, c.lastFilled) << c.value.toString().toStdString();
        // Gradient: from the highlight colour on the left, darker towards the fill's right end.
        if (c.lastFilled > 0) {
            EXPECT_GE(d.image.pixelColor(3, 35).blue(), 190);
            EXPECT_LT(d.image.pixelColor(last, 35).blue(), d.image.pixelColor(3, 35).blue());
        }
    }
}

TEST(ProgressCell, FrameOnlyWithAValueAndTextCentred)
{
    const Drawn empty = draw(QVariant());
    const Drawn emptyText = draw(QString());
    const Drawn zero = draw(0.0);
    // The frame around the bar: its corners at (2,2) and (101,38).
    EXPECT_EQ(zero.image.pixelColor(2, 2), QColor(200, 0, 0));
    EXPECT_EQ(zero.image.pixelColor(101, 38), QColor(200, 0, 0));
    EXPECT_EQ(zero.image.pixelColor(102, 38), QColor(Qt::white));
    for (const Drawn *d : {&empty, &emptyText}) {
        EXPECT_EQ(d->image.pixelColor(2, 38), QColor(Qt::white));
        EXPECT_EQ(d->image.pixelColor(101, 2), QColor(Qt::white));
    }
    // "0%" stands in the middle of the cell, off the bar's upper and lower edges.
    int firstInk = -1, lastInk = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 3; x < 101; ++x)
            if (empty.ink(x, y)) {
                if (firstInk < 0)
                    firstInk = y;
                lastInk = y;
            }
    ASSERT_GE(firstInk, 0);
    EXPECT_GT(firstInk, 4);
    EXPECT_LT(lastInk, 36);
    EXPECT_LE(std::abs((firstInk + lastInk) - 40), 6) << firstInk << " " << lastInk;
}

// The percentage reads on the dark bar: the part over the fill is drawn in the highlight's text
// colour, the part beside it in the cell's colour.
TEST(ProgressCell, TheTextOverTheFillTakesTheHighlightsTextColour)
{
    const auto inkOf = [](const QVariant &value, int fromX, int toX) {
        Drawn d;
        d.image = QImage(104, 40, QImage::Format_RGB32);
        d.image.fill(Qt::white);
        d.palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 0, 120));
        d.palette.setColor(QPalette::Active, QPalette::HighlightedText, QColor(Qt::white));
        QPainter painter(&d.image);
        painter.setPen(Qt::black);
        DrawProgressBar(painter, value, 0, 0, 104, 40, d.palette);
        painter.end();
        int dark = 0;
        int light = 0;
        for (int y = 6; y < 34; ++y)
            for (int x = fromX; x < toX; ++x) {
                const QColor c = d.image.pixelColor(x, y);
                dark += c.red() < 40 && c.green() < 40 && c.blue() < 40 ? 1 : 0;
                light += c.red() > 200 && c.green() > 200 && c.blue() > 200 ? 1 : 0;
            }
        return std::pair(dark, light);
    };
    const auto [darkOnBar, lightOnBar] = inkOf(1.0, 3, 100);
    EXPECT_EQ(darkOnBar, 0);
    EXPECT_GT(lightOnBar, 0);
    const auto [darkBeside, lightBeside] = inkOf(0.0, 3, 100);
    EXPECT_GT(darkBeside, 0);
}

TEST(ProgressCell, FractionOfCellValues)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    bool has = false;
    EXPECT_DOUBLE_EQ(ProgressFraction(QStringLiteral("0,5"), &has), 0.5); // a queue file's German text
    EXPECT_TRUE(has);
    EXPECT_DOUBLE_EQ(ProgressFraction(QStringLiteral("0.75")), 0.75); // then C
    EXPECT_DOUBLE_EQ(ProgressFraction(1.02), 1.0);
    EXPECT_DOUBLE_EQ(ProgressFraction(QVariant(), &has), 0.0);
    EXPECT_FALSE(has);
    QLocale::setDefault(QLocale::c());
}

TEST(ProgressCell, OwnerDrawTakesOnlyProgressCellsWhileTheViewShows)
{
    qhs::ui::Grid grid;
    bool shown = true;
    ProgressCellOwnerDraw draw(grid, [&] { return shown; });
    QImage image(104, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    struct Case
    {
        bool shown;
        int column;
        int stage;
        bool drawn;
    } cases[] = {
        {true, 9, qhs::ui::Grid::DrawStageContent, true},
        {true, 8, qhs::ui::Grid::DrawStageContent, false},
        {true, 9, qhs::ui::Grid::DrawStageBackground, false},
        {false, 9, qhs::ui::Grid::DrawStageContent, false},
    };
    for (const Case &c : cases) {
        shown = c.shown;
        bool skip = false;
        draw.Draw({1, c.column, 0.5}, painter, c.stage, 0, 0, 104, 40, skip);
        EXPECT_EQ(skip, c.drawn) << c.column << " " << c.stage;
    }
}

// The bar is mdUtility's gradient, pixel for pixel: one gradient painter serves the program.
TEST(ProgressCell, TheFillIsTheUtilityGradient)
{
    const Drawn d = draw(0.5);
    QImage expected(104, 40, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        const QColor from(0, 0, 200);
        const QColor to = from.darker(160);
        mdUtility::DrawGradient(painter, 2, 2, 52, 39, qint32(from.blue()) << 16,
                                qint32(to.red() | to.green() << 8 | to.blue() << 16), 0);
    }
    for (int x = 3; x < 52; ++x)
        EXPECT_EQ(d.image.pixelColor(x, 35), expected.pixelColor(x, 35)) << x;
}
