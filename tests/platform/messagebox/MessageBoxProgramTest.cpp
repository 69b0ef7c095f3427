// The message-box program shows whatever title and text a server hands it, also ones that read like
// options of Qt's command line ("-reverse", "-platform offscreen"): its box is on the display with
// that title, and it ends when the user closes it.
#include "tests/mainwindow/XDisplay.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

TEST(MessageBoxProgram, ShowsTitlesAndTextsThatReadLikeQtOptions)
{
    mainwindowtest::VirtualDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    struct Box
    {
        const char *title;
        const char *text;
    };
    const Box boxes[] = {{"-reverse", "-reverse"},
                         {"-platform", "offscreen"},
                         {"-style", "-session"},
                         {"-qwindowtitle", "Plain text"}};
    for (const Box &box : boxes) {
        SCOPED_TRACE(box.title);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display.name());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(testsupport::binDir() + "/qhs-messagebox",
                      {"wendmoor", "critical", QString::fromUtf8(box.title), QString::fromUtf8(box.text)});
        ASSERT_TRUE(program.waitForStarted(testsupport::WaitMs));
        const bool shown = testsupport::waitFor(
            [&] {
                return program.state() == QProcess::NotRunning ||
                       !mainwindowtest::programWindows(display.name(), program.processId(), box.title)
                            .isEmpty();
            },
            30000);
        if (!shown || program.state() == QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
            ADD_FAILURE() << "no box; the program ended with " << program.exitCode();
            continue;
        }
        EXPECT_EQ(mainwindowtest::closeProgramWindows(display.name(), program.processId(), box.title), 1);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
}

} // namespace
