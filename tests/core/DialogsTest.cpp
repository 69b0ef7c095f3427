// The language texts and chooser, the profile manager and editor (with the connection test through
// the HTTP client against the simulated receiver), and the splash, all driven offscreen.
#include "core/dialogs/frmLanguages.h"
#include "core/dialogs/frmSplash.h"
#include "core/errors/ErrorPattern.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/frmNewProfiles.h"
#include "core/profiles/frmProfiles.h"
#include "core/settings/BagFile.h"
#include "platform/language/LanguageResource.h"
#include "servers/http/clsPlumweb.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/SimulatedReceiver.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>

using namespace qhs;
using coretest::CoreTest;
using coretest::ModalAnswerer;

namespace {

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QString messageText(QWidget *dialog)
{
    auto *box = qobject_cast<QMessageBox *>(dialog);
    return box ? box->text() : QString();
}

// Clicks a message box's button of this standard kind.
void press(QWidget *dialog, QMessageBox::StandardButton which)
{
    if (auto *box = qobject_cast<QMessageBox *>(dialog))
        box->button(which)->click();
}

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
    writeText(folder() + QStringLiteral("/German.lang"),
              "# comment\n100=Erste\\nZeile\\tTab \\\\ Ende\r\n563 = Sprache wählen\n100=Später "
              "gewinnt\\nZeile\\tTab "
              "\\\\ Ende\n=kein\nkaputt\n");
    LanguageId = QStringLiteral("Resource.German");
    EXPECT_EQ(mdLanguage::LoadLanguageString(100), QStringLiteral("Später gewinnt\nZeile\tTab \\ Ende"));
    EXPECT_EQ(mdLanguage::LoadLanguageString(563), QStringLiteral(" Sprache wählen"));
    EXPECT_EQ(mdLanguage::LoadLanguageString(4711), QString()); // a number the file lacks

    for (const char *id : {"Resource.Klingon", "Resource.../German", "Resource.", "German"}) {
        LanguageId = QString::fromLatin1(id);
        EXPECT_THROW(mdLanguage::LoadLanguageString(100), RunTimeError) << id;
    }
}

TEST(LanguageFiles, ShippedLanguagesCoverTheSameNumbers)
{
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
    EXPECT_EQ(german, numbers(QStringLiteral("English.lang")));
    for (int id :
         {100, 101, 102, 103, 104, 105, 106, 107, 305, 306, 563, 800, 809, 908, 911, 1300, 1303, 1800, 2004})
        EXPECT_TRUE(german.contains(id)) << id;
}

TEST_F(LanguageFolder, ChooserListsLanguagesAndStoresTheChoice)
{
    makeDataFolder();
    writeText(folder() + QStringLiteral("/German.lang"), "563=Sprache\n305=OK\n306=Abbrechen\n1800=Neu\n");
    writeText(folder() + QStringLiteral("/English.lang"), "563=Language\n305=OK\n306=Cancel\n1800=New\n");
    writeText(folder() + QStringLiteral("/readme.txt"), "not a language");
    QDir(folder()).mkdir(QStringLiteral("Odd.lang"));

    {
        frmLanguages chooser;
        auto *list = chooser.findChild<QListWidget *>(QStringLiteral("List1"));
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral(".Odd.lang"), QStringLiteral("English"),
                                      QStringLiteral("German")}));
        EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Sprache"));
    }

    // First start: choose English; no notice during the first start.
    ModalAnswerer answerer;
    answerer.then([](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("List1"));
        list->setCurrentItem(list->findItems(QStringLiteral("English"), Qt::MatchExactly).first());
        ModalAnswerer::click(dialog, QStringLiteral("Command1"));
    });
    mdLanguage::LoadLanguage();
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
    frmLanguages().runModal();
    EXPECT_EQ(LanguageId, QStringLiteral("Resource.German"));
    EXPECT_EQ(notice, QStringLiteral("Neu"));
    EXPECT_EQ(BagFile::Read(mdLanguage::FilePath()), QByteArray::fromHex("00000000"));

    // Accept with nothing selected: nothing saved, still accepted (notice); cancel: nothing.
    QFile::remove(mdLanguage::FilePath());
    answerer.then([](QWidget *dialog) {
        dialog->findChild<QListWidget *>(QStringLiteral("List1"))->clearSelection();
        ModalAnswerer::click(dialog, QStringLiteral("Command1"));
    });
    answerer.then([](QWidget *dialog) { press(dialog, QMessageBox::Ok); });
    answerer.then([](QWidget *dialog) { ModalAnswerer::click(dialog, QStringLiteral("Command2")); });
    frmLanguages().runModal();
    frmLanguages().runModal();
    EXPECT_FALSE(QFileInfo::exists(mdLanguage::FilePath()));
    EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
}

class ProfileDialogsTest : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        makeDataFolder();
    }
    void TearDown() override { frmNewProfiles::setPageFetcher(nullptr); }
};

TEST_F(ProfileDialogsTest, NewProfileWithDefaultsBecomesCurrentAndManagerDeletes)
{
    ModalAnswerer answerer;
    answerer.then([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("Wohnzimmer"));
        dialog->findChild<QLineEdit *>(QStringLiteral("txtIP"))->setText(QStringLiteral("192.168.0.20"));
        ModalAnswerer::click(dialog, QStringLiteral("cmdSave"));
    });
    frmProfiles manager;
    EXPECT_EQ(manager.windowTitle(), mdLanguage::LoadLanguageString(911));
    ModalAnswerer::click(&manager, QStringLiteral("Command1"));
    ASSERT_EQ(ProfileList->Count(), 1);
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
    EXPECT_EQ(question, QStringLiteral("Do you really want to delete the profile\r\rKeller?"));
    ASSERT_EQ(ProfileList->Count(), 2);
    EXPECT_EQ(ProfileList->Active(), 2);
    EXPECT_EQ(CurrentProfile, ProfileList->Item(2));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Küche"));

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
    EXPECT_EQ(CurrentProfile->IP, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(ProfileList->Count(), 1);
}

// The judgement of the receiver's answers, in order: empty, "401", "404" (then the box page).
TEST_F(ProfileDialogsTest, ConnectionTestJudgesTheAnswers)
{
    struct Case
    {
        const char *name;
        QStringList answers; // per request
        QString expectedTitle;
        QString expectedText;
        int requests;
    };
    const QString noConnection = mdLanguage::LoadLanguageString(809);
    const QString refused = mdLanguage::LoadLanguageString(2004);
    const std::vector<Case> cases = {
        {"no answer", {QString()}, QStringLiteral("QuillhavenSuite"), noConnection, 1},
        {"401 anywhere",
         {QStringLiteral("<ImageInfo><firmware>4012</firmware></ImageInfo>")},
         QStringLiteral("QuillhavenSuite"),
         refused,
         1},
        {"image info",
         {QStringLiteral(
             "<ImageInfo><firmware>1.0</firmware><creator>c</creator><model>m</model><kernel><b>2.6</b>"
             "</kernel></ImageInfo>")},
         QStringLiteral("Image Info"),
         QStringLiteral("Merlin based Image found! :-)\n\nModel: m\nCreator: c\nFirmware: 1.0\nKernel:2.6"),
         1},
        {"box info with ampersand and apostrophe",
         {QStringLiteral("Error 404"),
          QStringLiteral("<boxinfo><model>DM7000</model><firmware>Tom & Jerry's</firmware>"
                         "<webinterface>3.0</webinterface></boxinfo>")},
         QStringLiteral("Image Info"),
         QStringLiteral("Model: DM7000\nFirmware: Tom & Jerry's\nWebinterface:3.0"),
         2},
        {"box page missing too",
         {QStringLiteral("Error 404"), QStringLiteral("Error 404")},
         QStringLiteral("QuillhavenSuite"),
         noConnection,
         2},
        {"not XML",
         {QStringLiteral("Error 404"), QStringLiteral("<<<")},
         QStringLiteral("Image Info"),
         QStringLiteral("Model: \nFirmware: \nWebinterface:"),
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList requested;
        QStringList answers = c.answers;
        frmNewProfiles::setPageFetcher(
            [&](const QString &ip, const QString &user, const QString &, qint16 port) {
                requested << ip + QLatin1Char(' ') + user + QLatin1Char(' ') + QString::number(port);
                return answers.isEmpty() ? QString() : answers.takeFirst();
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
        ASSERT_EQ(requested.size(), c.requests);
        EXPECT_EQ(requested.first(), QStringLiteral("box/getImageInfo root 80"));
        if (c.requests == 2) {
            EXPECT_EQ(requested[1], QStringLiteral("box/xml/boxinfo root 80"));
        }
    }
}

TEST_F(ProfileDialogsTest, ConnectionTestAgainstTheSimulatedReceiver)
{
    testsupport::SimulatedReceiver receiver;
    frmNewProfiles::setPageFetcher(
        [](const QString &ip, const QString &user, const QString &password, qint16 port) {
            clsPlumweb client;
            client.setIP(ip);
            client.setUsername(user);
            client.setPassword(password);
            client.setPort(port);
            return client.GetUrlText();
        });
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
              QStringLiteral("Model: DM7000\nFirmware: 1.07.4\nWebinterface:3.0.0-Dreambox"));
    EXPECT_EQ(receiver.httpPaths(),
              (QStringList{QStringLiteral("/getImageInfo"), QStringLiteral("/xml/boxinfo")}));
    EXPECT_EQ(run(QStringLiteral("wrong")), mdLanguage::LoadLanguageString(2004));
}

TEST_F(ProfileDialogsTest, PortThatIsNoNumberIsReported)
{
    EXPECT_EQ(frmNewProfiles::HttpPortValue(QStringLiteral("45000")), qint16(45000 - 65536));
    frmNewProfiles::setPageFetcher([](const QString &, const QString &, const QString &, qint16) {
        ADD_FAILURE() << "no request expected";
        return QString();
    });
    ModalAnswerer answerer;
    answerer.continueErrors();
    frmNewProfiles editor;
    editor.findChild<QLineEdit *>(QStringLiteral("txtHTTPPort"))->setText(QStringLiteral("achtzig"));
    ModalAnswerer::click(&editor, QStringLiteral("cmdTestConnection"));
    ASSERT_EQ(answerer.reports.size(), 1);
    EXPECT_TRUE(answerer.reports.first().contains(QStringLiteral("cmdTestConnection_Click")));
}

TEST(Splash, PictureByColourSchemeAndStatusLine)
{
    EXPECT_EQ(frmSplash::PictureIndex(QStringLiteral("Linux"), QStringLiteral("Metallic")), 2);
    EXPECT_EQ(frmSplash::PictureIndex(QStringLiteral("Linux"), QString()), 3);
    EXPECT_EQ(
        frmSplash::PictureIndex(QStringLiteral("Microsoft Windows 2000"), QStringLiteral("NormalColor")), 3);
    EXPECT_EQ(frmSplash::PictureIndex(QStringLiteral("Linux"), QStringLiteral("normalcolor")), 3);

    frmSplash splash;
    splash.Initialize();
    int shown = 0;
    for (int i = 0; i < 4; ++i)
        shown += splash.findChild<QLabel *>(QStringLiteral("Image_Splash_%1").arg(i))->isVisibleTo(&splash);
    EXPECT_EQ(shown, 1);
    splash.SetCaption(QString());
    EXPECT_EQ(splash.findChild<QLabel *>(QStringLiteral("lblStatus"))->text(), QString());
    EXPECT_EQ(splash.size(), QSize(450, 258));
}
