// The language texts and chooser, the profile manager and editor (with the connection test through
// the HTTP client against the simulated receiver), and the splash, all driven offscreen.
#include "core/dialogs/frmLanguages.h"
#include "core/dialogs/frmSplash.h"
#include "core/errors/ErrorPattern.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/frmNewProfiles.h"
#include "core/profiles/frmProfiles.h"
#include "core/settings/BagFile.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "platform/language/LanguageResource.h"
#include "platform/ui/TabStripBackGroundMain.h"
#include "servers/http/clsPlumweb.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/StoredAsTheProgram.h"
#include "tests/support/WaitFor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace qhs;
using coretest::CoreTest;
using coretest::ModalAnswerer;

namespace {

void writeText(const QString &path, const QByteArray &text)
{
    // A failed open fails the test and returns from this helper only; the file is written and
    // closed when it leaves scope.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QString messageText(QWidget *dialog)
{
    // Empty for a dialog that is no QMessageBox, so a comparison with an expected text fails
    // instead of crashing.
    auto *box = qobject_cast<QMessageBox *>(dialog);
    return box ? box->text() : QString();
}

// Clicks a message box's button of this standard kind.
void press(QWidget *dialog, QMessageBox::StandardButton which)
{
    if (auto *box = qobject_cast<QMessageBox *>(dialog))
        box->button(which)->click();
}

// The program's connection test: through the suite's HTTP client.
void useHttpClient()
{
    // The fetcher is set for every editor, not just one, until ProfileDialogsTest::TearDown sets
    // it back to nullptr.
    frmNewProfiles::setPageFetcher(&clsPlumweb::FetchPage);
}

// Points QHS_LANGUAGES_DIR at a temporary folder of its own, so each test writes the .lang files
// the program reads. TearDown removes the variable; the folder goes with the fixture.
class LanguageFolder : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        qputenv("QHS_LANGUAGES_DIR", QFile::encodeName(m_folder.path()));
    }
    void TearDown() override { qunsetenv("QHS_LANGUAGES_DIR"); }
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

} // namespace

TEST_F(LanguageFolder, LangFilesGiveTextsByNumber)
{
    // The text holds a comment line, escaped \n, \t and \\, a CRLF end, blanks around '=', number
    // 100 twice, an empty number and a line without '='.
    writeText(folder() + QStringLiteral("/German.lang"),
              "# comment\n100=Erste\\nZeile\\tTab \\\\ Ende\r\n563 = Sprache wählen\n100=Später "
              "gewinnt\\nZeile\\tTab "
              "\\\\ Ende\n=kein\nkaputt\n");
    LanguageId = QStringLiteral("Resource.German");
    // The later line for 100 wins, and its escapes become a newline, a tab and one backslash.
    EXPECT_EQ(mdLanguage::LoadLanguageString(100), QStringLiteral("Später gewinnt\nZeile\tTab \\ Ende"));
    // Blanks before '=' fall away with the number, but those after it stay in the text, hence the
    // leading space.
    EXPECT_EQ(mdLanguage::LoadLanguageString(563), QStringLiteral(" Sprache wählen"));
    EXPECT_EQ(mdLanguage::LoadLanguageString(4711), QString()); // a number the file lacks

    // A missing file, a name that climbs out of the folder, an empty name and an id without the
    // "Resource." prefix must each throw RunTimeError.
    for (const char *id : {"Resource.Klingon", "Resource.../German", "Resource.", "German"}) {
        LanguageId = QString::fromLatin1(id);
        EXPECT_THROW(mdLanguage::LoadLanguageString(100), RunTimeError) << id;
    }
}

TEST(LanguageFiles, ShippedLanguagesCoverTheSameNumbers)
{
    // A number is the trimmed part before '=' on each line that holds '=' and does not start with
    // '#'.
    auto numbers = [](const QString &name) {
        QSet<int> ids;
        QFile file(platform::language::LanguageResource::LanguagesFolder() + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.startsWith('#') && line.contains('='))
                ids.insert(line.left(line.indexOf('=')).trimmed().toInt());
        return ids;
    };
    const QSet<int> german = numbers(QStringLiteral("German.lang"));
    // German and English must hold the same set, and every fixed number below must be in it.
    EXPECT_EQ(german, numbers(QStringLiteral("English.lang")));
    for (int id :
         {100, 101, 102, 103, 104, 105, 106, 107, 305, 306, 563, 800, 809, 908, 911, 1300, 1303, 1800, 2004})
        EXPECT_TRUE(german.contains(id)) << id;
}

TEST_F(LanguageFolder, ChooserListsLanguagesAndStoresTheChoice)
{
    // The chooser stores its choice in the data folder, so the folder must exist first.
    makeDataFolder();
    writeText(folder() + QStringLiteral("/German.lang"), "563=Sprache\n305=OK\n306=Abbrechen\n1800=Neu\n");
    writeText(folder() + QStringLiteral("/English.lang"), "563=Language\n305=OK\n306=Cancel\n1800=New\n");
    // A file that is no .lang file and a folder named like one put the chooser's listing to the
    // test.
    writeText(folder() + QStringLiteral("/readme.txt"), "not a language");
    QDir(folder()).mkdir(QStringLiteral("Odd.lang"));

    {
        frmLanguages chooser;
        auto *list = chooser.findChild<QListWidget *>(QStringLiteral("List1"));
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        names.sort();
        // Only files are languages: the folder named like one is not listed.
        EXPECT_EQ(names, (QStringList{QStringLiteral("English"), QStringLiteral("German")}));
        // The title is text 563 in German, the fixture's language.
        EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Sprache"));
    }

    // First start: choose English; no notice during the first start.
    ModalAnswerer answerer;
    answerer.then([](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("List1"));
        list->setCurrentItem(list->findItems(QStringLiteral("English"), Qt::MatchExactly).first());
        ModalAnswerer::click(dialog, QStringLiteral("Command1"));
    });
    // SetUp left FirstTVListPending true, so only the chooser's action is queued; any notice would
    // show up as unexpected.
    mdLanguage::LoadLanguage();
    // Saves go through the write queue; waiting for it makes the file exist before it is checked.
    StoredFileWriteQueue::WaitUntilWritten();
    EXPECT_EQ(LanguageId, QStringLiteral("Resource.English"));
    EXPECT_TRUE(QFileInfo::exists(mdLanguage::FilePath()));
    EXPECT_EQ(answerer.unexpected, 0);

    // From the menu after the first EPG: German again, the notice follows, and the bag is empty.
    FirstTVListPending = false;
    QString notice;
    answerer.then([](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("List1"));
        list->setCurrentItem(list->findItems(QStringLiteral("German"), Qt::MatchExactly).first());
        ModalAnswerer::click(dialog, QStringLiteral("Command1"));
    });
    answerer.then([&](QWidget *dialog) {
        notice = messageText(dialog);
        press(dialog, QMessageBox::Ok);
    });
    // The chooser runs modally, so both queued actions are used before runModal returns: first the
    // choice, then the notice.
    frmLanguages().runModal();
    StoredFileWriteQueue::WaitUntilWritten();
    EXPECT_EQ(LanguageId, QStringLiteral("Resource.German"));
    // The notice is text 1800 in the language just chosen, German.
    EXPECT_EQ(notice, QStringLiteral("Neu"));
    EXPECT_EQ(BagFile::Read(mdLanguage::FilePath()), QByteArray::fromHex("00000000"));

    // Accept with nothing selected: nothing saved, still accepted (notice); cancel: nothing.
    QFile::remove(mdLanguage::FilePath());
    // Three actions serve two runs: the first run clears the selection and accepts, and the second
    // action answers its notice; the second run takes the third action, Cancel.
    answerer.then([](QWidget *dialog) {
        dialog->findChild<QListWidget *>(QStringLiteral("List1"))->clearSelection();
        ModalAnswerer::click(dialog, QStringLiteral("Command1"));
    });
    answerer.then([](QWidget *dialog) { press(dialog, QMessageBox::Ok); });
    answerer.then([](QWidget *dialog) { ModalAnswerer::click(dialog, QStringLiteral("Command2")); });
    frmLanguages().runModal();
    frmLanguages().runModal();
    StoredFileWriteQueue::WaitUntilWritten();
    // Neither run wrote the file that was removed before them.
    EXPECT_FALSE(QFileInfo::exists(mdLanguage::FilePath()));
    EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
}

// The chooser opens with the language in use marked.
TEST_F(LanguageFolder, ChooserMarksTheLanguageInUse)
{
    writeText(folder() + QStringLiteral("/German.lang"), "563=Sprache\n305=OK\n306=Abbrechen\n");
    writeText(folder() + QStringLiteral("/English.lang"), "563=Language\n305=OK\n306=Cancel\n");
    const std::pair<const char *, const char *> cases[] = {{"Resource.English", "English"},
                                                           {"Resource.German", "German"}};
    // For each language in use, the chooser must select it, and its current item must be that same
    // item, or both must be missing.
    for (const auto &[language, marked] : cases) {
        SCOPED_TRACE(language);
        LanguageId = QString::fromLatin1(language);
        frmLanguages chooser;
        auto *list = chooser.findChild<QListWidget *>(QStringLiteral("List1"));
        const QList<QListWidgetItem *> selected = list->selectedItems();
        EXPECT_EQ(selected.isEmpty() ? QString() : selected.first()->text(), QString::fromLatin1(marked));
        EXPECT_EQ(list->currentItem() ? list->currentItem()->text() : QString(),
                  selected.isEmpty() ? QString() : selected.first()->text());
    }
}

// language.dat naming a language whose file has gone: a message names it, the chooser opens in the
// default language, and what it leaves is stored, so the next start goes through.
TEST_F(LanguageFolder, StoredLanguageThatIsGoneFallsBackToTheChooser)
{
    makeDataFolder();
    writeText(folder() + QStringLiteral("/German.lang"),
              "563=Sprache\n305=OK\n306=Abbrechen\n3600=Fehlt: %1\n");
    writeText(folder() + QStringLiteral("/English.lang"),
              "563=Language\n305=OK\n306=Cancel\n3600=Gone: %1\n");
    // Each round stores a language.dat that names Klingon, which has no file. LoadLanguage must
    // then show text 3600 with the name filled in, in German, and open the chooser.
    for (const char *answer : {"English", "cancel"}) {
        SCOPED_TRACE(answer);
        LanguageId = QStringLiteral("Resource.Klingon");
        testsupport::storeLanguage();
        ModalAnswerer answerer;
        QString message, chooserTitle;
        answerer.then([&](QWidget *dialog) {
            message = messageText(dialog);
            press(dialog, QMessageBox::Ok);
        });
        answerer.then([&](QWidget *dialog) {
            chooserTitle = dialog->windowTitle();
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("List1"));
            if (QLatin1String(answer) == QLatin1String("cancel")) {
                ModalAnswerer::click(dialog, QStringLiteral("Command2"));
                return;
            }
            list->setCurrentItem(list->findItems(QLatin1String(answer), Qt::MatchExactly).first());
            ModalAnswerer::click(dialog, QStringLiteral("Command1"));
        });
        mdLanguage::LoadLanguage();
        EXPECT_EQ(message, QStringLiteral("Fehlt: Klingon"));
        EXPECT_EQ(chooserTitle, QStringLiteral("Sprache"));
        // Cancel leaves the fallback German in use; choosing English switches to English. Either
        // way the result is stored.
        const QString expected = QLatin1String(answer) == QLatin1String("cancel")
                                     ? QStringLiteral("Resource.German")
                                     : QStringLiteral("Resource.English");
        EXPECT_EQ(LanguageId, expected);
        EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));

        // The next start reads what was stored, without a question.
        StoredFileWriteQueue::WaitUntilWritten();
        // A fresh answerer records any dialog of the second load; none may appear.
        ModalAnswerer next;
        // Clearing LanguageId makes sure the result can only come from the stored file.
        LanguageId.clear();
        mdLanguage::LoadLanguage();
        EXPECT_EQ(LanguageId, expected);
        EXPECT_TRUE(next.seen.isEmpty());
    }
}

class ProfileDialogsTest : public CoreTest
{
protected:
    void SetUp() override
    {
        // Every profile test has a data folder to save into.
        CoreTest::SetUp();
        makeDataFolder();
    }
    // Several fetchers capture a test's locals by reference, so clearing it keeps the next test
    // from calling into a finished one.
    void TearDown() override { frmNewProfiles::setPageFetcher(nullptr); }
};

// The language chooser and the profile dialogs lay their controls on the themed page background.
TEST_F(ProfileDialogsTest, DialogsUseTheThemedPageBackground)
{
    frmLanguages languages;
    frmProfiles profiles;
    frmNewProfiles editor;
    // Each dialog must hold a TabStripBackGroundMain named TabStripBackGroundMain1 with at least
    // one push button inside it.
    for (QWidget *dialog : std::initializer_list<QWidget *>{&languages, &profiles, &editor}) {
        auto *background = dialog->findChild<QWidget *>(QStringLiteral("TabStripBackGroundMain1"));
        ASSERT_NE(background, nullptr) << qPrintable(dialog->objectName());
        EXPECT_NE(qobject_cast<ui::TabStripBackGroundMain *>(background), nullptr)
            << qPrintable(dialog->objectName());
        EXPECT_GT(background->findChildren<QPushButton *>().size(), 0) << qPrintable(dialog->objectName());
    }
}

TEST_F(ProfileDialogsTest, NewProfileWithDefaultsBecomesCurrentAndManagerDeletes)
{
    ModalAnswerer answerer;
    // Only the name and address are filled, so the user and both ports come from the editor's
    // defaults.
    answerer.then([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("Wohnzimmer"));
        dialog->findChild<QLineEdit *>(QStringLiteral("txtIP"))->setText(QStringLiteral("192.168.0.20"));
        ModalAnswerer::click(dialog, QStringLiteral("cmdSave"));
    });
    frmProfiles manager;
    EXPECT_EQ(manager.windowTitle(), mdLanguage::LoadLanguageString(911));
    // Command1 opens the editor modally, and the answerer's action runs inside that exec, so the
    // list is filled by the time click returns.
    ModalAnswerer::click(&manager, QStringLiteral("Command1"));
    ASSERT_EQ(ProfileList->Count(), 1);
    // Items are counted from 1.
    const auto created = ProfileList->Item(1);
    EXPECT_EQ(created->UserName, QStringLiteral("root"));
    EXPECT_EQ(created->HTTPPort, QStringLiteral("80"));
    EXPECT_EQ(created->TelnetPort, QStringLiteral("23"));
    EXPECT_EQ(CurrentProfile, created);
    auto *combo = manager.findChild<QComboBox *>(QStringLiteral("cboProfiles"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Wohnzimmer"));

    // One profile left: it can't be deleted.
    QString refusal;
    answerer.then([&](QWidget *dialog) {
        refusal = messageText(dialog);
        press(dialog, QMessageBox::Ok);
    });
    // With a single profile, Command3 only shows a refusal and deletes nothing.
    ModalAnswerer::click(&manager, QStringLiteral("Command3"));
    EXPECT_EQ(refusal, QStringLiteral("You need one profile at least!"));
    EXPECT_EQ(ProfileList->Count(), 1);

    // Two more; delete the active (last) one after the question: the one before becomes active.
    ProfileList->Add(QStringLiteral("Küche"), QString(), QString(), QString(), QString(), QString());
    ProfileList->Add(QStringLiteral("Keller"), QString(), QString(), QString(), QString(), QString());
    CurrentProfile = ProfileList->Item(3);
    frmProfiles second;
    combo = second.findChild<QComboBox *>(QStringLiteral("cboProfiles"));
    EXPECT_EQ(combo->currentIndex(), 2);
    QString question;
    answerer.then([&](QWidget *dialog) {
        question = messageText(dialog);
        press(dialog, QMessageBox::Yes);
    });
    ModalAnswerer::click(&second, QStringLiteral("Command3"));
    // The question holds two \r between its text and the name.
    EXPECT_EQ(question, QStringLiteral("Do you really want to delete the profile\r\rKeller?"));
    ASSERT_EQ(ProfileList->Count(), 2);
    // Deleting the active third profile makes the second active; Active, CurrentProfile and the
    // combo all follow.
    EXPECT_EQ(ProfileList->Active(), 2);
    EXPECT_EQ(CurrentProfile, ProfileList->Item(2));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Küche"));

    // After the queue is written, a fresh list loaded from the disk must see the same count and
    // active index, so the delete was saved.
    StoredFileWriteQueue::WaitUntilWritten();
    ProfileList = std::make_shared<cProfileSettings>();
    ProfileList->LoadProfiles();
    EXPECT_EQ(ProfileList->Count(), 2);
    EXPECT_EQ(ProfileList->Active(), 2);
    EXPECT_EQ(answerer.unexpected, 0);
}

TEST_F(ProfileDialogsTest, EditChangesTheProfileInPlace)
{
    auto profile = ProfileList->Add(QStringLiteral("Box"), QStringLiteral("10.0.0.1"), QStringLiteral("root"),
                                    QStringLiteral("pw"), QStringLiteral("23"), QStringLiteral("80"));
    CurrentProfile = profile;
    ModalAnswerer answerer;
    QString caption;
    // Command4 opens the editor on the current profile: caption 801, password hidden. Only the
    // address changes.
    answerer.then([&](QWidget *dialog) {
        caption = dialog->windowTitle();
        EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("txtPasswort"))->echoMode(),
                  QLineEdit::Password);
        dialog->findChild<QLineEdit *>(QStringLiteral("txtIP"))->setText(QStringLiteral("10.0.0.9"));
        ModalAnswerer::click(dialog, QStringLiteral("cmdSave"));
    });
    frmProfiles manager;
    ModalAnswerer::click(&manager, QStringLiteral("Command4"));
    EXPECT_EQ(caption, mdLanguage::LoadLanguageString(801));
    // The count stays 1 and CurrentProfile shows the new address, so the profile was changed in
    // place rather than added.
    EXPECT_EQ(CurrentProfile->IP, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(ProfileList->Count(), 1);
}

// The judgement of the receiver's answers by their status: 401 refused, 404 missing (then the box
// page), no answer; the page's text is only read for the information it shows.
TEST_F(ProfileDialogsTest, ConnectionTestJudgesTheAnswers)
{
    struct Case
    {
        const char *name;
        // Handed out one per request in order; once the list is empty, each further request gets a
        // default PageAnswer.
        std::vector<PageAnswer> answers; // per request
        QString expectedTitle;
        QString expectedText;
        int requests;
    };
    // Expected texts are language numbers 809 and 2004. The error pages hold 401 and 404 only in
    // their body, next to statuses of their own.
    const QString noConnection = mdLanguage::LoadLanguageString(809);
    const QString refused = mdLanguage::LoadLanguageString(2004);
    const QString error401 = QStringLiteral("<html><body>Error 401: Unauthorized</body></html>");
    const QString error404 = QStringLiteral("<html><body>Error 404: Not Found</body></html>");
    // The receiver's information in the fixture's language, German.
    const std::vector<Case> cases = {
        {"no answer", {{0, QString()}}, QStringLiteral("QuillhavenSuite"), noConnection, 1},
        {"login refused", {{401, error401}}, QStringLiteral("QuillhavenSuite"), refused, 1},
        {"401 and 404 in the image's own texts",
         {{200, QStringLiteral("<ImageInfo><firmware>4012</firmware><model>404</model></ImageInfo>")}},
         QStringLiteral("Image-Info"),
         QStringLiteral(
             "Merlin-basiertes Image gefunden! :-)\n\nModell: 404\nErsteller: \nFirmware: 4012\nKernel:"),
         1},
        {"image info",
         {{200, QStringLiteral("<ImageInfo><firmware>1.0</firmware><creator>c</creator><model>m</model>"
                               "<kernel><b>2.6</b></kernel></ImageInfo>")}},
         QStringLiteral("Image-Info"),
         QStringLiteral(
             "Merlin-basiertes Image gefunden! :-)\n\nModell: m\nErsteller: c\nFirmware: 1.0\nKernel:2.6"),
         1},
        {"box info with ampersand and apostrophe",
         {{404, error404},
          {200, QStringLiteral("<boxinfo><model>DM7000</model><firmware>Tom & Jerry's 1.401</firmware>"
                               "<webinterface>3.0</webinterface></boxinfo>")}},
         QStringLiteral("Image-Info"),
         QStringLiteral("Modell: DM7000\nFirmware: Tom & Jerry's 1.401\nWebinterface:3.0"),
         2},
        {"box page missing too",
         {{404, error404}, {404, error404}},
         QStringLiteral("QuillhavenSuite"),
         noConnection,
         2},
        {"box page refuses the login",
         {{404, error404}, {401, error401}},
         QStringLiteral("QuillhavenSuite"),
         refused,
         2},
        {"no answer for the box page",
         {{404, error404}, {0, QString()}},
         QStringLiteral("QuillhavenSuite"),
         noConnection,
         2},
        {"not XML",
         {{404, error404}, {200, QStringLiteral("<<<")}},
         QStringLiteral("Image-Info"),
         QStringLiteral("Modell: \nFirmware: \nWebinterface:"),
         2},
    };
    // The third case puts 401 and 404 inside a 200 page's image texts, which must be shown as data
    // and not read as a refusal or a missing page.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList requested;
        std::vector<PageAnswer> answers = c.answers;
        // Each call records address plus path, the user and the port; with address "box" and the
        // defaults, the first reads "box/getImageInfo root 80".
        frmNewProfiles::setPageFetcher([&](const QString &ip, const QString &user, const QString &,
                                           qint16 port, const std::function<bool()> &) {
            requested << ip + QLatin1Char(' ') + user + QLatin1Char(' ') + QString::number(port);
            if (answers.empty())
                return PageAnswer();
            const PageAnswer next = answers.front();
            answers.erase(answers.begin());
            return next;
        });
        ModalAnswerer answerer;
        QString title, text;
        answerer.then([&](QWidget *dialog) {
            title = dialog->windowTitle();
            text = messageText(dialog);
            press(dialog, QMessageBox::Ok);
        });
        frmNewProfiles editor;
        editor.findChild<QLineEdit *>(QStringLiteral("txtIP"))->setText(QStringLiteral("box"));
        ModalAnswerer::click(&editor, QStringLiteral("cmdTestConnection"));
        EXPECT_EQ(title, c.expectedTitle);
        EXPECT_EQ(text, c.expectedText);
        // ASSERT ends the case before requested.first() could be read from an empty list.
        ASSERT_EQ(requested.size(), c.requests);
        EXPECT_EQ(requested.first(), QStringLiteral("box/getImageInfo root 80"));
        // A 404 on the image page leads to a second request, for the box page.
        if (c.requests == 2) {
            EXPECT_EQ(requested[1], QStringLiteral("box/xml/boxinfo root 80"));
        }
    }
}

TEST_F(ProfileDialogsTest, ConnectionTestAgainstTheSimulatedReceiver)
{
    testsupport::SimulatedReceiver receiver;
    useHttpClient();
    // Runs the real HTTP client against the receiver's host and port with the given password, and
    // returns the message text shown.
    auto run = [&](const QString &password) {
        ModalAnswerer answerer;
        QString text;
        answerer.then([&](QWidget *dialog) {
            text = messageText(dialog);
            press(dialog, QMessageBox::Ok);
        });
        frmNewProfiles editor;
        editor.findChild<QLineEdit *>(QStringLiteral("txtIP"))->setText(receiver.host());
        editor.findChild<QLineEdit *>(QStringLiteral("txtHTTPPort"))
            ->setText(QString::number(receiver.httpPort()));
        editor.findChild<QLineEdit *>(QStringLiteral("txtPasswort"))->setText(password);
        ModalAnswerer::click(&editor, QStringLiteral("cmdTestConnection"));
        return text;
    };
    EXPECT_EQ(run(receiver.password()),
              QStringLiteral("Modell: DM7000\nFirmware: 1.07.4\nWebinterface:3.0.0-Dreambox"));
    // The receiver's log, taken after the first run, shows the image page was asked for first and
    // the box page second.
    EXPECT_EQ(receiver.httpPaths(),
              (QStringList{QStringLiteral("/getImageInfo"), QStringLiteral("/xml/boxinfo")}));
    EXPECT_EQ(run(QStringLiteral("wrong")), mdLanguage::LoadLanguageString(2004));
}

TEST(ProfilePorts, WholeNumbersFrom1To65535)
{
    // Only ASCII digits with blanks around them and a value from 1 to 65535 pass. Signs,
    // fractions, exponents, hex, inner blanks and other digits are refused. "00023" gives 23 while
    // "000080" is refused.
    const std::vector<std::pair<const char *, int>> cases = {
        {"80", 80},   {" 8080 ", 8080}, {"1", 1},       {"65535", 65535},     {"00023", 23},
        {"0", -1},    {"65536", -1},    {"99999", -1},  {"-1", -1},           {"+80", -1},
        {"80.5", -1}, {"1e3", -1},      {"0x50", -1},   {"abc", -1},          {"", -1},
        {"  ", -1},   {"8 0", -1},      {"000080", -1}, {"\u0668\u0660", -1}, // Arabic-Indic digits
    };
    for (const auto &[text, expected] : cases) {
        const std::optional<quint16> port = frmNewProfiles::PortNumber(QString::fromUtf8(text));
        EXPECT_EQ(port ? int(*port) : -1, expected) << text;
    }
    // The port is kept as a qint16, so 45000 wraps to 45000 − 65536 = −20536.
    EXPECT_EQ(frmNewProfiles::HttpPortValue(QStringLiteral("45000")), qint16(45000 - 65536));
    EXPECT_THROW(frmNewProfiles::HttpPortValue(QStringLiteral("abc")), RunTimeError);
}

// A port that is no port is refused with its message, at Save and at Test Connection: nothing is
// saved, no request is made, no error is reported, and the editor stays open on the field.
TEST_F(ProfileDialogsTest, PortThatIsNoPortIsRefusedAtSaveAndTest)
{
    int requests = 0;
    // Counts the requests; none may come, since every case is refused before the fetch.
    frmNewProfiles::setPageFetcher(
        [&](const QString &, const QString &, const QString &, qint16, const std::function<bool()> &) {
            ++requests;
            return PageAnswer();
        });
    struct Case
    {
        const char *box;
        const char *text;
        const char *button;
        qint16 message;
    };
    // Each case pairs a bad port with the button that must refuse it: 810 for the HTTP port, 811
    // for the Telnet port.
    const std::vector<Case> cases = {
        {"txtHTTPPort", "abc", "cmdSave", 810},           {"txtHTTPPort", "0", "cmdSave", 810},
        {"txtHTTPPort", "65536", "cmdSave", 810},         {"txtHTTPPort", "", "cmdSave", 810},
        {"txtTelnetPort", "abc", "cmdSave", 811},         {"txtTelnetPort", "70000", "cmdSave", 811},
        {"txtHTTPPort", "abc", "cmdTestConnection", 810}, {"txtHTTPPort", "-80", "cmdTestConnection", 810},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " \"" + c.text + "\" " + c.button);
        ModalAnswerer answerer;
        // An error dialog is answered with Continue and its report kept, so any error a case
        // raises shows up in reports instead of hanging the test.
        answerer.continueErrors();
        QString shown;
        bool stillOpen = false;
        bool focused = false;
        QLineEdit *box = nullptr;
        // The first dialog is the editor itself, modal under exec. The refusal pops up inside the
        // click and is answered by the second action, so the editor's state read after the click
        // is the state after the refusal. Command2 then closes it.
        answerer.then([&](QWidget *editor) {
            editor->findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("Box"));
            box = editor->findChild<QLineEdit *>(QLatin1String(c.box));
            box->setText(QString::fromUtf8(c.text));
            ModalAnswerer::click(editor, QLatin1String(c.button));
            stillOpen = editor->isVisible();
            focused = editor->focusWidget() == box;
            ModalAnswerer::click(editor, QStringLiteral("Command2"));
        });
        answerer.then([&](QWidget *dialog) {
            shown = messageText(dialog);
            press(dialog, QMessageBox::Ok);
        });
        frmNewProfiles editor;
        editor.exec();
        EXPECT_EQ(shown, mdLanguage::LoadLanguageString(c.message));
        EXPECT_TRUE(stillOpen);
        EXPECT_TRUE(focused);
        EXPECT_TRUE(answerer.reports.isEmpty()) << qPrintable(answerer.reports.join(QLatin1Char('\n')));
        EXPECT_EQ(answerer.unexpected, 0);
    }
    // No case reached the fetcher, added a profile or wrote the profiles file.
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(ProfileList->Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(cProfileSettings::FilePath()));

    // Blanks around a valid port are fine; the number is what is stored.
    ModalAnswerer answerer;
    // Blanks around valid ports are trimmed: the stored texts are the bare numbers.
    answerer.then([](QWidget *editor) {
        editor->findChild<QLineEdit *>(QStringLiteral("txtHTTPPort"))->setText(QStringLiteral(" 8080 "));
        editor->findChild<QLineEdit *>(QStringLiteral("txtTelnetPort"))->setText(QStringLiteral("2323 "));
        ModalAnswerer::click(editor, QStringLiteral("cmdSave"));
    });
    frmNewProfiles editor;
    EXPECT_EQ(editor.exec(), QDialog::Accepted);
    ASSERT_EQ(ProfileList->Count(), 1);
    EXPECT_EQ(ProfileList->Item(1)->HTTPPort, QStringLiteral("8080"));
    EXPECT_EQ(ProfileList->Item(1)->TelnetPort, QStringLiteral("2323"));
    EXPECT_EQ(answerer.unexpected, 0);
}

namespace {

// Accepts connections on 127.0.0.1 and never answers; remembers which are still open.
class SilentServer
{
public:
    // Listens on a free port on localhost. Accepted sockets stay with the server and are never
    // read; open drops when the client side disconnects.
    SilentServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++accepted;
                ++open;
                QObject::connect(socket, &QTcpSocket::disconnected, [this] { --open; });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int accepted = 0;
    int open = 0;

private:
    QTcpServer m_server;
};

} // namespace

// While the test waits the pointer is busy and the button off; a receiver that never answers is
// given up after the editor's time-out with "no connection", and the connection is closed.
TEST_F(ProfileDialogsTest, ConnectionTestGivesUpOnAReceiverThatNeverAnswers)
{
    // The default time-out is checked on a throwaway editor; the tested one is cut to 300 ms.
    EXPECT_EQ(frmNewProfiles().TestTimeoutMs, 10000);
    SilentServer server;
    useHttpClient();
    bool busyWhileWaiting = false;
    bool buttonOffWhileWaiting = false;
    frmNewProfiles editor;
    editor.TestTimeoutMs = 300;
    auto *button = editor.findChild<QPushButton *>(QStringLiteral("cmdTestConnection"));
    QTimer watcher;
    // Every 5 ms, once the server has the connection, samples the cursor and the button, until the
    // wait cursor has been seen.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (server.accepted > 0 && !busyWhileWaiting) {
            busyWhileWaiting =
                QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            buttonOffWhileWaiting = !button->isEnabled();
        }
    });
    watcher.start(5);
    ModalAnswerer answerer;
    QString text;
    answerer.then([&](QWidget *dialog) {
        text = messageText(dialog);
        press(dialog, QMessageBox::Ok);
    });
    editor.findChild<QLineEdit *>(QStringLiteral("txtIP"))->setText(QStringLiteral("127.0.0.1"));
    editor.findChild<QLineEdit *>(QStringLiteral("txtHTTPPort"))->setText(QString::number(server.port()));
    ModalAnswerer::click(&editor, QStringLiteral("cmdTestConnection"));
    // After the time-out: text 809, exactly one connection, cursor and button restored, and the
    // client must close its socket so open drops to 0.
    EXPECT_EQ(text, mdLanguage::LoadLanguageString(809));
    EXPECT_EQ(server.accepted, 1);
    EXPECT_TRUE(busyWhileWaiting);
    EXPECT_TRUE(buttonOffWhileWaiting);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(testsupport::waitFor([&] { return server.open == 0; }));
    EXPECT_EQ(answerer.unexpected, 0);
}

// Closing the editor while its test waits ends the request at once: no message comes later.
TEST_F(ProfileDialogsTest, ClosingTheEditorCancelsItsConnectionTest)
{
    // Three ways to end the editor while the test waits: Cancel (Command2), the window's close,
    // and Save.
    for (const char *how : {"Command2", "close box", "cmdSave"}) {
        SCOPED_TRACE(how);
        SilentServer server;
        useHttpClient();
        frmNewProfiles editor; // the default time-out: a test that is not cancelled shows 809
        QTimer closer;
        // The closer acts only once the server has accepted, so the test is sure to be waiting; it
        // stops itself so it acts once.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (server.accepted == 0)
                return;
            closer.stop();
            if (QLatin1String(how) == QLatin1String("close box"))
                editor.close();
            else
                ModalAnswerer::click(&editor, QLatin1String(how));
        });
        ModalAnswerer answerer;
        answerer.then([&](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("txtIP"))->setText(QStringLiteral("127.0.0.1"));
            dialog->findChild<QLineEdit *>(QStringLiteral("txtHTTPPort"))
                ->setText(QString::number(server.port()));
            // Started inside the editor's exec, the closer ticks within the wait the click starts.
            closer.start(5);
            ModalAnswerer::click(dialog, QStringLiteral("cmdTestConnection"));
        });
        editor.exec();
        EXPECT_TRUE(testsupport::waitFor([&] { return server.open == 0; }));
        // Waiting 100 ms more gives a late message time to show; none may, so unexpected stays 0.
        testsupport::settle(100);
        EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST(Splash, PictureByColourSchemeAndStatusLine)
{
    // Linux with Metallic gives 2; an empty scheme, Windows 2000 with NormalColor and the
    // lower-case "normalcolor" each give 3.
    EXPECT_EQ(frmSplash::PictureIndex(QStringLiteral("Linux"), QStringLiteral("Metallic")), 2);
    EXPECT_EQ(frmSplash::PictureIndex(QStringLiteral("Linux"), QString()), 3);
    EXPECT_EQ(
        frmSplash::PictureIndex(QStringLiteral("Microsoft Windows 2000"), QStringLiteral("NormalColor")), 3);
    EXPECT_EQ(frmSplash::PictureIndex(QStringLiteral("Linux"), QStringLiteral("normalcolor")), 3);

    frmSplash splash;
    splash.Initialize();
    int shown = 0;
    // Exactly one of the four Image_Splash labels is visible after Initialize.
    for (int i = 0; i < 4; ++i)
        shown += splash.findChild<QLabel *>(QStringLiteral("Image_Splash_%1").arg(i))->isVisibleTo(&splash);
    EXPECT_EQ(shown, 1);
    splash.SetCaption(QString());
    EXPECT_EQ(splash.findChild<QLabel *>(QStringLiteral("lblStatus"))->text(), QString());
    // The splash keeps its fixed size of 450 × 258.
    EXPECT_EQ(splash.size(), QSize(450, 258));
}

// The status line keeps its one line at the bottom edge for a short text, grows upwards for a long
// one, and shortens at its end a text longer than the splash has room for, never running past it.
TEST(Splash, StatusLineWrapsAndShortensWhatItHasNoRoomFor)
{
    frmSplash splash;
    splash.show();
    const auto *line = splash.findChild<QLabel *>(QStringLiteral("lblStatus"));
    const QString sentence = QStringLiteral("Eine andere Kopie speichert noch ihre Einstellungen. ");
    // The text fits when its wrapped bounding rectangle lies inside the label's contents and the
    // label lies inside the splash.
    const auto fits = [&] {
        const QRect needs =
            line->fontMetrics().boundingRect(line->contentsRect(), Qt::TextWordWrap, line->text());
        return line->contentsRect().contains(needs) && splash.rect().contains(line->geometry());
    };
    splash.SetCaption(QStringLiteral("Starting..."));
    // The one-line geometry is the reference for growing and for the return.
    const QRect oneLine = line->geometry();
    EXPECT_TRUE(fits());

    splash.SetCaption(sentence.repeated(2));
    EXPECT_EQ(line->text(), sentence.repeated(2));
    // Two sentences keep the bottom edge and grow the label upwards.
    EXPECT_EQ(line->geometry().bottom(), oneLine.bottom());
    EXPECT_GT(line->height(), oneLine.height());
    EXPECT_TRUE(fits());

    const QString endless = sentence.repeated(40);
    splash.SetCaption(endless);
    // Forty sentences are cut to a prefix of the text that ends in an ellipsis, U+2026, and is
    // still longer than one sentence.
    EXPECT_TRUE(line->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(endless.startsWith(line->text().chopped(1))) << qPrintable(line->text());
    EXPECT_GT(line->text().size(), sentence.size());
    EXPECT_TRUE(fits());

    splash.SetCaption(QStringLiteral("Starting..."));
    // A short text again brings back exactly the one-line geometry.
    EXPECT_EQ(line->geometry(), oneLine);
}
