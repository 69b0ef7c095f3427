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
#include "tests/mainwindow/TextFit.h"
#include "tests/support/PrintQString.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <functional>
#include <vector>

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

namespace {

using OpenDialog = std::pair<const char *, std::function<void()>>;

// Each file dialog of the program, opened over the window: the call blocks while it is up.
std::vector<OpenDialog> everyFileDialog(frmQuillhavenSuite &form, frmOptionsTelnetSession &telnet)
{
    return {
        {"open a queue file", [&form] { form.Downloads().Queue().OpenQueueFile(); }},
        {"save the queue", [&form] { form.Downloads().Queue().SaveQueueFile(); }},
        {"the telnet program",
         [&telnet] {
             // The own program's choice lets its path be browsed for.
             telnet.findChild<QRadioButton *>(QStringLiteral("OptionTelnet_3"))->click();
             coretest::ModalAnswerer::click(&telnet, QStringLiteral("cmdPath"));
         }},
        {"save a screenshot",
         [&form] {
             recordings::ScreenshotSaving saving;
             QImage frame(720, 576, QImage::Format_RGB32);
             frame.fill(Qt::green);
             bool automatic = false;
             saving.SaveScreenShot(automatic, frame, &form);
         }},
    };
}

// Opens each file dialog over the window in English and in German: what `look` finds in it is none.
void expectNoneInEveryFileDialog(frmQuillhavenSuite &form,
                                 const std::function<QStringList(QWidget *, const QString &)> &look)
{
    frmOptionsTelnetSession telnet(&form);
    for (const char *language : {"English", "German"}) {
        LanguageId = QStringLiteral("Resource.") + QLatin1String(language);
        mdLanguage::UseLanguageInToolkit();
        SCOPED_TRACE(language);
        for (const auto &[name, show] : everyFileDialog(form, telnet)) {
            SCOPED_TRACE(name);
            QStringList found{QStringLiteral("no file dialog")};
            coretest::ModalAnswerer answers;
            answers.then([&](QWidget *dialog) {
                found = look(dialog, QLatin1String(language));
                dialog->close();
            });
            show();
            EXPECT_EQ(found, QStringList());
            EXPECT_EQ(answers.unexpected, 0);
        }
    }
    LanguageId = QStringLiteral("Resource.English");
    mdLanguage::UseLanguageInToolkit();
}

} // namespace

// The file dialogs too: their file types, the toolkit's own captions and the dates of their lists.
TEST_F(MainWindowTest, EveryFileDialogSpeaksTheLanguageChosen)
{
    expectNoneInEveryFileDialog(open(), [](QWidget *dialog, const QString &language) {
        // Its list is read on a thread of its own.
        testsupport::settle(300);
        return otherLanguageTexts(dialog, language);
    });
}

// At the size it opens with, each file dialog shows its columns whole in both languages: their
// captions, a size in bytes and in GiB, a long type name and a date, without scrolling sideways.
TEST_F(MainWindowTest, EveryFileDialogShowsItsColumnsWhole)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QDateTime late(QDate(2026, 12, 28), QTime(23, 58, 59));
    for (const auto &[name, size] : {std::pair{"Tatort.ts", qint64(283)},
                                     std::pair{"Der Hauptfilm mit Überlänge.ts", qint64(2000000000000)},
                                     std::pair{"queue.que", qint64(40000)}}) {
        QFile file(files.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        ASSERT_TRUE(file.setFileTime(late, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QDir(files.path()).mkdir(QStringLiteral("Aufnahmen")));
    expectNoneInEveryFileDialog(open(), [&](QWidget *dialog, const QString &) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        if (!fileDialog)
            return QStringList{QStringLiteral("no file dialog")};
        fileDialog->setViewMode(QFileDialog::Detail);
        fileDialog->setNameFilter(QStringLiteral("*"));
        fileDialog->setDirectory(files.path());
        const auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        const auto rows = [list] { return list->model()->rowCount(list->rootIndex()); };
        // Its list is read on a thread of its own.
        testsupport::waitFor([&] { return rows() >= 4; });
        testsupport::settle(300);
        QStringList cut = cutColumns(dialog);
        if (rows() < 4)
            cut << QStringLiteral("the list shows %1 rows").arg(rows());
        return cut;
    });
}

} // namespace mainwindowtest
