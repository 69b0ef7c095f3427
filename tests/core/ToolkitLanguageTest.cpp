// The toolkit's own texts (a question's Yes and No, a file dialog's Cancel) and the dates a list or a
// file dialog shows speak the language the user chose, as the program's own texts in the same dialogs
// do: from the start, after each change in the language chooser, and in English (dates as the system
// writes them) for a language that names no translation of them. The test runs on the build's desktop
// and once more on a German one.
#include "platform/language/ToolkitLanguage.h"
#include "core/dialogs/frmLanguages.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/cProfileSettings.h"
#include "core/profiles/frmProfiles.h"
#include "platform/language/LanguageResource.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/cFolderChooser.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/PrintQString.h"
#include "tests/support/StoredAsTheProgram.h"
#include "tests/support/WaitFor.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QTreeView>

using namespace qhs;

namespace {

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

class ToolkitLanguageTest : public coretest::CoreTest
{
protected:
    void SetUp() override
    {
        coretest::CoreTest::SetUp();
        makeDataFolder();
        // The shipped languages and one that names no toolkit language.
        const QDir shipped(::platform::language::LanguageResource::LanguagesFolder());
        ASSERT_TRUE(m_languages.isValid());
        for (const char *name : {"English.lang", "German.lang"})
            ASSERT_TRUE(QFile::copy(shipped.filePath(QLatin1String(name)),
                                    m_languages.filePath(QLatin1String(name))));
        QFile german(shipped.filePath(QStringLiteral("German.lang")));
        QFile plattdeutsch(m_languages.filePath(QStringLiteral("Plattdeutsch.lang")));
        ASSERT_TRUE(german.open(QIODevice::ReadOnly) && plattdeutsch.open(QIODevice::WriteOnly));
        for (const QByteArray &line : german.readAll().split('\n'))
            if (!line.startsWith("4130="))
                plattdeutsch.write(line + '\n');
        plattdeutsch.close();
        m_before = qgetenv("QHS_LANGUAGES_DIR");
        qputenv("QHS_LANGUAGES_DIR", QFile::encodeName(m_languages.path()));
        ProfileList->Add(QStringLiteral("One"), QStringLiteral("127.0.0.1"), QStringLiteral("root"),
                         QStringLiteral("dreambox"), QStringLiteral("23"), QStringLiteral("80"));
        ProfileList->Add(QStringLiteral("Two"), QStringLiteral("127.0.0.2"), QStringLiteral("root"),
                         QStringLiteral("dreambox"), QStringLiteral("23"), QStringLiteral("80"));
        ProfileList->setActive(1);
        ASSERT_TRUE(QDir(m_folders.path()).mkdir(QStringLiteral("Aufnahmen")));
    }
    void TearDown() override
    {
        qputenv("QHS_LANGUAGES_DIR", m_before);
        ::platform::language::UseToolkitLanguage(QString());
    }

    struct Shown
    {
        QString close; // the profile dialog's own Close
        QString yes, no;
        QString cancel;     // the folder chooser's
        QString date;       // a day in a list (an EPG group row)
        QString folderDate; // a folder's date in the folder chooser's list
    };
    // What the file dialog's list shows in the date column for the entry `name` of its folder.
    static QString listedDate(QWidget *files, const QString &name)
    {
        auto *list = files->findChild<QTreeView *>(QStringLiteral("treeView"));
        QString date;
        if (!list)
            return date;
        // The dialog reads its folder on a thread of its own.
        testsupport::waitFor([&] {
            const QAbstractItemModel *model = list->model();
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
                if (model->index(row, 0, list->rootIndex()).data().toString() == name) {
                    date = model->index(row, 3, list->rootIndex()).data().toString();
                    return true;
                }
            return false;
        });
        return date;
    }
    // The profile dialog with its delete question (answered No), then the folder chooser.
    Shown openDialogs()
    {
        Shown shown;
        coretest::ModalAnswerer answers;
        answers.then([&](QWidget *profiles) {
            shown.close = plain(profiles->findChild<QPushButton *>(QStringLiteral("Command2"))->text());
            coretest::ModalAnswerer::click(profiles, QStringLiteral("Command3"));
            profiles->close();
        });
        answers.then([&](QWidget *question) {
            auto *box = qobject_cast<QMessageBox *>(question);
            if (box && box->button(QMessageBox::Yes) && box->button(QMessageBox::No)) {
                shown.yes = plain(box->button(QMessageBox::Yes)->text());
                shown.no = plain(box->button(QMessageBox::No)->text());
            }
            if (box && box->button(QMessageBox::No))
                box->button(QMessageBox::No)->click();
            else
                question->close();
        });
        answers.then([&](QWidget *files) {
            if (auto *buttons = files->findChild<QDialogButtonBox *>())
                shown.cancel = plain(buttons->button(QDialogButtonBox::Cancel)->text());
            shown.folderDate = listedDate(files, QStringLiteral("Aufnahmen"));
            files->close();
        });
        {
            frmProfiles profiles(nullptr);
            profiles.exec();
        }
        ui::cFolderChooser chooser;
        chooser.InitialDir = m_folders.path();
        chooser.Browse();
        EXPECT_EQ(answers.unexpected, 0);
        shown.date = ui::GridModel::displayText(QDate(2025, 12, 14));
        return shown;
    }
    // Chooses a language in the chooser, as the user does.
    void choose(const QString &name)
    {
        coretest::ModalAnswerer answers;
        answers.then([&](QWidget *chooser) {
            auto *list = chooser->findChild<QListWidget *>(QStringLiteral("List1"));
            const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
            if (!items.isEmpty())
                list->setCurrentItem(items.first());
            coretest::ModalAnswerer::click(chooser, QStringLiteral("Command1"));
        });
        frmLanguages chooser;
        chooser.runModal();
    }

    QTemporaryDir m_languages;
    QTemporaryDir m_folders; // the folder chooser's, with one folder in it
    QByteArray m_before;
};

} // namespace

TEST_F(ToolkitLanguageTest, StandardButtonsSpeakTheChosenLanguage)
{
    struct Step
    {
        const char *what;
        const char *language;
        Shown expected;
    };
    const QDateTime changed =
        QFileInfo(QDir(m_folders.path()).filePath(QStringLiteral("Aufnahmen"))).lastModified();
    const QLocale germanDates(QLocale::German);
    const Shown german{QStringLiteral("Schließen"), QStringLiteral("Ja"),
                       QStringLiteral("Nein"),      QStringLiteral("Abbrechen"),
                       QStringLiteral("14.12.25"),  germanDates.toString(changed, QLocale::ShortFormat)};
    // English as the system writes it, or as English does where the system's language is another.
    const QLocale system = QLocale::system();
    const QLocale englishDates = system.language() == QLocale::English || system.language() == QLocale::C
                                     ? system
                                     : QLocale(QLocale::English);
    const Shown english{QStringLiteral("Close"),
                        QStringLiteral("Yes"),
                        QStringLiteral("No"),
                        QStringLiteral("Cancel"),
                        englishDates.toString(QDate(2025, 12, 14), QLocale::ShortFormat),
                        englishDates.toString(changed, QLocale::ShortFormat)};
    const Step steps[] = {
        {"a start in German", "German", german},
        {"German changed to English", "English", english},
        {"English changed to German", "German", german},
        {"a language naming no toolkit language",
         "Plattdeutsch",
         {german.close, english.yes, english.no, english.cancel,
          system.toString(QDate(2025, 12, 14), QLocale::ShortFormat),
          system.toString(changed, QLocale::ShortFormat)}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (&step == &steps[0]) {
            LanguageId = QStringLiteral("Resource.German");
            testsupport::storeLanguage();
            LanguageId = QStringLiteral("Resource.English");
            mdLanguage::LoadLanguage();
        } else {
            choose(QString::fromLatin1(step.language));
        }
        ASSERT_EQ(LanguageId, QStringLiteral("Resource.") + QString::fromLatin1(step.language));
        const Shown shown = openDialogs();
        EXPECT_EQ(shown.close, step.expected.close);
        EXPECT_EQ(shown.yes, step.expected.yes);
        EXPECT_EQ(shown.no, step.expected.no);
        EXPECT_EQ(shown.cancel, step.expected.cancel);
        EXPECT_EQ(shown.date, step.expected.date);
        EXPECT_EQ(shown.folderDate, step.expected.folderDate);
    }
}
