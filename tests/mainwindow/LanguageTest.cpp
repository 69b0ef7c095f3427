// In every shipped language every dialog shows its texts in that language only: its captions, the
// entries of its lists, the dates it writes, on every tab.
#include "platform/language/LanguageResource.h"
#include "tests/mainwindow/EveryDialog.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/mainwindow/OtherLanguage.h"
#include "tests/support/PrintQString.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>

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

} // namespace mainwindowtest
