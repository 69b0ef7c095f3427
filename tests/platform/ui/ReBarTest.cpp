// The rebar stand-in: rows laid out at once, hidden bands, the layout text and its restore,
// and grip drags.
#include "platform/ui/ReBar.h"
#include "tests/support/WaitFor.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace qhs::ui;

namespace {

class Sized : public QWidget
{
public:
    Sized(int w, int h) : m_size(w, h) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

struct Bar
{
    QWidget parent;
    ReBar bar{&parent};
    Sized a{60, 20};
    Sized b{60, 24};
    Sized c{60, 30};
    Bar() { parent.resize(400, 300); }
    void addThree(bool secondNewRow, bool thirdNewRow)
    {
        bar.SetBandChildIdealWidth(bar.AddBand(&a, {}, true, false, QStringLiteral("A")), 100);
        bar.SetBandChildMinWidth(0, 100);
        bar.AddBand(&b, QString(), secondNewRow, false, QStringLiteral("B"));
        bar.AddBand(&c, QString(), thirdNewRow, false, QStringLiteral("C"));
    }
};

} // namespace

TEST(ReBar, RowsAreLaidOutAtOnceAndHiddenRowsTakeNoHeight)
{
    Bar f;
    f.addThree(false, true);
    f.bar.RebarSize();
    EXPECT_EQ(f.bar.RowCount(), 2);
    EXPECT_EQ(f.bar.RebarHeight(), 24 + ReBar::Margin + 30);
    EXPECT_EQ(f.bar.BandRect(0), QRect(2, 0, 108, 20));
    EXPECT_EQ(f.bar.BandRect(1).left(), 2 + 108 + ReBar::Gap);
    EXPECT_EQ(f.bar.BandRect(1).right() + 1, 400 - ReBar::Margin); // the last band of a row fills it
    EXPECT_EQ(f.b.geometry().left(), f.bar.BandRect(1).left() + ReBar::GripWidth);
    f.bar.SetBandVisible(2, false); // the row of its own goes
    EXPECT_EQ(f.bar.RebarHeight(), 24);
    EXPECT_EQ(f.bar.RowCount(), 1);
    EXPECT_TRUE(f.c.isHidden());
    f.bar.SetBandVisible(0, false);
    f.bar.SetBandVisible(1, false);
    EXPECT_EQ(f.bar.RebarHeight(), 0);
}

// A band too wide for the room beside the ones before it goes on a line below, and comes back when
// the bar is wide enough; the layout text keeps it in its row.
TEST(ReBar, ABandThatDoesNotFitWrapsBelowAndTheLayoutKeepsItsRow)
{
    Bar f;
    f.addThree(false, true);
    f.bar.SetBandChildMinWidth(1, 300);
    f.bar.SetBandChildIdealWidth(1, 300);
    f.bar.RebarSize();
    EXPECT_EQ(f.bar.RowCount(), 3);
    EXPECT_EQ(f.bar.RebarHeight(), 20 + ReBar::Margin + 24 + ReBar::Margin + 30);
    EXPECT_EQ(f.bar.BandRect(0).right() + 1, 400 - ReBar::Margin) << "alone on its line, it fills it";
    EXPECT_EQ(f.bar.BandRect(1), QRect(ReBar::Margin, 20 + ReBar::Margin, 400 - 2 * ReBar::Margin, 24));
    EXPECT_EQ(f.b.geometry().top(), f.bar.BandRect(1).top());
    EXPECT_EQ(f.bar.BandRect(2).top(), 20 + ReBar::Margin + 24 + ReBar::Margin);
    EXPECT_TRUE(f.bar.GetLayout().contains(QStringLiteral("data=\"B\" left=\"2\" top=\"0\" ")))
        << f.bar.GetLayout().toStdString();
    const std::optional<ReBar::Layout> layout = ReBar::ParseLayout(f.bar.GetLayout());
    ASSERT_TRUE(layout);
    Bar again;
    again.bar.RestoreLayout(*layout, {"A", "B", "C"}, {&again.a, &again.b, &again.c});
    EXPECT_FALSE(again.bar.BandNewRow(1));
    f.parent.resize(800, 300);
    f.bar.RebarSize();
    EXPECT_EQ(f.bar.RowCount(), 2);
    EXPECT_EQ(f.bar.BandRect(1).top(), 0);
    EXPECT_EQ(f.bar.BandRect(1).left(), f.bar.BandRect(0).right() + 1 + ReBar::Gap);
    // The text of the narrow bar restores in a wide one as the wide bar lays the bands out: the width
    // a band was stretched to beside a wrapped one is not kept.
    Bar wide;
    wide.parent.resize(800, 300);
    wide.bar.RestoreLayout(*layout, {"A", "B", "C"}, {&wide.a, &wide.b, &wide.c});
    wide.bar.RebarSize();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(wide.bar.BandRect(i), f.bar.BandRect(i)) << i;
}

// A box that sizes itself to its items (emptied for another receiver, filled again) stays as its
// band lays it out.
TEST(ReBar, AChildThatResizesItselfIsPutBackInItsBand)
{
    QWidget parent;
    parent.resize(400, 100);
    ReBar bar(&parent);
    QComboBox box;
    box.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box.addItem(QStringLiteral("Favourites (TV)"));
    bar.SetBandChildMinWidth(bar.AddBand(&box, QStringLiteral("Audio"), true, false, QStringLiteral("A")),
                             150);
    bar.RebarSize();
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // The bar answers a child's wish for another size when the posted request arrives: on a busy
    // machine later than the first look.
    ASSERT_TRUE(testsupport::waitFor([&] { return box.width() > 250; })) << box.width();
    const QRect laidOut = box.geometry();
    box.clear();
    testsupport::settle(100);
    EXPECT_TRUE(testsupport::waitFor([&] { return box.geometry() == laidOut; })) << "emptied";
    box.addItem(QStringLiteral("Deutsch"));
    testsupport::settle(100);
    EXPECT_TRUE(testsupport::waitFor([&] { return box.geometry() == laidOut; })) << "filled again";
}

// A plain holder without a size hint of its own (a picture box its owner sized) asks for the size it
// had when its band was added: it gets that height, centred in its row, and a row of its own takes it.
TEST(ReBar, AHolderWithoutASizeHintKeepsTheHeightItWasGiven)
{
    Bar f;
    QWidget beside;
    beside.resize(140, 20);
    QWidget alone;
    alone.resize(140, 40);
    f.bar.AddBand(&f.c, QString(), true, true, QStringLiteral("C"));
    f.bar.AddBand(&beside, QString(), false, true, QStringLiteral("Beside"));
    f.bar.AddBand(&alone, QString(), true, true, QStringLiteral("Alone"));
    f.bar.RebarSize();
    EXPECT_EQ(beside.geometry(),
              QRect(2 + 60 + ReBar::Gap, 5, 400 - 2 * ReBar::Margin - 60 - ReBar::Gap, 20));
    EXPECT_EQ(alone.height(), 40);
    EXPECT_EQ(f.bar.RebarHeight(), 30 + ReBar::Margin + 40);
}

TEST(ReBar, LayoutTextListsEveryBandInOrderWithItsRectangle)
{
    Bar f;
    f.addThree(false, true);
    f.bar.RebarSize();
    f.bar.SetBandVisible(2, false);
    EXPECT_EQ(f.bar.GetLayout(),
              QStringLiteral("<Bands count=\"3\" rowCount=\"1\">"
                             "<Band id=\"1\" data=\"A\" left=\"2\" top=\"0\" right=\"110\" bottom=\"20\" "
                             "bandChildMinWidth=\"100\" bandChildIdealWidth=\"100\" chevron=\"y\" text=\"\" "
                             "fixedBand=\"n\"/>"
                             "<Band id=\"2\" data=\"B\" left=\"114\" top=\"0\" right=\"398\" bottom=\"24\" "
                             "bandChildMinWidth=\"0\" bandChildIdealWidth=\"0\" chevron=\"y\" text=\"\" "
                             "fixedBand=\"n\"/>"
                             "<Band id=\"3\" data=\"C\" left=\"2\" top=\"26\" right=\"398\" bottom=\"56\" "
                             "bandChildMinWidth=\"0\" bandChildIdealWidth=\"0\" chevron=\"y\" text=\"\" "
                             "fixedBand=\"n\"/></Bands>"));
}

TEST(ReBar, ItsOwnTextRestoresTheSameBands)
{
    Bar f;
    f.addThree(true, false);
    f.bar.RebarSize();
    const QString text = f.bar.GetLayout();
    Bar g;
    const auto layout = ReBar::ParseLayout(text);
    ASSERT_TRUE(layout);
    // The children are given in another order than the text's: the keys decide.
    g.bar.RestoreLayout(*layout, {QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")},
                        {&g.c, &g.a, &g.b});
    g.bar.RebarSize();
    ASSERT_EQ(g.bar.BandCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g.bar.BandKey(i), f.bar.BandKey(i));
        EXPECT_EQ(g.bar.BandRect(i), f.bar.BandRect(i)) << i;
    }
    EXPECT_EQ(g.bar.BandChild(0), &g.a);
    EXPECT_EQ(g.bar.GetLayout(), text);
}

TEST(ReBar, ClassicDefaultTextWithTwoBandsAtTheSameLeftReadsAsOneRow)
{
    const QString text = QStringLiteral(
        "<Bands count=\"3\" rowCount=\"1\"><Band id=\"1\" data=\"SubChannelsBar\" left=\"2\" top=\"0\" "
        "right=\"202\" "
        "bottom=\"21\" bandChildMinWidth=\"150\" bandChildIdealWidth=\"150\" chevron=\"y\" "
        "text=\"SubChannels\" "
        "fixedBand=\"n\"/><Band id=\"3\" data=\"Toolbar1\" left=\"2\" top=\"0\" right=\"242\" bottom=\"22\" "
        "bandChildMinWidth=\"250\" bandChildIdealWidth=\"250\" chevron=\"y\" text=\"\" "
        "fixedBand=\"n\"/><Band "
        "id=\"2\" data=\"Audiobar\" left=\"246\" top=\"0\" right=\"441\" bottom=\"22\" "
        "bandChildMinWidth=\"150\" "
        "bandChildIdealWidth=\"150\" chevron=\"y\" text=\"Audio\" fixedBand=\"n\"/></Bands>");
    const auto layout = ReBar::ParseLayout(text);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->bands.size(), 3u);
    EXPECT_EQ(layout->bands[2].rect, QRect(246, 0, 195, 22));
    EXPECT_EQ(layout->bands[0].text, QStringLiteral("SubChannels"));
    Bar f;
    f.bar.RestoreLayout(
        *layout, {QStringLiteral("SubChannelsBar"), QStringLiteral("Audiobar"), QStringLiteral("Toolbar1")},
        {&f.a, &f.b, &f.c});
    f.parent.resize(800, 300); // room for the three bands on one line
    f.bar.RebarSize();
    EXPECT_EQ(f.bar.RowCount(), 1);
    EXPECT_EQ(f.bar.BandKey(1), QStringLiteral("Toolbar1"));
    EXPECT_EQ(f.bar.BandText(2), QStringLiteral("Audio"));
    EXPECT_EQ(f.bar.BandChildIdealWidth(1), 250);
}

TEST(ReBar, UnreadableTextsAreRefused)
{
    for (const char *text :
         {"", "garbage", "<Other/>", "<Bands count=\"1\"><Band id=\"x\" data=\"A\"/></Bands>",
          "<Bands><Band data=\"A\"/>", "<Bands><Other/></Bands>",
          // Numbers whose sums overflow: a band width, a height, the next id, a band's least width.
          "<Bands><Band id=\"1\" data=\"A\" left=\"-2147483648\" right=\"2147483647\"/></Bands>",
          "<Bands><Band id=\"1\" data=\"A\" top=\"2147483647\" bottom=\"-2147483648\"/></Bands>",
          "<Bands><Band id=\"2147483647\" data=\"A\"/></Bands>",
          "<Bands><Band id=\"1\" data=\"A\" bandChildMinWidth=\"2147483647\"/></Bands>",
          "<Bands count=\"16777216\"><Band id=\"1\" data=\"A\"/></Bands>"})
        EXPECT_FALSE(ReBar::ParseLayout(QString::fromLatin1(text))) << text;
    // The largest size a widget takes still reads.
    const auto widest = ReBar::ParseLayout(
        QStringLiteral("<Bands><Band id=\"16777215\" data=\"A\" left=\"0\" right=\"16777215\"/></Bands>"));
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->bands.at(0).rect.width(), 16777215);
}

TEST(ReBar, AKeyTheTextLacksIsAppendedAndAnUnknownKeyLeftOut)
{
    Bar f;
    const auto layout = ReBar::ParseLayout(QStringLiteral(
        "<Bands count=\"2\" rowCount=\"1\"><Band id=\"1\" data=\"A\" left=\"2\" top=\"0\" right=\"90\" "
        "bottom=\"20\"/><Band id=\"2\" data=\"Z\" left=\"94\" top=\"0\" right=\"190\" "
        "bottom=\"20\"/></Bands>"));
    ASSERT_TRUE(layout);
    f.bar.RestoreLayout(*layout, {QStringLiteral("A"), QStringLiteral("B")}, {&f.a, &f.b});
    ASSERT_EQ(f.bar.BandCount(), 2);
    EXPECT_EQ(f.bar.BandKey(0), QStringLiteral("A"));
    EXPECT_EQ(f.bar.BandKey(1), QStringLiteral("B"));
    EXPECT_TRUE(f.bar.BandNewRow(1));
    EXPECT_NE(f.bar.BandIndexForKey(QStringLiteral("B")), -1);
    EXPECT_EQ(f.bar.BandIndexForKey(QStringLiteral("Z")), -1);
}

TEST(ReBar, DraggingAGripMovesTheBandAndEndsWithEndBandDrag)
{
    Bar f;
    f.addThree(false, true);
    f.bar.RebarSize();
    f.parent.show();
    QSignalSpy ends(&f.bar, &ReBar::EndBandDrag);
    const QRect second = f.bar.BandRect(1);
    const QPoint grip(second.left() + 2, second.top() + 5);
    QTest::mousePress(&f.bar, Qt::LeftButton, {}, grip);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(30, 0)),
                     f.bar.mapToGlobal(QPointF(grip + QPoint(30, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&f.bar, &move);
    QTest::mouseRelease(&f.bar, Qt::LeftButton, {}, grip + QPoint(30, 0));
    EXPECT_EQ(ends.count(), 1);
    EXPECT_EQ(f.bar.BandRect(1).left(), second.left() + 30);
    EXPECT_EQ(f.bar.BandRect(0).width(), 108 + 30);
}
