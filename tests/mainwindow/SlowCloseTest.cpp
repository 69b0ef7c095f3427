// The real program closed on a disk whose every flush takes a second (a network home, a USB stick):
// the close's files reach the disk after the window is gone. A second copy started meanwhile reads
// what that close wrote, and a signal that ends the program by default (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT) meanwhile ends it only once they are written.
#include "core/settings/mdFolder.h"
#include "core/settings/mdSettings.h"
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

constexpr char kTitle[] = "QuillhavenSuite Version";

class SlowCloseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_display.name().isEmpty()) << "Xvfb did not start";
        mainwindowtest::useDataFolder(m_home.path());
        // No identifier stored: a start makes one, which its close stores.
        qhs::UserSettings = {};
        mainwindowtest::saveProgramData(m_receiver);
    }

    // Starts the program, its flushes slowed down when `slow`, and waits for its main window.
    void start(QProcess &program, bool slow)
    {
        QProcessEnvironment slowDisk;
        if (slow) {
            slowDisk.insert("LD_PRELOAD", testsupport::libDir() + "/libqhs-slow-flush.so");
            slowDisk.insert("QHS_SLOW_FLUSH_MS", "1000");
            slowDisk.insert("QHS_SLOW_FLUSH_LOG", m_home.filePath("flushes"));
        }
        mainwindowtest::startProgram(program, m_display.name(), QStringLiteral("--vout=dummy --aout=dummy"),
                                     slowDisk);
        ASSERT_TRUE(program.waitForStarted(testsupport::WaitMs));
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return mainwindowtest::mainProgramWindow(m_display.name(), program.processId()) != 0; },
            120000))
            << "no main window";
        // Its first activation (live TV, the lists) has run.
        testsupport::settle(2000);
    }

    void close(QProcess &program)
    {
        ASSERT_EQ(mainwindowtest::closeProgramWindows(m_display.name(), program.processId(), kTitle), 1);
    }

    // Closes the slowed-down program and returns once its close has begun to flush.
    void closeSlowly(QProcess &program)
    {
        const qint64 before = QFileInfo(m_home.filePath("flushes")).size();
        close(program);
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return QFileInfo(m_home.filePath("flushes")).size() > before; }, testsupport::WaitMs))
            << "the close flushed nothing";
    }

    static QString storedGuid()
    {
        qhs::UserSettings = {};
        qhs::mdSettings::Properties_Load();
        return qhs::UserSettings.GUID;
    }

    mainwindowtest::VirtualDisplay m_display;
    testsupport::SimulatedReceiver m_receiver;
    QTemporaryDir m_home;
};

} // namespace

TEST_F(SlowCloseTest, AStartDuringAnotherCopysCloseReadsWhatThatCloseWrote)
{
    QProcess first;
    start(first, true);
    closeSlowly(first);
    QProcess second;
    start(second, false);
    // It may have ended while the second one started.
    ASSERT_TRUE(testsupport::waitFor([&] { return first.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    const QString written = storedGuid();
    ASSERT_FALSE(written.isEmpty());

    close(second);
    ASSERT_TRUE(mainwindowtest::programEnds(second, 60000));
    // What the second copy read is what its own close wrote back.
    EXPECT_EQ(storedGuid().toStdString(), written.toStdString());
}

TEST_F(SlowCloseTest, ASignalDuringTheCloseEndsTheProgramOnceItsFilesAreWritten)
{
    // Started with the signals' default actions, as from a terminal (a shell ignores SIGINT and SIGQUIT
    // in what it starts in the background, and the program inherits that).
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal);
        QProcess program;
        start(program, true);
        closeSlowly(program);
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(60000)) << "not ended by the signal";
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        EXPECT_FALSE(storedGuid().isEmpty()) << "user.dat was not written";
        for (const char *layout : {"Channelbar.xml", "VLCBar.xml"})
            EXPECT_TRUE(QFileInfo::exists(qhs::mdFolder::GetProgramDataFolder() + '/' + layout)) << layout;
        // The next round starts without the files this one wrote.
        qhs::UserSettings = {};
        mainwindowtest::saveProgramData(m_receiver);
        for (const char *layout : {"Channelbar.xml", "VLCBar.xml"})
            QFile::remove(qhs::mdFolder::GetProgramDataFolder() + '/' + layout);
    }
}
