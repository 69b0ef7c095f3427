// The options and about commands: the topmost state while their dialogs are open, and what the
// window follows after the options dialog (telnet button and terminal, profile combo).
#include "tests/mainwindow/MainWindowFixture.h"

#include "core/dialogs/WebSiteLogo.h"
#include "core/helpers/ScreenPointer.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Toolbar.h"
#include "recordings/TSEITDisplay.h"
#include "terminal/Telnet.h"
#include "terminal/VT100Control.h"
#include "tests/support/SimulatedReceiver.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QUrl>

using namespace qhs;

namespace mainwindowtest {

namespace {

// Scans screen rows 1 to 25 of the terminal and returns true as soon as any row's text contains
// `text`, so "mark" counts wherever the cursor left it.
bool screenShows(const VT100Control &terminal, const std::string &text)
{
    for (int row = 1; row <= 25; ++row)
        if (terminal.Screen().RowText(row).find(text) != std::string::npos)
            return true;
    return false;
}

// Reads only the stays-on-top flag the form carries, not where the window really lies among
// others.
bool onTop(const QWidget &window)
{
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Receives the addresses the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every address the handler received, in order; the logo test expects exactly one.
    QList<QUrl> opened;
public slots:
    // Must stay a slot taking a const QUrl&, since QDesktopServices::setUrlHandler calls it by the
    // name "open".
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// Covers all four pairs of AOT setting and command, each on a newly opened form. The answerer's
// callback runs while the modal dialog is open: it records whether the form still has the topmost
// flag, then closes the dialog so Options or ShowAbout returns. Afterwards the flag and the
// toolbar's AOT button must both match the setting again. m_window.reset() drops the form so the
// next pass opens its own.
TEST_F(MainWindowTest, AboutAndOptionsLeaveTheTopmostBandOnlyWhileOpen)
{
    for (const bool aot : {true, false}) {
        for (const char *command : {"Options", "ShowAbout"}) {
            SCOPED_TRACE(testing::Message() << command << (aot ? " with AOT" : " without AOT"));
            UserSettings.AOT = aot ? 1 : 0;
            // Set before each open, so every pass starts like the first activation with the AOT
            // value just chosen.
            FirstActivatePending = true;
            frmQuillhavenSuite &form = open();
            ASSERT_EQ(onTop(form), aot);
            coretest::ModalAnswerer answerer;
            // Starts true, so if no dialog ever appears, the EXPECT_FALSE below fails instead of
            // passing.
            bool topmostWhileOpen = true;
            QString dialogName;
            answerer.then([&](QWidget *dialog) {
                topmostWhileOpen = onTop(form);
                dialogName = dialog->objectName();
                dialog->close();
            });
            if (qstrcmp(command, "Options") == 0)
                form.Options();
            else
                form.ShowAbout();
            EXPECT_EQ(dialogName, qstrcmp(command, "Options") == 0 ? "frmOptions" : "frmAbout");
            EXPECT_FALSE(topmostWhileOpen);
            EXPECT_EQ(onTop(form), aot);
            EXPECT_EQ(form.cToolbar1->ButtonPressed(QStringLiteral("AOT")), aot);
            m_window.reset();
        }
    }
}

TEST_F(MainWindowTest, TheLanguageCommandShowsTheChooserWithoutOwner)
{
    frmQuillhavenSuite &form = open();
    coretest::ModalAnswerer answerer;
    QWidget *owner = &form;
    // owner starts as the form, so a chooser that never opened fails the null check as well as one
    // that has a parent.
    answerer.then([&](QWidget *dialog) {
        owner = dialog->parentWidget();
        dialog->close();
    });
    // The chooser is reached through the Extras menu entry keyed "mnuExtras(3)", as a user would
    // open it.
    form.m_cMenu_Click(form.m_cMenu->IndexForKey(QStringLiteral("mnuExtras(3)")));
    EXPECT_EQ(answerer.seen, QStringList{QStringLiteral("frmLanguages")});
    EXPECT_EQ(owner, nullptr);
}

TEST_F(MainWindowTest, AfterTheOptionsTheTelnetButtonAndTerminalFollowTheChoice)
{
    testsupport::SimulatedReceiver::Options withTelnet;
    withTelnet.telnet = true;
    testsupport::SimulatedReceiver receiver(withTelnet);
    // Each case starts from the own-terminal setting (ExternalTelnet 2, no auto login) with a
    // connected terminal that shows "mark" and its cursor. The dialog's callback then switches to
    // the case's choice. For example, "outside client, telnet view shown" (3, view 5) expects an
    // auto-size button that is not pressed, a closed connection and an erased screen, while the
    // view stays 5.
    struct Case
    {
        const char *name;
        qint32 externalTelnet; // chosen in the dialog
        qint16 autoLogin;
        qint32 view;
        // The style the Telnet button must have afterwards; only the first row keeps
        // ButtonCheckGroup.
        int style;
        bool connected; // the terminal's connection afterwards
        bool erased;    // the terminal cleared, its cursor hidden
    };
    const Case cases[] = {
        {"own terminal in the window", 2, 0, 5, ui::ButtonCheckGroup, true, false},
        {"own terminal in a window of its own", 2, 1, 5, ui::ButtonAutoSize, false, true},
        {"outside client, telnet view shown", 3, 0, 5, ui::ButtonAutoSize, false, true},
        {"outside client, another view", 1, 1, 2, ui::ButtonAutoSize, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UserSettings.ExternalTelnet = 2;
        UserSettings.TelnetAutoLogin = 0;
        UserSettings.TelnetExternalPath = QStringLiteral("/bin/true"); // starts nothing visible
        FirstActivatePending = true;
        frmQuillhavenSuite &form = open();
        showView(c.view);
        // Pressed only when the telnet view (5) is the one shown, matching the state the window
        // keeps.
        form.cToolbarHaupt->SetButtonPressed(QStringLiteral("Telnet"), c.view == 5);
        // Connects only when the form is not already connected, so no second Connect is made on an
        // open connection.
        if (!form.myTelnet->IsConnected()) {
            ASSERT_TRUE(form.myTelnet->Connect(receiver.host(), receiver.telnetPort()));
        }
        // QByteArray("mark") holds four bytes, without the terminating null, so exactly m, a, r, k
        // reach the terminal.
        for (const char ch : QByteArray("mark"))
            form.VT100Control1->WriteChar(uchar(ch));
        form.VT100Control1->SetCursor(true);

        coretest::ModalAnswerer answerer;
        answerer.then([&](QWidget *dialog) {
            UserSettings.ExternalTelnet = c.externalTelnet;
            UserSettings.TelnetAutoLogin = c.autoLogin;
            dialog->close();
        });
        form.Options();
        const int telnet = form.cToolbarHaupt->ButtonIndex(QStringLiteral("Telnet"));
        EXPECT_EQ(form.cToolbarHaupt->ButtonStyle(telnet), c.style);
        if (c.style == ui::ButtonAutoSize) {
            EXPECT_FALSE(form.cToolbarHaupt->ButtonPressed(telnet));
        }
        EXPECT_EQ(form.myTelnet->IsConnected(), c.connected);
        EXPECT_EQ(screenShows(*form.VT100Control1, "mark"), !c.erased);
        EXPECT_EQ(form.VT100Control1->Cursor(), !c.erased);
        EXPECT_EQ(form.CurrentView, c.view);
        m_window.reset();
    }
}

TEST_F(MainWindowTest, AfterTheOptionsTheProfileComboIsRefilledAndTheActiveProfileSwitchedTo)
{
    testsupport::SimulatedReceiver receiver;
    // Every profile points at the same simulated receiver, with telnet port "23" and its HTTP
    // port, so switching profiles reaches the same host.
    auto add = [&](const char *name) {
        ProfileList->Add(QString::fromLatin1(name), receiver.host(), receiver.user(), receiver.password(),
                         QStringLiteral("23"), QString::number(receiver.httpPort()));
    };
    add("Living room");
    // Items are counted from 1: "Living room" is item 1 and the one added in the dialog becomes
    // item 2.
    CurrentProfile = ProfileList->Item(1);
    frmQuillhavenSuite &form = open();
    // The row and the filled information pane stand for a loaded recording, which the profile
    // switch must clear.
    form.grdMovies->AddRow();
    // The information pane shows the recording of that row.
    form.TSEITDisplay1->SetName(QStringLiteral("Tatort"));
    form.TSEITDisplay1->SetCurrentName(QStringLiteral("Kriminalfilm"));
    form.TSEITDisplay1->SetNowDescription(QStringLiteral("Ein Fall"));
    coretest::ModalAnswerer answerer;
    // A profile made in the options becomes the active one.
    answerer.then([&](QWidget *dialog) {
        add("Bedroom");
        dialog->close();
    });
    form.Options();
    ASSERT_EQ(form.cboProfiles->count(), 2);
    EXPECT_EQ(form.cboProfiles->currentText(), QStringLiteral("Bedroom"));
    EXPECT_EQ(CurrentProfile, ProfileList->Item(2));
    EXPECT_EQ(form.grdMovies->Rows(), 0); // the switch ran
    // The emptied list and its information pane agree.
    for (const QLabel *label : {form.TSEITDisplay1->lblName, form.TSEITDisplay1->lblCurrentName,
                                form.TSEITDisplay1->lblNowDescription})
        EXPECT_EQ(label->text(), QString()) << label->objectName().toStdString();
    // The switch leaves the arrow-hourglass pointer; resetting it to Default keeps later tests
    // from starting with it.
    EXPECT_EQ(CurrentScreenPointer(), ScreenPointer::ArrowHourglass);
    SetScreenPointer(ScreenPointer::Default);
}

TEST_F(MainWindowTest, TheLogoShowsTheHandAndOpensTheAboutBoxsAddress)
{
    UrlCatcher catcher;
    // Sends https requests to the catcher, so the click on the logo opens no browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    frmQuillhavenSuite &form = open();
    QLabel *logo = form.AnimatedLogo;
    EXPECT_EQ(logo->cursor().shape(), Qt::PointingHandCursor);
    const QPointF inside(logo->width() / 2.0, logo->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, inside, logo->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, logo->mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // Press and release are delivered directly at the logo's centre, the way a click reaches it.
    QCoreApplication::sendEvent(logo, &press);
    QCoreApplication::sendEvent(logo, &release);
    // Unset before the catcher goes out of scope at the end of the test, so no later request
    // reaches a destroyed object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(QString::fromLatin1(WebSiteAddress))});
}

// The refresh settings chosen in the options take effect when the dialog closes.
TEST_F(MainWindowTest, AfterTheOptionsTheAutoRefreshFollowsTheChoice)
{
    frmQuillhavenSuite &form = open();
    // The sequence 1, 0, 1 checks that the refresh timer starts, stops and starts again with the
    // choice made in each pass.
    for (const qint16 on : {1, 0, 1}) {
        SCOPED_TRACE(on);
        coretest::ModalAnswerer answerer;
        answerer.then([&](QWidget *dialog) {
            UserSettings.AutoRefresh = on;
            UserSettings.AutoRefreshTime = 1;
            dialog->close();
        });
        form.Options();
        EXPECT_EQ(form.TimerUpdateTVListData.isActive(), on == 1);
    }
    // Stops the timer that the last pass left running.
    form.TimerUpdateTVListData.stop();
}

} // namespace mainwindowtest

#include "OptionsTest.moc"
