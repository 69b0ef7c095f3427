// Closing the main window: waiting for the recordings list, a running download kept or cancelled,
// and the window state, rectangle and TV toolbar toggles that reach user.dat.
#include "tests/mainwindow/MainWindowFixture.h"

#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/ClosingSaves.h"
#include "platform/component/ComponentObject.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"
#include "recordings/DownloadQueue.h"
#include "recordings/DownloadsView.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

using namespace qhs;

namespace mainwindowtest {

namespace {

// The download server's object, in process: remembers the calls it gets.
class DownloadServer : public component::ServerObject
{
public:
    // Keeps a reference to the fixture's list rather than a copy, so every call a queue's server
    // gets lands in `calls`; the fixture must outlive each server it hands out.
    explicit DownloadServer(QStringList &calls) : m_calls(calls) {}
    // Only the method name is kept; arguments are dropped and every call answers with an empty
    // QVariant.
    QVariant call(const QString &method, const QVariantList &) override
    {
        m_calls << method;
        return {};
    }

private:
    QStringList &m_calls;
};

// Closing tests on top of the main-window fixture; `answerer` takes the modal questions a close
// asks, in the order handlers are queued with `then`.
class ClosingTest : public MainWindowTest
{
protected:
    void TearDown() override
    {
        MainWindowTest::TearDown();
        // The busy-list test sees the hourglass while the close waits, so the default pointer is
        // put back after the base teardown to keep it from carrying into the next test.
        SetScreenPointer(ScreenPointer::Default);
    }
    // Whether the close wrote `file`, once the window's files have reached the disk.
    bool wrote(const char *file) const
    {
        // Finish runs only while the fixture still owns a window; after `m_window.reset()` the
        // check just reads the disk.
        if (m_window)
            ClosingSaves::Finish(m_window.get());
        return QFile::exists(dataFolder() + QLatin1Char('/') + file);
    }
    bool wroteAnything() const
    {
        // Each name goes through `wrote`, so Finish may run once per file; the loop stops at the
        // first file found.
        for (const char *file : {"user.dat", "profiles.dat", "language.dat", "Channelbar.xml", "VLCBar.xml"})
            if (wrote(file))
                return true;
        return false;
    }
    // A download started the way the program starts one: a queued row and the queue's Start.
    void startDownload(frmQuillhavenSuite &form)
    {
        recordings::DownloadQueue &queue = form.Downloads().Queue();
        // The queue's server factory is replaced so the download talks to an in-process
        // DownloadServer that logs into `calls`, not to a separate program.
        queue.CreateServer = [this] {
            return std::make_unique<recordings::TarnwellClient>(
                component::ComponentObject::createInProcess(std::make_unique<DownloadServer>(calls)));
        };
        // ASSERT inside a void helper only returns from the helper, so a failed setup lets the
        // test body go on, and its own checks then fail.
        ASSERT_TRUE(queue.AddDownloadQueue(QStringLiteral("x.ts"), QString(),
                                           QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/x.ts"),
                                           QDir::tempPath() + QStringLiteral("/x.ts"), 1, 1));
        // Pressing the toolbar's StartDownload is what has the queue create its server, so
        // `running(form)` is non-null afterwards.
        queue.cToolbarDownloadMovie_ButtonClick(QStringLiteral("StartDownload"));
        ASSERT_NE(running(form), nullptr);
        // Calls made while starting are dropped, so the tests see only what the close sends, e.g.
        // exactly one CancelFTP.
        calls.clear();
    }
    static recordings::TarnwellClient *running(frmQuillhavenSuite &form)
    {
        return form.Downloads().Queue().lcTarnwell();
    }
    // user.dat as the next start reads it, once the window's files have reached the disk.
    void reloadSettings()
    {
        if (m_window)
            ClosingSaves::Finish(m_window.get());
        // Settings are reset to a default cUserSettings first, so values left in memory can't pass
        // for values read back from user.dat.
        UserSettings = cUserSettings();
        mdSettings::Properties_Load();
    }
    static QRect onScreen()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // A normal rectangle inside the primary screen: 50 right and 60 down from its corner, 900
        // by 600.
        return {screen.left() + 50, screen.top() + 60, 900, 600};
    }

    QStringList calls;
    coretest::ModalAnswerer answerer;
};

} // namespace

TEST_F(ClosingTest, WhileTheRecordingsListIsBusyTheWindowWaitsWithTheHourglass)
{
    frmQuillhavenSuite &form = open();
    // Setting the busy flag by hand makes the close wait as if the recordings list were still
    // being fetched.
    form.m_bFileDateBusy = true;
    form.close();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.TimerUnload.isActive());
    EXPECT_EQ(CurrentScreenPointer(), ScreenPointer::Hourglass);
    testsupport::settle(100); // many ticks: still waiting
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(wroteAnything());

    // Clearing the flag lets the waiting close go on; the unload timer stops and the files are
    // written.
    form.m_bFileDateBusy = false;
    EXPECT_TRUE(testsupport::waitFor([&] { return !form.isVisible(); }));
    EXPECT_FALSE(form.TimerUnload.isActive());
    EXPECT_TRUE(wrote("user.dat"));
    EXPECT_TRUE(wrote("profiles.dat"));
    EXPECT_TRUE(wrote("Channelbar.xml"));
}

TEST_F(ClosingTest, KeepingARunningDownloadWritesNothingButTheOtherWindowsAreClosed)
{
    frmQuillhavenSuite &form = open();
    startDownload(form);
    // A second top-level widget shows that answering No still closes the other windows.
    QWidget other;
    other.show();
    QString question;
    answerer.then([&](QWidget *dialog) {
        // The question's text is read from Qt's own message-box label, then compared with language
        // string 466.
        question = dialog->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
        static_cast<QMessageBox *>(dialog)->button(QMessageBox::No)->click();
    });
    form.close();
    EXPECT_EQ(question, mdLanguage::LoadLanguageString(466));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_NE(running(form), nullptr);
    // No call at all reached the server: keeping the download neither cancels nor touches it.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(wroteAnything());
}

TEST_F(ClosingTest, LettingTheDownloadGoCancelsItAndCloses)
{
    frmQuillhavenSuite &form = open();
    startDownload(form);
    answerer.then(
        [](QWidget *dialog) { static_cast<QMessageBox *>(dialog)->button(QMessageBox::Yes)->click(); });
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(calls, QStringList{QStringLiteral("CancelFTP")});
    EXPECT_EQ(running(form), nullptr);
    EXPECT_TRUE(wrote("user.dat"));
}

TEST_F(ClosingTest, AnUpdateWaitingCancelsTheDownloadWithoutAQuestion)
{
    frmQuillhavenSuite &form = open();
    startDownload(form);
    // With an update waiting, the close cancels at once; `answerer.seen` staying empty proves no
    // question was shown.
    form.UnloadForUpdate = true;
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(answerer.seen.isEmpty());
    EXPECT_EQ(calls, QStringList{QStringLiteral("CancelFTP")});
    EXPECT_TRUE(wrote("user.dat"));
}

TEST_F(ClosingTest, TheWindowStateAndTheLastNormalRectangleAreStored)
{
    struct Case
    {
        const char *name;
        Qt::WindowState state;
        // The WindowState value expected in user.dat: 0 for normal and for minimised, 2 for
        // maximised.
        qint16 stored;
    };
    const Case cases[] = {
        {"normal", Qt::WindowNoState, 0},
        {"minimised is stored as normal", Qt::WindowMinimized, 0},
        {"maximised", Qt::WindowMaximized, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Settings and FirstActivatePending are reset for each case, so one case's window leaves
        // nothing to the next.
        UserSettings = cUserSettings();
        FirstActivatePending = true;
        frmQuillhavenSuite &form = open();
        form.setGeometry(onScreen());
        // Events are processed so the geometry has been applied before the frame rectangle is
        // read.
        QCoreApplication::processEvents();
        // Taken before the state change: in all three cases the stored rectangle must be this
        // normal frame, even when the window closes maximised or minimised.
        const QRect lastNormal = form.frameGeometry();
        form.setWindowState(c.state);
        QCoreApplication::processEvents();
        form.close();
        // The window is dropped before reloading, so reloadSettings calls no Finish, and the next
        // case opens a new window.
        m_window.reset();
        reloadSettings();
        EXPECT_EQ(UserSettings.WindowState, c.stored);
        EXPECT_EQ(UserSettings.FromRect.Left, lastNormal.left());
        EXPECT_EQ(UserSettings.FromRect.Top, lastNormal.top());
        // Right and Bottom are stored as left plus width and top plus height: a frame at left 50
        // and 900 wide gives Right 950, not QRect::right's 949.
        EXPECT_EQ(UserSettings.FromRect.Right, lastNormal.left() + lastNormal.width());
        EXPECT_EQ(UserSettings.FromRect.Bottom, lastNormal.top() + lastNormal.height());
    }
}

TEST_F(ClosingTest, TheTVToolbarTogglesAreStored)
{
    frmQuillhavenSuite &form = open();
    // One click leaves Max pressed; the close stores it as WindowMax 1, while AOT, left alone,
    // stays 0.
    form.cToolbar1->ClickButton(form.cToolbar1->ButtonIndex(QStringLiteral("Max")));
    ASSERT_TRUE(form.cToolbar1->ButtonPressed(QStringLiteral("Max")));
    form.close();
    reloadSettings();
    EXPECT_EQ(UserSettings.WindowMax, 1);
    EXPECT_EQ(UserSettings.AOT, 0);
}

TEST_F(ClosingTest, TheMenusExitClosesWithinAFewTicks)
{
    frmQuillhavenSuite &form = open();
    // The menu item keyed mnuFile(0) does not close at once: the window is still visible right
    // after the click and goes within waitFor's time.
    form.m_cMenu_Click(form.m_cMenu->IndexForKey(QStringLiteral("mnuFile(0)")));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(testsupport::waitFor([&] { return !form.isVisible(); }));
    EXPECT_TRUE(wrote("user.dat"));
}

// The close makes its files on the window's thread and a worker writes them: the window is gone
// before anything is written or reported, each file is then written whole, and a file that can't
// be written is still reported, naming it.
TEST_F(ClosingTest, TheFilesAreWrittenWholeAfterTheWindowIsGoneAndAFailureIsReported)
{
    frmQuillhavenSuite &form = open();
    const QString blocked = dataFolder() + QStringLiteral("/profiles.dat");
    // A non-empty directory where profiles.dat belongs makes that one file impossible to write.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/x")));
    // A value differing from the default proves user.dat was still written whole despite the
    // failure.
    UserSettings.StartVLCStreamingAfterProfileChange = 1;
    // The rebar layout is taken before the close, so VLCBar.xml can be compared with it byte for
    // byte.
    const QString layout = form.cReBar1->GetLayout();
    QString message;
    answerer.then([&](QWidget *dialog) {
        message = static_cast<QMessageBox *>(dialog)->text();
        static_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
    });
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(message.isEmpty()) << "reported while the window's close ran: " << qPrintable(message);

    // Only after Finish has the worker written the files and reported the failure, through the
    // answerer's handler.
    ClosingSaves::Finish(&form);
    // The report starts with language string 1810 and names the blocked path followed by ": " and
    // language string 4202.
    EXPECT_TRUE(message.startsWith(mdLanguage::LoadLanguageString(1810))) << qPrintable(message);
    EXPECT_TRUE(message.contains(blocked + QStringLiteral(": ") + mdLanguage::LoadLanguageString(4202)))
        << qPrintable(message);
    QFile vlcBar(dataFolder() + QStringLiteral("/VLCBar.xml"));
    ASSERT_TRUE(vlcBar.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(vlcBar.readAll()), layout);
    reloadSettings();
    EXPECT_EQ(UserSettings.StartVLCStreamingAfterProfileChange, 1);
    // No file with ".qhs-" anywhere in its name, hidden ones included, is left in the data folder,
    // not even after the failed write.
    EXPECT_TRUE(
        QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".qhs-")).isEmpty());
    // Every dialog that came was taken by a queued handler.
    EXPECT_EQ(answerer.unexpected, 0);
}

} // namespace mainwindowtest
