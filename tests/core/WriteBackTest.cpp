// Two copies of the program on one data folder: each writes back only what its run changed, onto the
// files as they are on the disk then; a file it did not change is not written. The two copies are two
// writers in this process, each through the program's own path.
#include "core/helpers/mdLanguage.h"
#include "core/settings/BagFile.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/ProtectedData.h"
#include "core/settings/StoredFile.h"
#include "core/update/mdUpdateCheck.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/StoredAsTheProgram.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <sys/stat.h>
#include <thread>

using namespace qhs;
using coretest::CoreTest;
using coretest::ModalAnswerer;
using testsupport::readAll;
using testsupport::storeAsTheClose;
using testsupport::storeProfiles;
using testsupport::writeRaw;

namespace {

PropertyBag bagOf(const QString &path)
{
    PropertyBag bag;
    bag.setContents(BagFile::Read(path));
    return bag;
}

QString valueIn(const QString &path, const QString &name)
{
    return PropertyBag::toText(bagOf(path).ReadProperty(name, QStringLiteral("(none)")));
}

// The file's inode: a file written anew is another one.
ino_t inodeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

std::shared_ptr<cProfileSettings> loadedProfiles()
{
    ProfileList = std::make_shared<cProfileSettings>();
    ProfileList->LoadProfiles();
    return ProfileList;
}

class WriteBackTest : public CoreTest
{
protected:
    // A round of its own: no profiles, no profiles.dat.
    void startOver()
    {
        ProfileList = std::make_shared<cProfileSettings>();
        QFile::remove(cProfileSettings::FilePath());
        makeDataFolder();
    }
};

} // namespace

// Copy A closes while copy B runs (B waited its bound, or started before): B's close keeps A's
// settings by name, A's profiles and A's language, and writes only the value B changed.
TEST_F(WriteBackTest, ACloseKeepsWhatAnotherCopySavedMeanwhile)
{
    makeDataFolder();
    UserSettings.Vol1 = 10;
    UserSettings.Vol2 = 20;
    ProfileList->Add(QStringLiteral("Box"), QStringLiteral("10.0.0.2"), QStringLiteral("root"),
                     QStringLiteral("pw"), QStringLiteral("23"), QStringLiteral("80"));
    ASSERT_TRUE(storeAsTheClose().isEmpty());

    // Both copies start from these files.
    mdLanguage::LoadLanguage();
    mdSettings::Properties_Load();
    const auto copyB = loadedProfiles();
    const auto copyA = loadedProfiles();

    // Copy A saves a profile from its dialog and closes with other settings and another language.
    copyA->Add(QStringLiteral("Second"), QStringLiteral("10.0.0.9"), QStringLiteral("root"), QString(),
               QStringLiteral("23"), QStringLiteral("80"));
    storeProfiles();
    PropertyBag settingsOfA = bagOf(mdSettings::FilePath());
    settingsOfA.WriteProperty(QStringLiteral("Vol1"), QStringLiteral("99"), QString());
    settingsOfA.WriteProperty(QStringLiteral("AddedByALaterBuild"), QStringLiteral("kept"), QString());
    writeRaw(mdSettings::FilePath(), BagFile::Frame(settingsOfA.Contents()));
    PropertyBag languageOfA;
    languageOfA.WriteProperty(QStringLiteral("Sprache"), QStringLiteral("Resource.English"), QString());
    writeRaw(mdLanguage::FilePath(), BagFile::Frame(languageOfA.Contents()));
    const ino_t profilesOfA = inodeOf(cProfileSettings::FilePath());
    const ino_t languageFileOfA = inodeOf(mdLanguage::FilePath());

    // Copy B changed one setting only.
    ProfileList = copyB;
    UserSettings.Vol2 = 5;
    ASSERT_TRUE(storeAsTheClose().isEmpty());

    EXPECT_EQ(valueIn(mdSettings::FilePath(), QStringLiteral("Vol1")), QStringLiteral("99"));
    EXPECT_EQ(valueIn(mdSettings::FilePath(), QStringLiteral("Vol2")), QStringLiteral("5"));
    EXPECT_EQ(valueIn(mdSettings::FilePath(), QStringLiteral("AddedByALaterBuild")), QStringLiteral("kept"));
    EXPECT_EQ(inodeOf(cProfileSettings::FilePath()), profilesOfA) << "profiles.dat written again";
    EXPECT_EQ(inodeOf(mdLanguage::FilePath()), languageFileOfA) << "language.dat written again";
    const auto third = loadedProfiles();
    ASSERT_EQ(third->Count(), 2);
    EXPECT_EQ(third->Item(2)->ProfileName, QStringLiteral("Second"));

    // A close that changed nothing writes nothing.
    mdSettings::Properties_Load();
    const ino_t settings = inodeOf(mdSettings::FilePath());
    ASSERT_TRUE(storeAsTheClose().isEmpty());
    EXPECT_EQ(inodeOf(mdSettings::FilePath()), settings);
}

// Profiles by profile: what one copy removed, edited or added stays with the other copy's changes.
TEST_F(WriteBackTest, ProfilesAreWrittenBackByProfile)
{
    makeDataFolder();
    for (const char *name : {"One", "Two", "Three"})
        ProfileList->Add(QString::fromLatin1(name), QStringLiteral("10.0.0.1"), QStringLiteral("root"),
                         QStringLiteral("pw-") + QLatin1String(name), QStringLiteral("23"),
                         QStringLiteral("80"));
    ProfileList->setActive(3);
    storeProfiles();
    const auto copyA = loadedProfiles();
    const auto copyB = loadedProfiles();

    ProfileList = copyA;
    copyA->Remove(1);
    copyA->Item(1)->IP = QStringLiteral("10.0.0.2"); // Two
    storeProfiles();

    ProfileList = copyB;
    copyB->Item(3)->TelnetPort = QStringLiteral("2323"); // Three
    copyB->Add(QStringLiteral("Four"), QString(), QString(), QStringLiteral("pw-Four"), QStringLiteral("23"),
               QStringLiteral("80"));
    ASSERT_TRUE(storeAsTheClose().isEmpty());

    const auto after = loadedProfiles();
    ASSERT_EQ(after->Count(), 3);
    EXPECT_EQ(after->Item(1)->ProfileName, QStringLiteral("Two"));
    EXPECT_EQ(after->Item(1)->IP, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(after->Item(2)->ProfileName, QStringLiteral("Three"));
    EXPECT_EQ(after->Item(2)->TelnetPort, QStringLiteral("2323"));
    EXPECT_EQ(after->Item(2)->Passwort, QStringLiteral("pw-Three"));
    EXPECT_EQ(after->Item(3)->ProfileName, QStringLiteral("Four"));
    EXPECT_EQ(after->Item(3)->Passwort, QStringLiteral("pw-Four"));
    EXPECT_EQ(after->Active(), 3) << "B chose Four";
}

// One copy renames a profile while the other changes its address: both changes stand in that one
// profile, whichever saves first, also where both read a file of an earlier build (no identities).
TEST_F(WriteBackTest, ARenameAndAnotherCopysEditMeetInOneProfile)
{
    for (const bool earlierBuild : {false, true})
        for (const bool renameFirst : {true, false}) {
            SCOPED_TRACE(QStringLiteral("earlier build %1, rename first %2")
                             .arg(earlierBuild)
                             .arg(renameFirst)
                             .toStdString());
            startOver();
            if (earlierBuild) {
                PropertyBag bag;
                bag.WriteProperty(QStringLiteral("Count"), QStringLiteral("2"), QStringLiteral("0"));
                bag.WriteProperty(QStringLiteral("Active"), QStringLiteral("2"), QStringLiteral("0"));
                for (const QString &i : {QStringLiteral("1"), QStringLiteral("2")}) {
                    bag.WriteProperty(QStringLiteral("Name") + i, QStringLiteral("Shared"), QString());
                    bag.WriteProperty(QStringLiteral("IP") + i, QStringLiteral("10.0.0.") + i, QString());
                }
                writeRaw(cProfileSettings::FilePath(), BagFile::Frame(bag.Contents()));
            } else {
                for (const char *name : {"Shared", "Shared"})
                    ProfileList->Add(
                        QString::fromLatin1(name), QStringLiteral("10.0.0.%1").arg(ProfileList->Count() + 1),
                        QStringLiteral("root"), QString(), QStringLiteral("23"), QStringLiteral("80"));
                storeProfiles();
            }
            const auto copyA = loadedProfiles();
            const auto copyB = loadedProfiles();
            const auto rename = [&] {
                ProfileList = copyA;
                copyA->Item(1)->ProfileName = QStringLiteral("Home");
                storeProfiles();
            };
            const auto edit = [&] {
                ProfileList = copyB;
                copyB->Item(1)->IP = QStringLiteral("10.0.0.9");
                copyB->setActive(1);
                ASSERT_TRUE(storeAsTheClose().isEmpty());
            };
            if (renameFirst) {
                rename();
                edit();
            } else {
                edit();
                rename();
            }
            EXPECT_NE(valueIn(cProfileSettings::FilePath(), QStringLiteral("Id2")), QStringLiteral("(none)"));
            const auto after = loadedProfiles();
            ASSERT_EQ(after->Count(), 2);
            EXPECT_EQ(after->Item(1)->ProfileName, QStringLiteral("Home"));
            EXPECT_EQ(after->Item(1)->IP, QStringLiteral("10.0.0.9"));
            EXPECT_EQ(after->Item(2)->ProfileName, QStringLiteral("Shared"));
            EXPECT_EQ(after->Item(2)->IP, QStringLiteral("10.0.0.2"));
            EXPECT_EQ(after->Active(), 1) << "B chose it";
        }
}

// One copy removes the profile the other chose as the active one, in either order: the next start
// takes the first profile and says so (an earlier build reading the file takes the first too), and
// its close stores that choice.
TEST_F(WriteBackTest, AnActiveProfileAnotherCopyRemovedGivesTheFirstAndSaysSo)
{
    for (const bool removeFirst : {true, false}) {
        SCOPED_TRACE(removeFirst ? "removed first" : "chosen first");
        startOver();
        for (const char *name : {"One", "Two", "Three"})
            ProfileList->Add(QString::fromLatin1(name), QStringLiteral("10.0.0.1"), QStringLiteral("root"),
                             QString(), QStringLiteral("23"), QStringLiteral("80"));
        storeProfiles();
        const auto copyA = loadedProfiles();
        const auto copyB = loadedProfiles();
        const auto remove = [&] {
            ProfileList = copyA;
            // As the profile manager does: Three stays the active one.
            copyA->Remove(2);
            copyA->setActive(2);
            storeProfiles();
        };
        const auto choose = [&] {
            ProfileList = copyB;
            copyB->setActive(2);
            ASSERT_TRUE(storeAsTheClose().isEmpty());
        };
        if (removeFirst) {
            remove();
            choose();
        } else {
            choose();
            remove();
        }
        EXPECT_EQ(valueIn(cProfileSettings::FilePath(), QStringLiteral("Active")), QStringLiteral("1"));

        ModalAnswerer answerer;
        QString message;
        answerer.then([&](QWidget *dialog) {
            message = qobject_cast<QMessageBox *>(dialog)->text();
            qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
        });
        CurrentProfile = std::make_shared<cProfiles>();
        const auto next = loadedProfiles();
        ASSERT_EQ(next->Count(), 2);
        EXPECT_EQ(next->Active(), 1);
        EXPECT_EQ(CurrentProfile, next->Item(1));
        EXPECT_EQ(message, mdLanguage::LoadLanguageString(4840).arg(QStringLiteral("One")));
        storeProfiles();
        const auto then = loadedProfiles();
        EXPECT_EQ(then->Active(), 1);
        EXPECT_EQ(answerer.seen.size(), 1) << "said once";
        EXPECT_EQ(answerer.unexpected, 0);
    }
}

// Copy B finds the key damaged and sets it aside while copy A runs: A closes first, sealing with B's
// new key; B's close keeps that, where B could not open the password and did not change it.
TEST_F(WriteBackTest, APasswordSealedWithTheOtherCopysNewKeyStaysOpen)
{
    makeDataFolder();
    ProfileList->Add(QStringLiteral("Box"), QStringLiteral("10.0.0.2"), QStringLiteral("root"),
                     QStringLiteral("pw"), QStringLiteral("23"), QStringLiteral("80"));
    storeProfiles();
    const auto copyA = loadedProfiles();
    ASSERT_EQ(copyA->Item(1)->Passwort, QStringLiteral("pw"));

    writeRaw(ProtectedData::KeyFilePath(), "damaged");
    ModalAnswerer answerer;
    answerer.then(
        [](QWidget *dialog) { qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click(); });
    const auto copyB = loadedProfiles();
    ASSERT_EQ(copyB->Item(1)->Passwort, QString());

    ProfileList = copyA;
    copyA->Item(1)->IP = QStringLiteral("10.0.0.3");
    ASSERT_TRUE(storeAsTheClose().isEmpty());

    ProfileList = copyB;
    copyB->Item(1)->HTTPPort = QStringLiteral("8080");
    copyB->Add(QStringLiteral("New"), QString(), QString(), QStringLiteral("pw-new"), QStringLiteral("23"),
               QStringLiteral("80"));
    ASSERT_TRUE(storeAsTheClose().isEmpty());

    const auto after = loadedProfiles();
    EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
    ASSERT_EQ(after->Count(), 2);
    EXPECT_EQ(after->Item(1)->Passwort, QStringLiteral("pw"));
    EXPECT_EQ(after->Item(1)->HTTPPort, QStringLiteral("8080"));
    EXPECT_EQ(after->Item(2)->Passwort, QStringLiteral("pw-new"));
}

// Another copy set profiles.dat aside as damaged and was killed before it wrote its own: a close that
// changed no profile but holds their passwords writes them whole rather than leave no file at all.
TEST_F(WriteBackTest, ACloseFindingProfilesGoneWritesItsOwn)
{
    makeDataFolder();
    ProfileList->Add(QStringLiteral("Box"), QStringLiteral("10.0.0.2"), QStringLiteral("root"),
                     QStringLiteral("pw"), QStringLiteral("23"), QStringLiteral("80"));
    storeProfiles();
    loadedProfiles();
    ASSERT_TRUE(QFile::rename(cProfileSettings::FilePath(), cProfileSettings::FilePath() + ".damaged"));

    ASSERT_TRUE(storeAsTheClose().isEmpty());

    const auto after = loadedProfiles();
    ASSERT_EQ(after->Count(), 1);
    EXPECT_EQ(after->Item(1)->IP, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(after->Item(1)->Passwort, QStringLiteral("pw"));
    EXPECT_EQ(after->Active(), 1);
}

// Two copies decline an update at once: the second reads the list only once the first has written
// it, so both entries stay; one already listed is not written again.
TEST_F(WriteBackTest, DeclinesAtOnceKeepEveryEntry)
{
    makeDataFolder();
    const QString path = mdUpdateCheck::FilePath();
    writeRaw(path, "G-0\r\n");
    std::atomic<bool> otherDone{false};
    std::thread other;
    StoredFile::Options options;
    options.created = [&](int) {
        // The first copy's new list exists, not yet in place: the other copy declines now.
        other = std::thread([&] {
            EXPECT_FALSE(mdUpdateCheck::AppendDeclinedUpdate(path, QStringLiteral("G-B")));
            otherDone = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!otherDone && clock.elapsed() < 500)
            QThread::msleep(5);
    };
    EXPECT_FALSE(mdUpdateCheck::AppendDeclinedUpdate(path, QStringLiteral("G-A"), options));
    other.join();
    EXPECT_EQ(readAll(path), QByteArray("G-0\r\nG-A\r\nG-B\r\n"));

    const ino_t list = inodeOf(path);
    EXPECT_FALSE(mdUpdateCheck::AppendDeclinedUpdate(path, QStringLiteral("G-A")));
    EXPECT_EQ(inodeOf(path), list);
    EXPECT_EQ(readAll(path), QByteArray("G-0\r\nG-A\r\nG-B\r\n"));
}
