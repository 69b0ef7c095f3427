// The window's controls with their names, the views, and the first state after load.
#include "tests/mainwindow/Controls.h"
#include "tests/mainwindow/MainWindowFixture.h"

#include "platform/component/ClassRegistry.h"
#include "platform/player/VLCPlugin.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"
#include "recordings/DownloadQueue.h"
#include "recordings/DownloadsView.h"
#include "recordings/RecordingsList.h"
#include "recordings/RecordingsView.h"
#include "recordings/TSEITDisplay.h"
#include "terminal/Telnet.h"
#include "tests/support/TestPaths.h"
#include "tv/VistrelDisplay.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMovie>
#include <QScopeGuard>
#include <QSlider>
#include <QTreeWidget>
#include <functional>

using namespace qhs;

namespace mainwindowtest {

// load() builds the window without showing it; findChild searches all descendants by default, so
// parts nested inside picture boxes and bars are found too, and each failure names the missing
// part.
TEST_F(MainWindowTest, EveryControlIsThereByItsName)
{
    frmQuillhavenSuite &form = load();
    for (const char *name : {"pctMainVistrel",
                             "pctTopQuillhaven",
                             "pctBottomVistrel",
                             "pctChannels",
                             "pctEPG",
                             "pctMainRight",
                             "pctTV",
                             "pctVideoManager",
                             "pctTopVideoManager",
                             "pctBottomVideoManager",
                             "pctTopVideoManagerLeft",
                             "pctTopVideoManagerRight",
                             "pctTopVideoManagerRightTop",
                             "pctTopVideoManagerRightBottom",
                             "pctMainRightVideoManager",
                             "pctRightVideoManager",
                             "pctTimerManager",
                             "pctTopTimerManager",
                             "pctBottomTimerManager",
                             "pctMainRightTimerManager",
                             "pctRightTimerManager",
                             "pctCorvath",
                             "pctTopCorvath",
                             "pctBottomCorvath",
                             "pctMainRightCorvath",
                             "pctRightCorvath",
                             "pctTelnet",
                             "pctTopTelnet",
                             "pctBottomTelnet",
                             "pctMainRightTelnet",
                             "pctRightTelnet",
                             "pctScreenShotPlaceHolder",
                             "pctScreenShot",
                             "pctSaveScreenShot",
                             "picTemp",
                             "picObject",
                             "picDestination",
                             "pctLogo",
                             "pctVol",
                             "pctHide"})
        EXPECT_NE(form.findChild<ui::PictureBox *>(QString::fromLatin1(name)), nullptr) << name;
    for (const char *name : {"grdThis", "grdThisEPG", "grdThisEPGSearch", "grdMovies", "grdDownloadQueue"})
        EXPECT_NE(form.findChild<ui::Grid *>(QString::fromLatin1(name)), nullptr) << name;
    for (const char *name :
         {"tbrMenu", "cToolbarHaupt", "cToolbarTimerManager", "cToolbarCorvath", "cToolbarVideoManager",
          "cToolbarTelnet", "cToolbarChannelBar", "cToolbarChannels1", "cToolbarChannels2",
          "cToolbarChannels3", "cToolbarDownloadMovie", "cToolbar1", "cToolbarEPG"})
        EXPECT_NE(form.findChild<ui::Toolbar *>(QString::fromLatin1(name)), nullptr) << name;
    for (const char *name : {"cReBarHaupt", "cReBarChannels", "cReBarDownloadMovie", "cReBar1", "cReBarEPG"})
        EXPECT_NE(form.findChild<ui::ReBar *>(QString::fromLatin1(name)), nullptr) << name;
    for (const char *name :
         {"cboProfiles", "cboMode", "cboBouquetMode", "cboChannels", "cboSubChannels", "cboAudio"})
        EXPECT_NE(form.findChild<QComboBox *>(QString::fromLatin1(name)), nullptr) << name;
    // These are looked up as plain QWidget, so only the name is checked, not the class.
    for (const char *name :
         {"VLCPlugin1", "VLCPlugin2", "VT100Control1", "Spinnow1", "SpinnowLoad1", "SpinnowLoad2",
          "SpinnowScreenShotDownload", "txtEPGSearch", "StatusBar1", "AnimatedLogo", "Slider2", "HScroll1",
          "VScroll1", "picGrip", "RichTextBox1", "Label1"})
        EXPECT_NE(form.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_NE(form.findChild<QTreeWidget *>(QStringLiteral("tvwColumns")), nullptr);
    EXPECT_NE(form.findChild<VistrelDisplay *>(QStringLiteral("VistrelDisplay1")), nullptr);
    EXPECT_NE(form.findChild<TSEITDisplay *>(QStringLiteral("TSEITDisplay1")), nullptr);
}

TEST_F(MainWindowTest, LoadLeavesTheTVViewCurrentAndNothingRunning)
{
    frmQuillhavenSuite &form = load();
    EXPECT_EQ(form.CurrentView, 1);
    EXPECT_TRUE(form.m_bTVMode);
    // None of the clients is created at load; each is tested for being empty, not for a particular
    // value.
    EXPECT_FALSE(form.lcGetTVList);
    EXPECT_FALSE(form.Recordings().List()->IsBusy());
    EXPECT_FALSE(form.lcCorvath);
    EXPECT_FALSE(form.lcKestrine);
    EXPECT_EQ(form.Downloads().Queue().lcTarnwell(), nullptr);
    ASSERT_TRUE(form.myTelnet);
    EXPECT_EQ(form.myTelnet->Terminal, QStringLiteral("VT100"));
    // The timer's object name goes into the failure message, so an active timer is named only if
    // it has one.
    for (QTimer *timer : {&form.Timer1, &form.TimerEPGInfo, &form.TimerUnload, &form.TimerUpdateTVListData})
        EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
    EXPECT_EQ(form.cboMode->currentText(), QStringLiteral("TV"));
    EXPECT_EQ(form.cboBouquetMode->currentText(), QStringLiteral("Bouquet"));
    EXPECT_EQ(form.Slider2->value(), UserSettings.Vol1);
    EXPECT_EQ(form.StatusText(), QStringLiteral("Fertig."));
    EXPECT_EQ(form.TSEITDisplay1->lblName->text(), QStringLiteral("n/a"));
    for (QLabel *badge : {form.TSEITDisplay1->Format_On, form.TSEITDisplay1->Format_Off,
                          form.TSEITDisplay1->Dolby_On, form.TSEITDisplay1->Dolby_Off})
        EXPECT_TRUE(badge->isHidden());
    // The screenshot holder measures 720 x 576 pixels in twips.
    EXPECT_EQ(form.PlaceholderWidth, 10800);
    // At 15 twips per pixel: 720 × 15 = 10800 and 576 × 15 = 8640.
    EXPECT_EQ(form.PlaceholderHeight, 8640);
}

// After load the EPG pane shows the channel EPG, where the search box takes no typing: it is
// disabled and drawn so, until the search button is pressed.
TEST_F(MainWindowTest, TheEPGSearchBoxStartsDisabledAndLooksIt)
{
    frmQuillhavenSuite &form = load();
    // Precondition: with the search button pressed the box would be meant to take typing, and the
    // test would prove nothing.
    ASSERT_FALSE(form.cToolbarEPG->ButtonPressed(QStringLiteral("SearchEPGList")));
    QLineEdit *box = form.txtEPGSearch;
    EXPECT_FALSE(box->isEnabled());
    // The disabled and active text colours must differ, so the box is drawn greyed as well as
    // being disabled.
    EXPECT_NE(box->palette().color(QPalette::Disabled, QPalette::Text),
              box->palette().color(QPalette::Active, QPalette::Text));
}

// The logo, found beside the program as the program finds it, animates only while the window can be
// seen: its frames wake the program many times a second.
TEST_F(MainWindowTest, TheLogoAnimatesOnlyWhileTheWindowCanBeSeen)
{
    // The program folder points at the build's bin folder so the logo file is found; the guard
    // resets it when the test ends, whichever way it ends.
    component::setProgramFolder(testsupport::binDir());
    const auto restore = qScopeGuard([] { component::setProgramFolder(QString()); });
    frmQuillhavenSuite &form = load();
    QMovie *logo = form.AnimatedLogo->movie();
    ASSERT_TRUE(logo && logo->isValid());
    // Waits for the movie to reach `state`; false if it never does within waitFor's limit.
    const auto settles = [logo](QMovie::MovieState state) {
        return testsupport::waitFor([&] { return logo->state() == state; });
    };
    EXPECT_TRUE(settles(QMovie::Paused)) << "animates before the window is shown";
    open();
    EXPECT_TRUE(settles(QMovie::Running));
    form.showMinimized();
    EXPECT_TRUE(settles(QMovie::Paused)) << "animates while minimised";
    form.showNormal();
    EXPECT_TRUE(settles(QMovie::Running));
    // At least two frames, or the frame-number check while hidden could not tell a paused movie
    // from a still one.
    EXPECT_GE(logo->frameCount(), 2);
    form.hide();
    EXPECT_TRUE(settles(QMovie::Paused)) << "animates while hidden";
    const int pausedAt = logo->currentFrameNumber();
    testsupport::settle(300);
    // An unchanged frame number after 300 ms shows the movie really stopped, not just that it
    // reports Paused.
    EXPECT_EQ(logo->currentFrameNumber(), pausedAt);
    form.show();
    EXPECT_TRUE(settles(QMovie::Running));
}

// The logo shows whole in the main bar, right of the menu, at the least size the window allows and
// at the sizes of small and large screens.
TEST_F(MainWindowTest, TheLogoShowsWholeBesideTheMenuAtEverySize)
{
    component::setProgramFolder(testsupport::binDir());
    const auto restore = qScopeGuard([] { component::setProgramFolder(QString()); });
    frmQuillhavenSuite &form = open();
    QLabel *logo = form.AnimatedLogo;
    ASSERT_TRUE(logo->movie() && logo->movie()->isValid());
    // The label is exactly the frame's size, so the logo is neither scaled nor cut.
    EXPECT_EQ(logo->size(), logo->movie()->currentPixmap().size());
    for (const QSize &size : {QSize(640, 480), QSize(1000, 700), QSize(1024, 700), QSize(1600, 1000)}) {
        SCOPED_TRACE(rectText(QRect(QPoint(), size)).toStdString());
        form.resize(size);
        // Recomputed on each call, since a resize moves the logo in the form's coordinates.
        const auto place = [&] { return QRect(logo->mapTo(&form, QPoint()), logo->size()); };
        // A visible region equal to the whole rectangle means nothing covers or clips the logo;
        // waitFor gives the layout time to settle after the resize.
        EXPECT_TRUE(testsupport::waitFor([&] { return logo->visibleRegion() == QRegion(logo->rect()); }))
            << "seen of the logo: " << rectText(logo->visibleRegion().boundingRect()).toStdString() << " at "
            << rectText(place()).toStdString();
        const QRect menu(form.tbrMenu->mapTo(&form, QPoint()), form.tbrMenu->size());
        // Strictly right of the menu: the logo's left edge lies past the menu's last column.
        EXPECT_GT(place().left(), menu.right());
        EXPECT_TRUE(form.rect().contains(place())) << rectText(place()).toStdString();
    }
}

// Counts the timer events each object gets.
class TimerWakes : public QObject
{
public:
    // An event filter on the application object sees the events of every object in the program;
    // the destructor removes it, so counting lasts as long as the object does.
    TimerWakes() { QCoreApplication::instance()->installEventFilter(this); }
    ~TimerWakes() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            // Timers are usually children of their owner, so each key names the owner's class and
            // name and the timer's name; an object with no parent is keyed by itself.
            const QObject *owner = watched->parent() ? watched->parent() : watched;
            ++counts[QStringLiteral("%1 %2/%3")
                         .arg(QString::fromLatin1(owner->metaObject()->className()), owner->objectName(),
                              watched->objectName())];
        }
        // Returning false only counts: every timer event is still delivered.
        return false;
    }
    QMap<QString, int> counts;
};

// The logo moves while it is in sight, in every view and beside the TV pane at full size; whatever
// takes it out of sight rests it, and then no timer wakes the program more than once a second.
TEST_F(MainWindowTest, WithTheLogoOutOfSightNoTimerWakesTheProgramMoreThanOnceASecond)
{
    component::setProgramFolder(testsupport::binDir());
    const auto restore = qScopeGuard([] { component::setProgramFolder(QString()); });
    frmQuillhavenSuite &form = open();
    QMovie *logo = form.AnimatedLogo->movie();
    ASSERT_TRUE(logo && logo->isValid());
    const auto settles = [logo](QMovie::MovieState state) {
        return testsupport::waitFor([&] { return logo->state() == state; });
    };
    const int max = form.cToolbar1->ButtonIndex(QStringLiteral("Max"));
    // Views 2, 5 and then 1, ending in the TV view; the second Max click each time puts the TV
    // pane back before the next view.
    for (const qint32 view : {2, 5, 1}) {
        showView(view);
        EXPECT_TRUE(settles(QMovie::Running)) << "view " << view;
        form.cToolbar1->ClickButton(max);
        EXPECT_TRUE(settles(QMovie::Running)) << "view " << view << ", TV pane at full size";
        form.cToolbar1->ClickButton(max);
    }
    ui::ReBar &bar = *form.cReBarHaupt;
    // The logo's own band in the main rebar, hidden and shown again by the second case.
    const int band = bar.BandIndexForKey(QStringLiteral("Logo"));
    struct Case
    {
        const char *name;
        std::function<void()> takeAway;
        std::function<void()> bringBack;
    };
    for (const Case &c :
         {Case{"the window minimised", [&] { form.showMinimized(); }, [&] { form.showNormal(); }},
          Case{"the logo's band hidden", [&] { bar.SetBandVisible(band, false); },
               [&] { bar.SetBandVisible(band, true); }}}) {
        SCOPED_TRACE(c.name);
        c.takeAway();
        EXPECT_TRUE(settles(QMovie::Paused));
        // The second before counting lets whatever the change started die down, so only the
        // resting program is measured.
        testsupport::settle(1000);
        TimerWakes wakes;
        testsupport::settle(3000);
        for (auto wake = wakes.counts.cbegin(); wake != wakes.counts.cend(); ++wake)
            EXPECT_LE(wake.value(), 3) << wake.key().toStdString();
        c.bringBack();
        // Each case brings the logo back running, so the next case starts from a moving logo.
        EXPECT_TRUE(settles(QMovie::Running));
    }
}

} // namespace mainwindowtest
