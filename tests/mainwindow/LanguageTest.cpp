// In every shipped language every dialog shows its texts in that language only: its captions, the
// entries of its lists, the dates it writes, on every tab.
#include "core/dialogs/frmOptionsTelnetSession.h"
#include "core/helpers/mdLanguage.h"
#include "platform/language/LanguageResource.h"
#include "recordings/DownloadQueue.h"
#include "recordings/DownloadsView.h"
#include "recordings/ScreenshotSaving.h"
#include "tests/mainwindow/EveryDialog.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/mainwindow/OtherLanguage.h"
#include "tests/support/PrintQString.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRadioButton>
#include <functional>

using namespace qhs;

namespace mainwindowtest {

TEST_F(MainWindowTest, EveryDialogSpeaksTheLanguageChosen)
{
    frmQuillhavenSuite &form = open();
    const QDir folder(::platform::language::LanguageResource::LanguagesFolder());
    const QStringList languages = folder.entryList(
        {QLatin1Char('*') + ::platform::language::LanguageResource::FileSuffix()}, QDir::Files);
    ASSERT_GE(languages.size(), 2);
    for (const QString &file : languages) {
        const QString language = QFileInfo(file).completeBaseName();
        LanguageId = QStringLiteral("Resource.") + language;
        SCOPED_TRACE(LanguageId.toStdString());
        for (const auto &[name, make] : everyDialog()) {
            SCOPED_TRACE(name);
            std::unique_ptr<QDialog> dialog(make(&form));
            dialog->show();
            testsupport::settle(50);
            // "Telnet Session" is the telnet window's own name in every language.
            QStringList others = otherLanguageTexts(dialog.get(), language);
            others.removeIf(
                [](const QString &line) { return line.contains(QLatin1String("\"Telnet Session\"")); });
            EXPECT_EQ(others, QStringList());
            dialog->hide();
        }
    }
    LanguageId = QStringLiteral("Resource.English");
}

// The file dialogs too: their file types, the toolkit's own captions and the dates of their lists.
TEST_F(MainWindowTest, EveryFileDialogSpeaksTheLanguageChosen)
{
    frmQuillhavenSuite &form = open();
    frmOptionsTelnetSession telnet(&form);
    const std::pair<const char *, std::function<void()>> dialogs[] = {
        {"open a queue file", [&] { form.Downloads().Queue().OpenQueueFile(); }},
        {"save the queue", [&] { form.Downloads().Queue().SaveQueueFile(); }},
        {"the telnet program",
         [&] {
             // The own program's choice lets its path be browsed for.
             telnet.findChild<QRadioButton *>(QStringLiteral("OptionTelnet_3"))->click();
             coretest::ModalAnswerer::click(&telnet, QStringLiteral("cmdPath"));
         }},
        {"save a screenshot",
         [&] {
             recordings::ScreenshotSaving saving;
             QImage frame(720, 576, QImage::Format_RGB32);
             frame.fill(Qt::green);
             bool automatic = false;
             saving.SaveScreenShot(automatic, frame, &form);
         }},
    };
    for (const char *language : {"English", "German"}) {
        LanguageId = QStringLiteral("Resource.") + QLatin1String(language);
        mdLanguage::UseLanguageInToolkit();
        SCOPED_TRACE(language);
        for (const auto &[name, show] : dialogs) {
            SCOPED_TRACE(name);
            QStringList others{QStringLiteral("no file dialog")};
            coretest::ModalAnswerer answers;
            answers.then([&](QWidget *dialog) {
                // Its list is read on a thread of its own.
                testsupport::settle(300);
                others = otherLanguageTexts(dialog, QLatin1String(language));
                dialog->close();
            });
            show();
            EXPECT_EQ(others, QStringList());
            EXPECT_EQ(answers.unexpected, 0);
        }
    }
    LanguageId = QStringLiteral("Resource.English");
    mdLanguage::UseLanguageInToolkit();
}

} // namespace mainwindowtest
