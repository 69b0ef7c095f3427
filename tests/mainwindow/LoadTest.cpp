// Loading and the first activation: the splash texts in their order, the settings the load applies,
// the rectangle kept over several runs, and no request to the receiver before Initialisieren.
#include "tests/mainwindow/MainWindowFixture.h"

#include "core/dialogs/frmSplash.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/cSplitter.h"
#include "platform/ui/Toolbar.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StoredAsTheProgram.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

using namespace qhs;

namespace mainwindowtest {

namespace {

// The same rectangle comes back on every call, so tests can compare against it: 720 by 500, set 30
// right and 40 down from the primary screen's corner. On a screen at (0,0) it is (30,40,720,500).
QRect onScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return {screen.left() + 30, screen.top() + 40, 720, 500};
}

void storeRect(const QRect &rect)
{
    // FromRect keeps the four edges, not a size, so right is left plus width. The rectangle
    // (30,40,720,500) is stored as 30, 40, 750, 540.
    UserSettings.FromRect = {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QRect storedRect()
{
    const auto &r = UserSettings.FromRect;
    // Reverses storeRect: the size is taken back from the edge differences, so 30, 40, 750, 540
    // gives (30,40) at 720 by 500 again.
    return {QPoint(r.Left, r.Top), QSize(r.Right - r.Left, r.Bottom - r.Top)};
}

// user.dat as the next start reads it.
void reloadSettings()
{
    // The settings start from a default-constructed cUserSettings, so a value the load does not
    // set keeps its default instead of whatever the test left behind.
    UserSettings = cUserSettings();
    mdSettings::Properties_Load();
}

} // namespace

TEST_F(MainWindowTest, SplashCountsThroughTheLoadInItsOrder)
{
    frmSplash splash;
    QStringList shown;
    QObject::connect(&splash, &frmSplash::CaptionShown, [&](const QString &text) { shown << text; });
    // The global points at a local splash only while the load runs and is cleared before the
    // splash is destroyed, so nothing is left pointing at it.
    SplashWindow = &splash;
    load();
    SplashWindow = nullptr;
    QStringList expected;
    // The whole list is compared, so both the order and the count of captions matter; 2002 is
    // expected twice.
    for (const qint16 number :
         {404, 2002, 106, 405, 2002, 406, 407, 408, 409, 410, 411, 412, 413, 414, 420, 421, 426, 427,
          439, 440,  441, 442, 443,  444, 451, 452, 453, 454, 455, 456, 460, 461, 462, 463, 464, 465})
        expected << mdLanguage::LoadLanguageString(number);
    EXPECT_EQ(shown, expected);
}

TEST_F(MainWindowTest, TheLoadAppliesStateRectangleAndTopmostFromTheSettings)
{
    struct Case
    {
        const char *name;
        bool userDat; // false: the values of a first start without user.dat
        qint16 windowState;
        bool rectOnScreen;
        qint16 aot;
        Qt::WindowStates state;
        bool placed; // the stored rectangle is the window's
    };
    // Each off-screen case expects placed false, so a rectangle that cannot be seen is not applied
    // to the window.
    const Case cases[] = {
        {"no user.dat", false, 0, false, 0, Qt::WindowNoState, false},
        {"normal, rectangle on the screen", true, 0, true, 0, Qt::WindowNoState, true},
        {"normal, rectangle off the screen", true, 0, false, 0, Qt::WindowNoState, false},
        {"maximised, the rectangle its normal one", true, 2, true, 0, Qt::WindowMaximized, true},
        {"maximised, rectangle off the screen", true, 2, false, 0, Qt::WindowMaximized, false},
        {"maximised and on top", true, 2, true, 1, Qt::WindowMaximized, true},
        {"always on top", true, 0, true, 1, Qt::WindowNoState, true},
    };
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UserSettings = cUserSettings();
        if (c.userDat) {
            UserSettings.WindowState = c.windowState;
            UserSettings.AOT = c.aot;
            // Moving the rectangle by twenty screen widths puts it far past the screen: on a
            // 1920-wide screen, left goes from 30 to 38430.
            storeRect(c.rectOnScreen ? onScreen() : onScreen().translated(screen.width() * 20, 0));
        } else {
            QFile::remove(mdSettings::FilePath());
            mdSettings::Properties_Load();
            // This confirms the load took the first-start path before the window is built, so the
            // case really tests a start without user.dat.
            ASSERT_EQ(UserSettings.FromRect.Left, -9);
        }
        frmQuillhavenSuite &form = load();
        EXPECT_EQ(form.windowState(), c.state);
        EXPECT_EQ(form.geometry() == onScreen(), c.placed);
        // An AOT of 1 must do two things: set the stay-on-top flag and leave the toolbar's AOT
        // button pressed.
        EXPECT_EQ(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.aot == 1);
        EXPECT_EQ(form.cToolbar1->ButtonPressed(QStringLiteral("AOT")), c.aot == 1);
        // Destroying the window here makes each case load a new one from its own settings.
        m_window.reset();
    }
}

TEST_F(MainWindowTest, ThreeStartsAndClosesKeepTheRectangle)
{
    storeRect(onScreen());
    // The rectangle is put into the settings before this call, so what the first run reloads
    // includes it.
    testsupport::storeAsTheClose(0);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        reloadSettings();
        // The first activation clears this flag, so each run sets it again to get a real first
        // activation.
        FirstActivatePending = true;
        frmQuillhavenSuite &form = load();
        form.show();
        form.Form_Activate();
        // The frame geometry is compared, not the client geometry, because the stored rectangle is
        // the outer one.
        EXPECT_EQ(form.frameGeometry(), onScreen());
        form.close();
        m_window.reset();
        // This reads back what the close saved. Over three cycles the rectangle must not drift and
        // the state must stay normal.
        reloadSettings();
        EXPECT_EQ(storedRect(), onScreen());
        EXPECT_EQ(UserSettings.WindowState, 0);
    }
}

TEST_F(MainWindowTest, LoadAndActivationsAskNothingOfTheReceiverAndTheSecondActivationDoesNothing)
{
    testsupport::SimulatedReceiver receiver;
    for (const char *name : {"Living room", "Bedroom"})
        ProfileList->Add(QString::fromLatin1(name), receiver.host(), receiver.user(), receiver.password(),
                         QStringLiteral("23"), QString::number(receiver.httpPort()));
    // Item 2 is the second profile, which the combo box shows at index 1.
    ProfileList->setActive(2);
    CurrentProfile = ProfileList->Item(2);
    // The first activation is expected to apply this value to the main splitter.
    UserSettings.SplitterMain = 300;

    frmQuillhavenSuite &form = open(1200, 900);
    EXPECT_FALSE(FirstActivatePending);
    EXPECT_EQ(form.cboProfiles->count(), 2);
    EXPECT_EQ(form.cboProfiles->currentIndex(), 1);
    EXPECT_EQ(form.m_cSplitMainVistrel->Position(), 300);

    // Activated again (after another program had the focus): nothing is refilled or moved.
    ProfileList->Add(QStringLiteral("Kitchen"), receiver.host(), receiver.user(), receiver.password(),
                     QStringLiteral("23"), QString::number(receiver.httpPort()));
    // The third profile and the moved splitter come after the first activation. The second
    // activation must neither refill the combo box nor put the splitter back to 300.
    form.m_cSplitMainVistrel->SetPosition(250);
    form.Form_Activate();
    // The activation event is sent as well as the direct call, so both ways of being activated are
    // covered.
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(&form, &activation);
    EXPECT_EQ(form.cboProfiles->count(), 2);
    EXPECT_EQ(form.m_cSplitMainVistrel->Position(), 250);

    // Waiting lets any queued request reach the receiver; if one did, the failure message lists
    // the HTTP targets it hit.
    testsupport::settle(300);
    EXPECT_TRUE(receiver.requests().isEmpty()) << receiver.httpTargets().join(' ').toStdString();
}

} // namespace mainwindowtest
