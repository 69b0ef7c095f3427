// The toolbar stand-in: buttons by index and key, placed controls, check groups, drop-downs,
// and the menu-bar mode.
#include "platform/ui/Toolbar.h"
#include "platform/ui/IconContrast.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/PopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleFactory>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace qhs::ui;

namespace {
void add(Toolbar &bar, const char *key, int style, const char *tip = "")
{
    bar.AddButton(QString::fromLatin1(tip), 0, {}, 0, {}, style, QString::fromLatin1(key));
}
} // namespace

TEST(Toolbar, ButtonsAndPlacedControlsTakeIndicesInOrder)
{
    QWidget top;
    Toolbar bar(&top);
    add(bar, "StartTV", ButtonAutoSize, "Start");
    add(bar, "sep0", ButtonSeparator);
    QSlider slider;
    EXPECT_EQ(bar.AddControl(&slider), 2);
    add(bar, "AOT", ButtonCheck);
    EXPECT_EQ(bar.ButtonCount(), 4);
    EXPECT_EQ(bar.ButtonIndex(QStringLiteral("AOT")), 3);
    EXPECT_EQ(bar.ButtonIndex(QStringLiteral("missing")), -1);
    EXPECT_EQ(bar.ButtonKey(1), QStringLiteral("sep0"));
    EXPECT_EQ(bar.ButtonToolTip(0), QStringLiteral("Start"));
    EXPECT_EQ(bar.ButtonStyle(1), ButtonSeparator);
    bar.SetButtonPressed(3, true);
    EXPECT_TRUE(bar.ButtonPressed(QStringLiteral("AOT")));
    // Plain buttons and separators never stay pressed.
    bar.SetButtonPressed(0, true);
    EXPECT_FALSE(bar.ButtonPressed(0));
}

namespace {
// A 16-pixel picture: a square of the colour inside a transparent border.
QIcon square(const QColor &colour)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(3, 3, 10, 10, colour);
    return QIcon(picture);
}
int lightness(const QAction *action, QIcon::Mode mode = QIcon::Normal)
{
    return MeanLightness(action->icon().pixmap(QSize(16, 16), 1.0, mode).toImage());
}
int mostOpaque(const QAction *action, QIcon::Mode mode)
{
    const QImage image =
        action->icon().pixmap(QSize(16, 16), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}
} // namespace

// On a black pane (the live-TV band) a dark picture is drawn light and its disabled form faint;
// a light picture keeps its colour. On a light pane the pictures stay as made.
TEST(Toolbar, PicturesReadOnTheBackgroundTheBarSitsOn)
{
    ImageList images(QStringLiteral("test"));
    images.Add(square(QColor(60, 60, 60)));
    images.Add(square(QColor(40, 90, 200)));
    images.Add(square(QColor(230, 230, 230)));
    PictureBox pane;
    pane.SetBackColor(Qt::white);
    EXPECT_EQ(pane.palette().color(QPalette::WindowText), QColor(Qt::black));
    Toolbar bar(&pane);
    bar.SetImageList(&images);
    for (int image = 0; image < 3; ++image)
        bar.AddButton({}, image, {}, 0, {}, ButtonAutoSize, QString::number(image));
    EXPECT_EQ(lightness(bar.ButtonAction(0)), 60);

    // The pane turns black after the buttons are there: they follow.
    pane.SetBackColor(Qt::black);
    EXPECT_EQ(pane.palette().color(QPalette::WindowText), QColor(Qt::white));
    const struct
    {
        int index;
        int lightness;
    } cases[] = {{0, 195}, {1, 135}, {2, 230}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        QAction *action = bar.ButtonAction(c.index);
        EXPECT_NEAR(lightness(action), c.lightness, 2);
        EXPECT_EQ(mostOpaque(action, QIcon::Normal), 255);
        EXPECT_LE(mostOpaque(action, QIcon::Disabled), 80);
    }
}

// A pressed button on a black pane is drawn on a dark panel, under its lightened picture; on a white
// pane the panel is the usual light one.
TEST(Toolbar, PressedButtonsKeepTheirPictureReadableOnTheirPane)
{
    ImageList images(QStringLiteral("test"));
    images.Add(square(QColor(60, 60, 60)));
    for (const QColor back : {QColor(Qt::black), QColor(Qt::white)}) {
        SCOPED_TRACE(back.name().toStdString());
        PictureBox pane;
        pane.SetBackColor(back);
        pane.resize(200, 40);
        Toolbar bar(&pane);
        bar.SetImageList(&images);
        bar.AddButton({}, 0, {}, 0, {}, ButtonCheck, QStringLiteral("AOT"));
        bar.resize(bar.sizeHint());
        bar.SetButtonPressed(0, true);
        pane.show();
        auto *button = qobject_cast<QToolButton *>(bar.widgetForAction(bar.ButtonAction(0)));
        ASSERT_NE(button, nullptr);
        const QImage shown = button->grab().toImage();
        // The panel beside the picture, and the picture's middle.
        const int panel = QColor(shown.pixel(shown.width() / 2, 3)).lightness();
        const QPoint middle = shown.rect().center();
        const int picture = QColor(shown.pixel(middle)).lightness();
        EXPECT_GE(std::abs(picture - panel), 100) << "panel " << panel << ", picture " << picture;
        EXPECT_EQ(IsDark(QColor::fromHsl(0, 0, panel)), IsDark(back));
    }
}

// A bar of 32-pixel buttons shows a picture made only at 16 pixels at 32, filling its button.
TEST(Toolbar, PicturesFillTheButtonSizeOfTheBar)
{
    ImageList images(QStringLiteral("test"));
    images.Add(square(QColor(40, 90, 200)));
    PictureBox pane;
    pane.SetBackColor(Qt::white);
    Toolbar bar(&pane);
    bar.SetImageList(&images);
    bar.CreateToolbar(32, false, true, true);
    bar.AddButton({}, 0, {}, 0, {}, ButtonAutoSize, QStringLiteral("big"));
    const QIcon icon = bar.ButtonAction(0)->icon();
    EXPECT_EQ(icon.actualSize(QSize(32, 32)), QSize(32, 32));
    const QImage shown = icon.pixmap(QSize(32, 32), 1.0).toImage();
    // The square (3..12 of 16) now spans about twice as many pixels.
    EXPECT_GT(qAlpha(shown.pixel(22, 22)), 200);
}

namespace {
// Counts the style's pictures asked for, and the times a picture is measured or drawn.
class CountingStyle : public QProxyStyle
{
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QIcon standardIcon(StandardPixmap picture, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        ++asked;
        return QProxyStyle::standardIcon(picture, option, widget);
    }
    mutable int asked = 0;
};
class CountingEngine : public QIconEngine
{
public:
    explicit CountingEngine(int *uses) : m_uses(uses) {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        ++*m_uses;
        painter->fillRect(rect, QColor(40, 40, 40));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        ++*m_uses;
        QPixmap picture(size);
        picture.fill(QColor(40, 40, 40));
        return picture;
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        ++*m_uses;
        return size;
    }
    QIconEngine *clone() const override { return new CountingEngine(m_uses); }

private:
    int *m_uses;
};
} // namespace

// Building bars and lists decodes no picture: a theme list asks the style for its fallbacks, and a
// bar makes its buttons' pictures, only when one is drawn, and then they look as made at once.
TEST(Toolbar, PicturesAreMadeWhenFirstDrawn)
{
    const QString styleBefore = QApplication::style()->name();
    auto *style = new CountingStyle;
    QApplication::setStyle(style);
    const auto restore = qScopeGuard([&] { QApplication::setStyle(styleBefore); });
    const ImageList themed =
        ImageList::fromTheme(QStringLiteral("themed"), {{"qhs-no-such-picture-1", QStyle::SP_MediaPlay},
                                                        {"qhs-no-such-picture-2", QStyle::SP_TrashIcon}});
    EXPECT_EQ(style->asked, 0);
    const QImage drawn = themed.Icon(1).pixmap(QSize(16, 16), 1.0).toImage();
    EXPECT_EQ(style->asked, 1);
    EXPECT_EQ(drawn,
              QApplication::style()->standardIcon(QStyle::SP_TrashIcon).pixmap(QSize(16, 16), 1.0).toImage());

    int uses = 0;
    ImageList images(QStringLiteral("counted"));
    images.Add(QIcon(new CountingEngine(&uses)));
    for (const QColor back : {QColor(Qt::black), QColor(Qt::white)}) {
        SCOPED_TRACE(back.name().toStdString());
        uses = 0;
        PictureBox pane;
        pane.SetBackColor(back);
        Toolbar bar(&pane);
        bar.SetImageList(&images);
        bar.CreateToolbar(32, false, true, true);
        bar.AddButton({}, 0, {}, 0, {}, ButtonAutoSize, QStringLiteral("first"));
        bar.AddButton({}, 0, {}, 0, {}, ButtonCheck, QStringLiteral("second"));
        bar.resize(bar.sizeHint());
        EXPECT_EQ(uses, 0);
        pane.resize(200, 60);
        pane.grab();
        EXPECT_GT(uses, 0);
        // Drawn on black the dark picture is lightened, on white it stays as made.
        EXPECT_EQ(lightness(bar.ButtonAction(0)) > 128, back == Qt::black);
    }
}

TEST(Toolbar, ConsecutiveGroupButtonsAreExclusiveAndStayDown)
{
    QWidget top;
    Toolbar bar(&top);
    add(bar, "A", ButtonCheckGroup);
    add(bar, "B", ButtonCheckGroup);
    add(bar, "C", ButtonAutoSize);
    add(bar, "D", ButtonCheckGroup);
    QSignalSpy clicks(&bar, &Toolbar::ButtonClick);
    bar.SetButtonPressed(0, true);
    bar.ClickButton(1);
    EXPECT_FALSE(bar.ButtonPressed(0));
    EXPECT_TRUE(bar.ButtonPressed(1));
    bar.ClickButton(1); // clicked again it stays down
    EXPECT_TRUE(bar.ButtonPressed(1));
    bar.ClickButton(3); // another run: B keeps its state
    EXPECT_TRUE(bar.ButtonPressed(1));
    EXPECT_TRUE(bar.ButtonPressed(3));
    EXPECT_EQ(clicks.count(), 3);
    // A plain button that becomes a group button joins the run beside it.
    bar.SetButtonStyle(QStringLiteral("C"), ButtonCheckGroup);
    bar.ClickButton(2);
    EXPECT_FALSE(bar.ButtonPressed(1));
    EXPECT_FALSE(bar.ButtonPressed(3));
    EXPECT_TRUE(bar.ButtonPressed(2));
    bar.SetButtonStyle(QStringLiteral("C"), ButtonAutoSize);
    EXPECT_FALSE(bar.ButtonPressed(2));
}

TEST(Toolbar, CheckButtonToggles)
{
    QWidget top;
    Toolbar bar(&top);
    add(bar, "Mute", ButtonCheck);
    bar.ClickButton(0);
    EXPECT_TRUE(bar.ButtonPressed(0));
    bar.ClickButton(0);
    EXPECT_FALSE(bar.ButtonPressed(0));
}

TEST(Toolbar, WholeDropDownRaisesDropDownPressBelowTheButton)
{
    QWidget top;
    Toolbar bar(&top);
    add(bar, "GetScreenShot", ButtonWholeDropDown);
    top.show();
    QSignalSpy drops(&bar, &Toolbar::DropDownPress);
    QSignalSpy clicks(&bar, &Toolbar::ButtonClick);
    bar.ClickButton(0);
    ASSERT_EQ(drops.count(), 1);
    EXPECT_EQ(clicks.count(), 0);
    QWidget *button = bar.widgetForAction(bar.ButtonAction(0));
    EXPECT_EQ(drops[0][1].toPoint(), button->mapToGlobal(QPoint(0, button->height())));
}

TEST(Toolbar, MenuBarModeShowsTheGroupsAsMenus)
{
    QWidget top;
    Toolbar bar(&top);
    PopupMenu menu;
    const int file =
        menu.AddItem(QStringLiteral("File"), {}, 0, 0, -1, false, true, QStringLiteral("mnuFileTOP"));
    menu.AddItem(QStringLiteral("Exit\tAlt+Q"), {}, 0, file, -1, false, true, QStringLiteral("mnuFile(0)"));
    bar.SetMenu(&menu);
    auto *button = bar.findChild<QToolButton *>(QStringLiteral("mnuFileTOP"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    ASSERT_EQ(button->menu()->actions().size(), 1);
    QSignalSpy clicks(&menu, &PopupMenu::Click);
    button->menu()->actions().first()->trigger();
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 2);
}
