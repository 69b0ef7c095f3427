// Call trail, the one-line error pattern, the error report and the error dialog.
#include "core/errors/ErrorPattern.h"
#include "core/errors/CExceptionHandler.h"
#include "core/errors/RunTimeError.h"
#include "core/errors/frmError.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/PrintQString.h"

#include <QClipboard>
#include <QDate>
#include <QLabel>
#include <QPushButton>

using namespace qhs;
using coretest::CoreTest;
using coretest::ModalAnswerer;

namespace {

struct WrongPopCatcher
{
    WrongPopCatcher()
    {
        ProcedureStack::setWrongPopAction([this](const QString &message) { messages << message; });
    }
    ~WrongPopCatcher() { ProcedureStack::setWrongPopAction(nullptr); }
    QStringList messages;
};

} // namespace

TEST(CallTrail, PushPopAndOnceOnlyNames)
{
    ProcedureStack trail;
    EXPECT_FALSE(trail.ExitProc(QStringLiteral("Main")));
    EXPECT_EQ(trail.top(), nullptr);

    auto entry = trail.EnterProc(QStringLiteral("Main"), QStringLiteral("mdStart"));
    entry->setName(QStringLiteral("Other"));
    entry->setModule(QStringLiteral("Other"));
    EXPECT_EQ(entry->Name(), QStringLiteral("Main"));
    EXPECT_EQ(entry->Module(), QStringLiteral("mdStart"));

    trail.EnterProc(QStringLiteral("Command1_Click"), QStringLiteral("frmProfiles"));
    EXPECT_EQ(trail.top()->NextProc(), entry);
    EXPECT_TRUE(trail.ExitProc(QStringLiteral("Command1_Click")));
    EXPECT_TRUE(trail.ExitProc(QStringLiteral("Main")));
    EXPECT_EQ(trail.top(), nullptr);
}

TEST(CallTrail, WrongPopIsReportedAndComparesCaseSensitively)
{
    WrongPopCatcher catcher;
    ProcedureStack trail;
    trail.EnterProc(QStringLiteral("command1_click"), QStringLiteral("frmProfiles"));
    trail.ExitProc(QStringLiteral("Command1_Click"));
    ASSERT_EQ(catcher.messages.size(), 1);
    EXPECT_EQ(catcher.messages.first(),
              QStringLiteral("Error. Trying to pop wrong procedure. You passed "
                             "'Command1_Click'. Current procedure is 'command1_click'."));
}

TEST(CallTrailDeathTest, WrongPopEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ModalAnswerer answerer; // closes the message box
            ProcedureStack trail;
            trail.EnterProc(QStringLiteral("Y"), QStringLiteral("m"));
            trail.ExitProc(QStringLiteral("X"));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

class ErrorPatternTest : public CoreTest
{
};

// Three nested procedures, the innermost fails: the report lists three entries innermost first,
// every procedure returns normally and the trail ends empty.
TEST_F(ErrorPatternTest, NestedFailureIsReportedOnceAndEveryProcedureReturns)
{
    ModalAnswerer answerer;
    answerer.continueErrors();
    QStringList afterCalls;
    auto inner = [&] {
        Proc("cProfileSettings", "LoadProfiles",
             [&] { throw RunTimeError(-2147467259, QString(), QStringLiteral("Src")); });
        afterCalls << QStringLiteral("inner returned");
    };
    auto middle = [&] {
        Proc("frmProfiles", "Command1_Click", [&] {
            inner();
            afterCalls << QStringLiteral("middle went on");
        });
    };
    Proc("mdStart", "Main", [&] { middle(); });

    ASSERT_EQ(answerer.reports.size(), 1);
    const QStringList lines = answerer.reports.first().split(QLatin1Char('\n'));
    const qsizetype stack = lines.indexOf(QStringLiteral("Call Stack:"));
    ASSERT_GE(stack, 0);
    EXPECT_EQ(lines.mid(stack + 1, 3), (QStringList{QStringLiteral("\tLoadProfiles in cProfileSettings"),
                                                    QStringLiteral("\tCommand1_Click in frmProfiles"),
                                                    QStringLiteral("\tMain in mdStart")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Error Number:\t-2147467259")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Error Description:\t")));
    EXPECT_EQ(afterCalls, (QStringList{QStringLiteral("inner returned"), QStringLiteral("middle went on")}));
    EXPECT_EQ(CallTrail().top(), nullptr);
}

TEST_F(ErrorPatternTest, ReportLayoutAndNoPasswordInIt)
{
    CurrentProfile->Passwort = QStringLiteral("s3cr3t-pw");
    ProfileList->Add(QStringLiteral("Box"), QStringLiteral("10.0.0.2"), QStringLiteral("root"),
                     QStringLiteral("other-pw"), QStringLiteral("23"), QStringLiteral("80"));
    CallTrail().EnterProc(QStringLiteral("Main"), QStringLiteral("mdStart"));
    CallTrail().EnterProc(QStringLiteral("Properties_Load"), QStringLiteral("mdSettings"));
    ErrInfo err;
    err.Number = 13;
    err.Description = QStringLiteral("login root:s3cr3t-pw refused\r\nand other-pw too");
    err.Source = QStringLiteral("http://root:other-pw@box/");
    err.LastDllError = 2;
    const QString report =
        basErrorHandling::BuildReport(QStringLiteral("mdSettings"), err, QStringLiteral("Properties_Load"));
    CallTrail().ExitProc(QStringLiteral("Properties_Load"));
    CallTrail().ExitProc(QStringLiteral("Main"));

    EXPECT_FALSE(report.contains(QStringLiteral("s3cr3t-pw")));
    EXPECT_FALSE(report.contains(QStringLiteral("other-pw")));
    const QStringList lines = report.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0],
              QStringLiteral("Date:\t\t") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("OS:\t\t")));
    EXPECT_EQ(lines[2], QStringLiteral("Program Version:\t%1.%2.0.%3")
                            .arg(QHS_VERSION_MAJOR)
                            .arg(QHS_VERSION_MINOR)
                            .arg(QHS_VERSION_REVISION));
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[5], QStringLiteral("Procedure Name:\tProperties_Load"));
    EXPECT_EQ(lines[6], QStringLiteral("Module Name:\tmdSettings"));
    EXPECT_EQ(lines[8], QStringLiteral("Error Number:\t13"));
    EXPECT_EQ(lines[12], QStringLiteral("Last DLL Error:\t2"));
    EXPECT_EQ(lines[14], QStringLiteral("Call Stack:"));
    EXPECT_EQ(lines.mid(15), (QStringList{QStringLiteral("\tProperties_Load in mdSettings"),
                                          QStringLiteral("\tMain in mdStart"), QString()}));
}

TEST_F(ErrorPatternTest, DialogCopiesTheReportOnceAndEndButtonRequestsTheEnd)
{
    LanguageId = QStringLiteral("Resource.English");
    frmError dialog;
    dialog.setReport(QStringLiteral("Date:\t\t01.02.2026\r\nOS:\t\tx\r\n"));
    auto *copy = dialog.findChild<QPushButton *>(QStringLiteral("cmdSenden"));
    ASSERT_NE(copy, nullptr);
    copy->click();
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Date:\t\t01.02.2026\r\nOS:\t\tx\r\n"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("QuillhavenSuite"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("Label1"))->text(),
              QStringLiteral("An error occurred in QuillhavenSuite!"));

    dialog.show();
    dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    EXPECT_TRUE(EndProgramRequested);
    EXPECT_FALSE(dialog.isVisible());
}

// The dialog speaks the user's language, and its own English where the language can't be read: that
// may be the very error it shows.
TEST_F(ErrorPatternTest, DialogSpeaksTheLanguageOrItsOwnEnglish)
{
    const struct
    {
        const char *language;
        const char *heading, *continueButton;
    } cases[] = {
        {"Resource.German", "In QuillhavenSuite ist ein Fehler aufgetreten!", "&Fortsetzen"},
        {"Resource.English", "An error occurred in QuillhavenSuite!", "&Continue"},
        {"Resource.Gone", "An error occurred in QuillhavenSuite!", "&Continue"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.language);
        LanguageId = QString::fromLatin1(each.language);
        frmError dialog;
        EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("Label1"))->text(),
                  QString::fromUtf8(each.heading));
        EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("Command1"))->text(),
                  QString::fromUtf8(each.continueButton));
    }
}

TEST(ErrorReporterDeathTest, EndFromTheDialogEndsTheProcessThroughTheHook)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto handler = CExceptionHandler::create();
            QObject::connect(handler.get(), &CExceptionHandler::ExceptionOccured, [](CExceptionInfo &info) {
                std::fprintf(stderr, "event code=%d continuable=%d\n", info.code, int(info.Continuable));
                std::_Exit(42);
            });
            handler->setEnabled(true);
            ModalAnswerer answerer;
            answerer.then([](QWidget *d) { ModalAnswerer::click(d, QStringLiteral("cmdCancel")); });
            Proc("mdStart", "Main", [] { throw RunTimeError(5, QStringLiteral("boom")); });
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(42), "event code=12 continuable=1");
}
