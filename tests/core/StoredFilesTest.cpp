// user.dat, language.dat and profiles.dat: the property-bag bytes, settings defaults, 32-bit
// values, atomic replacement, owner-only files, sealed passwords and damaged files.
#include "core/errors/ErrorPattern.h"
#include "core/errors/RunTimeError.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/BagFile.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/ProtectedData.h"
#include "core/settings/SaveOnUnload.h"
#include "core/settings/StoredFile.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "core/settings/UnreadableFile.h"
#include "core/settings/mdLanguageChoice.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PicturesHome.h"
#include "tests/support/StoredAsTheProgram.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WaitingFifo.h"
#include "tests/support/WithoutPermissionOverride.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace qhs;
using coretest::CoreTest;
using coretest::ModalAnswerer;
using testsupport::readAll;
using testsupport::writeRaw;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    stat(QFile::encodeName(path).constData(), &st);
    // The value-initialized stat struct starts zeroed, and masking with 0777 keeps only the owner,
    // group and other permission bits. File type, set-id and sticky bits are dropped, so a sticky
    // 01777 folder compares as 0777.
    return st.st_mode & 0777;
}

// Keeps the text of the next message box and presses its OK.
void takeMessage(ModalAnswerer &answerer, QString &message)
{
    // The handler is queued on the answerer for the next dialog it sees. Two calls in a row catch
    // two message boxes in the order they appear. The lambda keeps a reference to message, so the
    // string must outlive the dialog.
    answerer.then([&message](QWidget *dialog) {
        message = qobject_cast<QMessageBox *>(dialog)->text();
        qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
    });
}

// What the close writes of the settings files, written and reported at once.
QStringList saveOnUnload()
{
    // The argument passed to UnloadFiles is 0 here, as in the other tests that build the close's
    // file list.
    const mdSettings::UnloadFiles unload(0);
    StoredFileWorker worker(unload.files());
    // The worker writes every file the close would write, and wait() blocks until each result is
    // in. report() turns the results into a list of texts, one per file that failed. An empty list
    // means every file was saved.
    return unload.report(worker.wait(), nullptr);
}

PropertyBag bagOf(const QString &path)
{
    PropertyBag bag;
    // BagFile::Read takes the framed file bytes and hands back the contents that setContents
    // expects. This is the reverse of BagFile::Frame(bag.Contents()) used by the writers below.
    bag.setContents(BagFile::Read(path));
    return bag;
}

} // namespace

TEST(PropertyBag, BytesAreExactlyTheDocumentedLayout)
{
    PropertyBag bag;
    // An empty default means any non-empty text differs from it and is stored.
    bag.WriteProperty(QStringLiteral("A"), QStringLiteral("ä"), QString());
    bag.WriteProperty(QStringLiteral("N"), qint16(-2), QStringLiteral("1"));
    bag.WriteProperty(QStringLiteral("L"), qint32(40000), QStringLiteral("-9"));
    // Its value is the same as its default, so nothing is stored for D: the layout below has three
    // entries, not four.
    bag.WriteProperty(QStringLiteral("D"), QStringLiteral("-9"), QStringLiteral("-9")); // equals default
    const QByteArray expected = QByteArray::fromHex("1120"
                                                    "0100"
                                                    "1c000000"
                                                    "00000000" // header, n = 28
                                                    "03000000" // three entries
                                                    "0100"
                                                    "41"
                                                    "08"
                                                    "02000000"
                                                    "c3a4" // A: text "ä"
                                                    "0100"
                                                    "4e"
                                                    "02"
                                                    "feff" // N: 16-bit -2
                                                    "0100"
                                                    "4c"
                                                    "03"
                                                    "409c0000"); // L: 32-bit 40000
    // Frame adds the header in front of the contents, so the comparison checks header and entries
    // together. Comparing the hex strings makes a failure print readable bytes.
    EXPECT_EQ(BagFile::Frame(bag.Contents()).toHex(), expected.toHex());

    PropertyBag back;
    // The reading bag is fed the unframed contents, so this round trip tests the entries only,
    // without the header.
    back.setContents(bag.Contents());
    EXPECT_EQ(back.ReadProperty(QStringLiteral("A"), QString()), PropValue(QStringLiteral("ä")));
    EXPECT_EQ(back.ReadProperty(QStringLiteral("N"), QString()), PropValue(qint16(-2)));
    EXPECT_EQ(back.ReadProperty(QStringLiteral("L"), QString()), PropValue(qint32(40000)));
    // D is missing, so ReadProperty returns the default passed in. The next line confirms that the
    // default was not stored as an entry.
    EXPECT_EQ(back.ReadProperty(QStringLiteral("D"), QStringLiteral("-9")), PropValue(QStringLiteral("-9")));
    EXPECT_FALSE(back.contains(QStringLiteral("D")));
}

TEST(PropertyBag, ConversionsRoundHalfToEvenAndCheckRange)
{
    EXPECT_EQ(PropertyBag::toInt16(QStringLiteral(" 346 ")), 346);
    // Rounding is half to even: 2.5 goes down to 2 because 2 is even, and 3.5 goes up to 4.
    EXPECT_EQ(PropertyBag::toInt16(QStringLiteral("2.5")), 2);
    EXPECT_EQ(PropertyBag::toInt16(QStringLiteral("3.5")), 4);
    EXPECT_EQ(PropertyBag::toInt32(qint32(40000)), 40000);
    // 40000 fits in 32 bits but is above the 16-bit maximum of 32767, so the narrowing conversion
    // throws instead of wrapping.
    EXPECT_THROW(PropertyBag::toInt16(qint32(40000)), RunTimeError);
    // An empty text is no number, so it throws rather than reading as 0.
    EXPECT_THROW(PropertyBag::toInt16(QString()), RunTimeError);
}

class StoredFilesTest : public CoreTest
{
};

// A user.dat written earlier left the download start folder out when it was the documents folder:
// it reads back as the documents folder where that exists, and only without one as the download
// folder.
TEST_F(StoredFilesTest, ALeftOutDownloadStartFolderReadsAsItWasWritten)
{
    makeDataFolder();
    QTemporaryDir home;
    testsupport::PicturesHome user(home.path());
    const QString documents = home.filePath(QStringLiteral("Documents"));
    // Both rounds share one temporary home. The documents folder is removed at the start of each
    // round, so the second round really runs without it.
    for (const bool hasDocuments : {true, false}) {
        SCOPED_TRACE(hasDocuments ? "with a documents folder" : "without one");
        QDir(documents).removeRecursively();
        if (hasDocuments)
            QDir().mkpath(documents);
        // mdFolder::GetDownloadFolder() is only the expected start folder when no documents folder
        // exists.
        const QString expected = hasDocuments ? documents : mdFolder::GetDownloadFolder();
        // Without a settings file the load falls back to its defaults, which is where the
        // documents-or-download choice is made.
        QFile::remove(mdSettings::FilePath());
        mdSettings::Properties_Load();
        EXPECT_EQ(UserSettings.MarrowbyInitialDir, expected);
        // Saved as the default it is left out, and reads back the same.
        UserSettings.Vol1 = 7;
        // Vol1 is changed so the close has something to store, while MarrowbyInitialDir keeps its
        // default. The next line shows the default is left out of user.dat.
        testsupport::storeAsTheClose(2);
        EXPECT_FALSE(bagOf(mdSettings::FilePath()).contains(QStringLiteral("MarrowbyInitialDir")));
        // Resetting to a fresh cUserSettings makes sure the value checked next comes from the
        // load, not from the round before.
        UserSettings = cUserSettings();
        mdSettings::Properties_Load();
        EXPECT_EQ(UserSettings.MarrowbyInitialDir, expected);
    }
}

TEST_F(StoredFilesTest, SettingsWithoutFileAndWithMissingKeys)
{
    makeDataFolder();
    UserSettings.WindowState = 2; // kept from program start, not reset by the load
    mdSettings::Properties_Load();
    EXPECT_EQ(UserSettings.FromRect.Left, -9);
    EXPECT_EQ(UserSettings.FromRect.Bottom, -9);
    EXPECT_EQ(UserSettings.RCRect.top, -9);
    EXPECT_EQ(UserSettings.WindowState, 2);
    // Downloads start in the documents folder where it exists, else the download folder; always an
    // absolute path.
    EXPECT_EQ(UserSettings.MarrowbyInitialDir, mdFolder::GetRecordingsStartFolder());
    EXPECT_TRUE(QDir::isAbsolutePath(UserSettings.MarrowbyInitialDir));
    EXPECT_EQ(UserSettings.CorvathInitialDir, mdFolder::GetMyPicturesFolder());

    // A window rectangle still at -9 and an empty GUID are not stored; the next load reads the
    // read defaults of the missing keys.
    UserSettings.EnableMarrowbyInitialDir = 0;
    testsupport::storeAsTheClose(2);
    const PropertyBag bag = bagOf(mdSettings::FilePath());
    EXPECT_FALSE(bag.contains(QStringLiteral("FromRect.Left")));
    EXPECT_FALSE(bag.contains(QStringLiteral("GUID")));
    EXPECT_FALSE(bag.contains(QStringLiteral("WindowState")));
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("EnableMarrowbyInitialDir"), QString()), PropValue(qint16(0)));
    UserSettings = cUserSettings();
    mdSettings::Properties_Load();
    // These four values are the read defaults used for keys missing from an existing file. They
    // differ from the -9 a load without any file leaves.
    EXPECT_EQ(UserSettings.FromRect.Left, 1260);
    EXPECT_EQ(UserSettings.FromRect.Top, 105);
    EXPECT_EQ(UserSettings.FromRect.Right, 12840);
    EXPECT_EQ(UserSettings.FromRect.Bottom, 10575);
    EXPECT_EQ(UserSettings.WindowState, 2);
    EXPECT_EQ(UserSettings.GUID, QString());
}

TEST_F(StoredFilesTest, EveryValueTheProgramWritesLoadsAgain)
{
    makeDataFolder();
    mdSettings::Properties_Load();
    // 40000, -70000 and 99999 lie outside the 16-bit range. They check that such fields are stored
    // and read back as 32-bit values, not rejected as out of range.
    UserSettings.RCRect.left = 40000;
    UserSettings.RCRect.top = -70000;
    UserSettings.FromRect.Right = 40000;
    UserSettings.ExternalTelnet = 3;
    UserSettings.grdMovies_MovieName_Width = 99999;
    UserSettings.StartVLCStreamingAfterStarting = 0;
    UserSettings.iSaveScreenShotAutomatically = 1;
    UserSettings.GUID = QStringLiteral("0F0E0D0C-0000-4000-8000-000000000001");
    UserSettings.TelnetExternalPath = QStringLiteral("/usr/bin/xterm -e telnet");
    // A copy is taken before the store so the text fields can be compared after UserSettings is
    // reset.
    const cUserSettings written = UserSettings;
    testsupport::storeAsTheClose(0);
    EXPECT_EQ(bagOf(mdSettings::FilePath()).ReadProperty(QStringLiteral("RCRect.left"), QString()),
              PropValue(qint32(40000)));

    ModalAnswerer answerer;
    answerer.continueErrors();
    UserSettings = cUserSettings();
    mdSettings::Properties_Load();
    EXPECT_TRUE(answerer.reports.isEmpty());
    EXPECT_EQ(UserSettings.RCRect.left, 40000);
    EXPECT_EQ(UserSettings.RCRect.top, -70000);
    EXPECT_EQ(UserSettings.FromRect.Right, 40000);
    EXPECT_EQ(UserSettings.ExternalTelnet, 3);
    EXPECT_EQ(UserSettings.grdMovies_MovieName_Width, 99999);
    EXPECT_EQ(UserSettings.StartVLCStreamingAfterStarting, 0);
    EXPECT_EQ(UserSettings.iSaveScreenShotAutomatically, 1);
    EXPECT_EQ(UserSettings.GUID, written.GUID);
    EXPECT_EQ(UserSettings.TelnetExternalPath, written.TelnetExternalPath);
    // 0 is what a fresh cUserSettings holds. The load never sets WindowState from the file.
    EXPECT_EQ(UserSettings.WindowState, 0);
}

// A file that can't be read is named in a plain message (never the error report), set aside as
// "<name>.damaged" with its bytes, and nothing of it is used: the defaults stand.
TEST_F(StoredFilesTest, DamagedFilesAreSetAsideAndDefaultsStand)
{
    // Each value is written against the default "\x01", which none of them equals, so every given
    // entry is stored.
    auto bagFile = [](std::vector<std::pair<QString, PropValue>> values) {
        PropertyBag bag;
        for (auto &[name, value] : values)
            bag.WriteProperty(name, value, QStringLiteral("\x01"));
        return BagFile::Frame(bag.Contents());
    };
    const QByteArray good = bagFile({{QStringLiteral("SplitterMain"), QStringLiteral("500")}});
    QByteArray wrongTag = good;
    // Changing the first byte, the type tag of the framed file, makes the file unreadable, while
    // its length and contents stay valid.
    wrongTag[0] = 0x08;
    QByteArray wrongLength = good;
    // Bytes 4 to 7 hold the header's length, shown as 28 in the layout test above. Raising its
    // first byte by one makes the stated length disagree with the contents.
    wrongLength[4] = char(wrongLength[4] + 1);
    QByteArray unknownType = good;
    unknownType[12 + 4 + 2 + 12] = 0x09; // type byte of the one entry

    struct Case
    {
        const char *name;
        const char *file;
        QByteArray bytes;
        std::function<void()> check;
    };
    // 346 is the SplitterMain value when nothing is read. It shows the 500 in the damaged file was
    // not used.
    const auto settingsDefault = [] { EXPECT_EQ(UserSettings.SplitterMain, 346); };
    const auto noProfile = [] { EXPECT_EQ(ProfileList->Count(), 0); };
    // Each case names the file it damages and a check of what the program holds afterwards. In
    // every case the file's content is dropped as a whole.
    const std::vector<Case> cases = {
        {"truncated header", "user.dat", good.left(7), settingsDefault},
        {"truncated contents", "user.dat", good.left(good.size() - 1), settingsDefault},
        {"wrong type tag", "user.dat", wrongTag, settingsDefault},
        {"wrong length", "user.dat", wrongLength, settingsDefault},
        {"unknown value type", "user.dat", unknownType, settingsDefault},
        {"value of the wrong type", "user.dat",
         bagFile({{QStringLiteral("SplitterMain"), QStringLiteral("500")},
                  {QStringLiteral("SplitterMiddle"), QStringLiteral("wide")}}),
         [] {
             // SplitterMain's 500 is valid, but "wide" in SplitterMiddle makes the whole file
             // unusable, so both keep their defaults (346 and 417).
             EXPECT_EQ(UserSettings.SplitterMain, 346);
             EXPECT_EQ(UserSettings.SplitterMiddle, 417);
         }},
        {"value out of range", "user.dat",
         bagFile({{QStringLiteral("Vol1"), QStringLiteral("7")},
                  {QStringLiteral("Vol2"), QStringLiteral("70000")}}),
         [] { EXPECT_EQ(UserSettings.Vol1, 50); }},
        {"profile counter not a number", "profiles.dat",
         bagFile({{QStringLiteral("Count"), QStringLiteral("two")},
                  {QStringLiteral("Name1"), QStringLiteral("A")}}),
         noProfile},
        {"profile counter out of range", "profiles.dat",
         bagFile({{QStringLiteral("Count"), QStringLiteral("40000")}}), noProfile},
        {"truncated profiles", "profiles.dat", good.left(3), noProfile},
        {"language wrong tag", "language.dat", wrongTag,
         [] { EXPECT_EQ(LanguageId, QStringLiteral("Resource.English")); }},
    };
    // A single data folder serves every case, so it is emptied before each one.
    makeDataFolder();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : QDir(dataFolder()).entryList(QDir::Files))
            QFile::remove(dataFolder() + QLatin1Char('/') + name);
        const QString path = dataFolder() + QLatin1Char('/') + QLatin1String(c.file);
        writeRaw(path, c.bytes);
        ModalAnswerer answerer;
        answerer.continueErrors();
        QString message;
        takeMessage(answerer, message);
        // The settings and the profile list are reset, so each check sees only what this case's
        // load produced.
        UserSettings = cUserSettings();
        ProfileList = std::make_shared<cProfileSettings>();
        const QString file = QLatin1String(c.file);
        if (file == QLatin1String("user.dat")) {
            mdSettings::Properties_Load();
        } else if (file == QLatin1String("profiles.dat")) {
            ProfileList->LoadProfiles();
        } else {
            // The user chooses the language again.
            answerer.then([](QWidget *dialog) {
                auto *list = dialog->findChild<QListWidget *>(QStringLiteral("List1"));
                list->setCurrentItem(list->findItems(QStringLiteral("English"), Qt::MatchExactly).first());
                ModalAnswerer::click(dialog, QStringLiteral("Command1"));
            });
            mdLanguage::LoadLanguage();
            // The chosen language is stored through the write queue, so the test waits for the
            // queue before reading the choice back.
            StoredFileWriteQueue::WaitUntilWritten();
            EXPECT_EQ(mdLanguage::ReadLanguageChoice(), QStringLiteral("Resource.English"));
        }
        EXPECT_TRUE(answerer.reports.isEmpty()) << qPrintable(answerer.reports.join(QLatin1Char('\n')));
        EXPECT_EQ(answerer.unexpected, 0);
        // The message must name both the original path and the set-aside name. The bytes under the
        // set-aside name must be exactly the damaged ones, with no conversion.
        EXPECT_TRUE(message.contains(path)) << qPrintable(message);
        EXPECT_TRUE(message.contains(path + QStringLiteral(".damaged"))) << qPrintable(message);
        EXPECT_EQ(readAll(path + QStringLiteral(".damaged")), c.bytes);
        if (c.check)
            c.check();
    }

    // A second damaged copy does not replace the first.
    ModalAnswerer answerer;
    // Nothing is under user.dat.damaged at first, so wrongTag takes that name. The second damaged
    // file finds it taken and goes to ".damaged.2", leaving the first copy as it was.
    for (const QByteArray &bytes : {wrongTag, QByteArray("again")}) {
        writeRaw(mdSettings::FilePath(), bytes);
        // One OK press is queued per load, since each damaged file brings its own message.
        answerer.then(
            [](QWidget *dialog) { qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click(); });
        mdSettings::Properties_Load();
    }
    EXPECT_EQ(answerer.unexpected, 0);
    EXPECT_EQ(readAll(mdSettings::FilePath() + QStringLiteral(".damaged")), wrongTag);
    EXPECT_EQ(readAll(mdSettings::FilePath() + QStringLiteral(".damaged.2")), QByteArray("again"));
}

// A damaged settings file that can't be set aside (every ".damaged" name taken) stays where it is,
// and the close writes its defaults over neither it nor the profiles beside it left the same way.
TEST_F(StoredFilesTest, AFileLeftInPlaceIsNotWrittenOverAtTheClose)
{
    const QByteArray damaged("neither a settings file nor set aside");
    // Besides ".damaged", the loop fills ".damaged.2" to ".damaged.99", so every name tried for
    // the set-aside is already taken.
    for (const QString &path : {mdSettings::FilePath(), cProfileSettings::FilePath()}) {
        QDir().mkpath(QFileInfo(path).path());
        writeRaw(path, damaged);
        writeRaw(path + QStringLiteral(".damaged"), "taken");
        for (int n = 2; n < 100; ++n)
            writeRaw(path + QStringLiteral(".damaged.") + QString::number(n), "taken");
    }
    ModalAnswerer answerer;
    QString settingsMessage;
    QString profilesMessage;
    takeMessage(answerer, settingsMessage);
    // The handlers are queued in order: the settings load runs first, so its message lands in
    // settingsMessage and the profiles message in profilesMessage.
    takeMessage(answerer, profilesMessage);
    mdSettings::Properties_Load();
    ProfileList->LoadProfiles();
    EXPECT_EQ(answerer.unexpected, 0);
    // The name that is taken is the ".damaged" one.
    EXPECT_TRUE(settingsMessage.contains(mdSettings::FilePath() + QStringLiteral(".damaged: ")))
        << qPrintable(settingsMessage);
    EXPECT_TRUE(profilesMessage.contains(cProfileSettings::FilePath() + QStringLiteral(".damaged: ")))
        << qPrintable(profilesMessage);
    const mdSettings::UnloadFiles closing(0);
    StoredFileWorker worker(closing.files());
    // No file of the close may fail. Together with the two checks after the loop, this shows the
    // left-in-place files are neither written nor counted as failures.
    for (const StoredFileError &failure : worker.wait())
        EXPECT_FALSE(failure) << qPrintable(StoredFileMessage(failure));
    EXPECT_EQ(readAll(mdSettings::FilePath()), damaged);
    EXPECT_EQ(readAll(cProfileSettings::FilePath()), damaged);
}

// In a data folder that is a sticky folder for everyone, a file that can't be read is set aside only
// by a rename in the folder that holds it: never through another user's link, never over a name that
// is taken (that user's dangling link into a folder of theirs), never as a copy. Where
// it can't be, it stays where it is and the message says so; the language is chosen again without
// an error report.
TEST_F(StoredFilesTest, ASetAsideFollowsNoRefusedLinkAndNeverCopies)
{
    // chown and lchown to another user need root, so the test is skipped for anyone else.
    if (geteuid() != 0)
        GTEST_SKIP() << "making another user's link needs root";
    const QString mine = home() + QStringLiteral("/mine/private");
    const QString others = home() + QStringLiteral("/others");
    const struct
    {
        const char *file;
        bool planted; // another user's link to the user's private file, else the user's damaged file
    } cases[] = {{"profiles.dat", true}, {"user.dat", true}, {"language.dat", true}, {"profiles.dat", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.planted ? ", planted link" : ", the user's own"));
        // Each case starts from empty folders, since a planted link or a set-aside copy from the
        // case before would change the outcome.
        for (const QString &folder : {dataFolder(), others, QFileInfo(mine).path()})
            QDir(folder).removeRecursively();
        makeDataFolder();
        // 01777 makes the data folder writable by everyone with the sticky bit set, the folder
        // this test is about.
        ASSERT_EQ(::chmod(QFile::encodeName(dataFolder()).constData(), 01777), 0);
        ASSERT_TRUE(QDir().mkpath(others));
        // gid_t(-1) leaves the group unchanged. The folder belongs to the other user and is
        // writable by all, so a rename through a link into it could succeed.
        ASSERT_EQ(::chown(QFile::encodeName(others).constData(), testsupport::kOtherUser, gid_t(-1)), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(others).constData(), 0777), 0);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(mine).path()));
        writeRaw(mine, "private and damaged");
        ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0600), 0);

        const QString path = dataFolder() + QLatin1Char('/') + QLatin1String(c.file);
        const auto plant = [](const QString &target, const QString &link) {
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
                      0);
            // lchown changes the owner of the link itself, not its target, so the link counts as
            // the other user's.
            ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), testsupport::kOtherUser, gid_t(-1)), 0);
        };
        // In the planted cases the data file is the other user's link to the private file, not a
        // regular file.
        if (c.planted)
            plant(mine, path);
        else
            writeRaw(path, "damaged");
        plant(others + QLatin1Char('/') + QLatin1String(c.file), path + QStringLiteral(".damaged"));

        ModalAnswerer answerer;
        answerer.continueErrors();
        QString message;
        takeMessage(answerer, message);
        {
            // The loads run while this object is alive, and it is gone before the checks below.
            const testsupport::WithoutPermissionOverride unprivileged;
            if (QLatin1String(c.file) == QLatin1String("user.dat")) {
                mdSettings::Properties_Load();
            } else if (QLatin1String(c.file) == QLatin1String("profiles.dat")) {
                ProfileList->LoadProfiles();
            } else {
                // The choice is used; storing it is refused and said as well.
                QString refused;
                answerer.then([](QWidget *dialog) {
                    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("List1"));
                    list->setCurrentItem(
                        list->findItems(QStringLiteral("English"), Qt::MatchExactly).first());
                    ModalAnswerer::click(dialog, QStringLiteral("Command1"));
                });
                takeMessage(answerer, refused);
                mdLanguage::LoadLanguage();
                EXPECT_EQ(LanguageId, QStringLiteral("Resource.English"));
                EXPECT_TRUE(refused.startsWith(path + QStringLiteral(": "))) << qPrintable(refused);
            }
        }
        EXPECT_TRUE(answerer.reports.isEmpty()) << qPrintable(answerer.reports.join(QLatin1Char('\n')));
        EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
        // The other user's folder must stay empty: nothing was written, renamed or copied through
        // the dangling link.
        EXPECT_EQ(QDir(others).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        EXPECT_EQ(readAll(mine), QByteArray("private and damaged"));
        EXPECT_EQ(modeOf(mine), 0600u);
        EXPECT_TRUE(message.contains(path)) << qPrintable(message);
        if (c.planted) {
            // The planted link can't be set aside, so it stays a link in place. The message says
            // the file stays where it is and names no ".damaged" path.
            EXPECT_TRUE(QFileInfo(path).isSymLink());
            EXPECT_FALSE(message.contains(QStringLiteral(".damaged"))) << qPrintable(message);
            EXPECT_TRUE(message.contains(QStringLiteral("bleibt, wo sie ist"))) << qPrintable(message);
        } else {
            // ".damaged" is taken by the link, so the user's own file is renamed to ".damaged.2".
            // The original path is then gone, which shows a rename and not a copy.
            EXPECT_TRUE(message.contains(path + QStringLiteral(".damaged.2"))) << qPrintable(message);
            EXPECT_EQ(readAll(path + QStringLiteral(".damaged.2")), QByteArray("damaged"));
            EXPECT_FALSE(QFileInfo::exists(path));
        }
    }
}

TEST_F(StoredFilesTest, FilesAreReplacedAtomicallyAndProfilesAreOwnerOnly)
{
    makeDataFolder();
    ProfileList->Add(QStringLiteral("Box"), QStringLiteral("10.0.0.2"), QStringLiteral("root"),
                     QStringLiteral("pw"), QStringLiteral("23"), QStringLiteral("80"));
    testsupport::storeProfiles();
    testsupport::storeAsTheClose(0);
    const QString profiles = cProfileSettings::FilePath();
    // Both the profiles and the key file must be readable and writable by the owner only.
    EXPECT_EQ(modeOf(profiles), 0600u);
    EXPECT_EQ(modeOf(ProtectedData::KeyFilePath()), 0600u);
    EXPECT_TRUE(QFileInfo::exists(mdLanguage::FilePath()));
    // No file matching "*.new-*" may be left in the data folder after the writes succeed.
    EXPECT_EQ(QDir(dataFolder()).entryList(QStringList{QStringLiteral("*.new-*")}, QDir::Files).size(), 0);

    // A write that can't complete keeps the previous file whole and is reported.
    const QByteArray before = readAll(mdSettings::FilePath());
    const QByteArray profilesBefore = readAll(profiles);
    // Removing the owner's write bit on the folder keeps any new file from being created in it.
    QFile::setPermissions(dataFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ModalAnswerer answerer;
    answerer.continueErrors();
    UserSettings.Vol1 = 9;
    testsupport::storeAsTheClose(0);
    ProfileList->Add(QStringLiteral("Second"), QString(), QString(), QString(), QString(), QString());
    testsupport::storeProfiles();
    QFile::setPermissions(dataFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Root ignores the folder's permissions and the writes would succeed, so the checks only hold
    // for other users.
    if (geteuid() != 0) {
        // Two reports are expected, one from the settings store and one from the profiles store.
        // Each previous file must remain byte for byte.
        EXPECT_EQ(answerer.reports.size(), 2);
        EXPECT_EQ(readAll(mdSettings::FilePath()), before);
        EXPECT_EQ(readAll(profiles), profilesBefore);
    }
}

// A stored file keeps the permissions of the file it replaces, and its new copy is never wider than
// that from its creation (a umask that narrows it more is lifted once it exists); a link keeps
// pointing at it; a disk too full for the new bytes keeps the old file and says so.
TEST(StoredFile, ReplacesWholeKeepingPermissionsOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stored"));
    const struct
    {
        const char *name;
        mode_t before; // 0: no file before
        bool ownerOnly;
        mode_t mask;
        mode_t after;
    } cases[] = {
        {"a new file", 0, false, 027, 0640},
        {"a new owner-only file", 0, true, 022, 0600},
        {"a new owner-only file under a wide umask", 0, true, 0, 0600},
        {"replacing a 0600 file", 0600, false, 022, 0600},
        {"replacing a 0640 file", 0640, false, 022, 0640},
        {"replacing a 0640 file under a wide umask", 0640, false, 0, 0640},
        {"replacing a 0644 file under a narrow umask", 0644, false, 077, 0644},
        {"replacing a 0644 file owner-only", 0644, true, 022, 0600},
    };
    for (const bool named : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (named ? ", named copy" : ", unnamed copy"));
            QFile::remove(path);
            if (c.before) {
                writeRaw(path, "old");
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.before), 0);
            }
            mode_t created = 07777;
            StoredFile::Options options;
            options.ownerOnly = c.ownerOnly;
            options.namedCopy = named;
            // The callback sees the new copy's descriptor as soon as it exists, so the mode it
            // records is the one the copy was created with.
            options.created = [&](int fd) {
                struct stat st
                {
                };
                ASSERT_EQ(::fstat(fd, &st), 0);
                created = st.st_mode & 07777;
            };
            // umask returns the previous mask, which is restored right after the write so the next
            // case starts clean.
            const mode_t mask = ::umask(c.mask);
            StoredFile::Write(path, "new", options);
            ::umask(mask);
            // No bit may be set at creation that the final mode lacks. For the 0644 file under
            // umask 077, a copy created as 0600 passes, since 0600 & ~0644 is 0.
            EXPECT_EQ(created & ~c.after, 0u) << std::oct << created;
            EXPECT_EQ(readAll(path), QByteArray("new"));
            EXPECT_EQ(modeOf(path), c.after);
        }
    }

    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(path, link));
    // A write through the link replaces the file it points to. The link itself must still be a
    // link afterwards.
    StoredFile::Write(link, "through the link");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(path), QByteArray("through the link"));

    const QByteArray old = readAll(path);
    try {
        // The 8192 bytes exceed the 4096 allowed in this scope, so the write fails partway. The
        // catch checks it fails with a path error naming the file.
        testsupport::FileSizeLimit full(4096);
        StoredFile::Write(path, QByteArray(8192, 'x'));
        ADD_FAILURE() << "a write past the full disk passed";
    } catch (const RunTimeError &e) {
        EXPECT_EQ(e.number(), ErrPathAccess);
        EXPECT_TRUE(e.description().contains(path)) << e.description().toStdString();
    }
    EXPECT_EQ(readAll(path), old);
    // Only "stored" and "link" remain, so the failed write left no partial copy behind.
    // QDir::System also counts links.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

// A full disk at the close costs no stored file: settings, language and profiles keep what they
// held, and one message names each.
TEST_F(StoredFilesTest, AFullDiskAtTheCloseKeepsEveryFile)
{
    makeDataFolder();
    ProfileList->Add(QStringLiteral("Box"), QStringLiteral("10.0.0.2"), QStringLiteral("root"),
                     QStringLiteral("pw"), QStringLiteral("23"), QStringLiteral("80"));
    LanguageId = QStringLiteral("Resource.English");
    ModalAnswerer answerer;
    answerer.continueErrors();
    // A first close that saves everything gives a baseline for each file.
    ASSERT_TRUE(saveOnUnload().isEmpty());
    const QStringList files{cProfileSettings::FilePath(), mdLanguage::FilePath(), mdSettings::FilePath()};
    QList<QByteArray> before;
    for (const QString &file : files)
        before.append(readAll(file));

    // Only one message is expected for the failed close, however many files fail.
    answerer.then(
        [](QWidget *dialog) { qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click(); });
    UserSettings.Vol1 = 3;
    LanguageId = QStringLiteral("Resource.German");
    ProfileList->Add(QStringLiteral("Second"), QString(), QString(), QString(), QString(), QString());
    QStringList failures;
    {
        // Every file needs more than the 8 bytes allowed here, so all three writes fail, each
        // keeping its old bytes.
        testsupport::FileSizeLimit full(8);
        failures = saveOnUnload();
    }
    // Failures come in the order the close saves: profiles, language, settings. This matches the
    // order of files, so entry i is compared with files[i].
    ASSERT_EQ(failures.size(), 3) << qPrintable(failures.join(QLatin1Char('\n')));
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_TRUE(failures[i].contains(files[i])) << qPrintable(failures[i]);
        EXPECT_EQ(readAll(files[i]), before[i]) << qPrintable(files[i]);
    }
    EXPECT_EQ(QDir(dataFolder()).entryList(QStringList{QStringLiteral("*.new-*")}, QDir::Files).size(), 0);
}

// The close saves profiles.dat, language.dat and user.dat each on its own; what can't be written
// comes in one message naming each file, never as error reports. (Works as root too: the files are
// blocked by folders in their place, or the data folder is a file.)
TEST_F(StoredFilesTest, SaveOnUnloadNamesEveryFileThatCouldNotBeSaved)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &folder)> block;
        QStringList failed; // file names, in the order saved
    };
    // Each case blocks the files listed in failed. A folder standing under a file's name, or a
    // file standing under the data folder's name, makes the write fail even for root.
    const std::vector<Case> cases = {
        {"all writable", [](const QString &) {}, {}},
        {"profiles and settings blocked",
         [](const QString &folder) {
             QDir().mkpath(folder + QStringLiteral("/profiles.dat/x"));
             QDir().mkpath(folder + QStringLiteral("/user.dat/x"));
         },
         {QStringLiteral("profiles.dat"), QStringLiteral("user.dat")}},
        {"data folder is a file",
         [](const QString &folder) {
             QDir(folder).removeRecursively();
             writeRaw(folder, "not a folder");
         },
         {QStringLiteral("profiles.dat"), QStringLiteral("language.dat"), QStringLiteral("user.dat")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A run of its own, in a data folder of its own: it read nothing, so every file is its own.
        qputenv("XDG_DATA_HOME",
                QFile::encodeName(home() + QStringLiteral("/data-") + QLatin1String(c.name)));
        makeDataFolder();
        ProfileList = std::make_shared<cProfileSettings>();
        ProfileList->Add(QStringLiteral("Box"), QStringLiteral("10.0.0.2"), QStringLiteral("root"),
                         QStringLiteral("pw"), QStringLiteral("23"), QStringLiteral("80"));
        LanguageId = QStringLiteral("Resource.English");
        UserSettings.Vol1 = 7;
        c.block(dataFolder());

        ModalAnswerer answerer;
        answerer.continueErrors();
        QString message;
        // A message box appears only when a file fails. With nothing blocked, no handler is queued
        // and answerer.unexpected would count any dialog.
        if (!c.failed.isEmpty())
            answerer.then([&](QWidget *dialog) {
                message = qobject_cast<QMessageBox *>(dialog)->text();
                qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
            });
        const QStringList failures = saveOnUnload();

        EXPECT_TRUE(answerer.reports.isEmpty()) << qPrintable(answerer.reports.join(QLatin1Char('\n')));
        EXPECT_EQ(answerer.unexpected, 0) << qPrintable(answerer.seen.join(QLatin1Char(',')));
        ASSERT_EQ(failures.size(), c.failed.size()) << qPrintable(failures.join(QLatin1Char('\n')));
        for (int i = 0; i < failures.size(); ++i) {
            EXPECT_TRUE(failures[i].contains(dataFolder() + QLatin1Char('/') + c.failed[i]))
                << qPrintable(failures[i]);
            // Every failure text must appear inside the one message shown.
            EXPECT_TRUE(message.contains(failures[i])) << qPrintable(message);
        }
        if (!c.failed.isEmpty()) {
            // The message opens with the program's text number 1810 in the current language,
            // followed by the failures.
            EXPECT_TRUE(message.startsWith(mdLanguage::LoadLanguageString(1810))) << qPrintable(message);
        }

        // Whatever could be written was written, whatever else failed.
        const auto saved = [&](const char *file) { return !c.failed.contains(QLatin1String(file)); };
        if (saved("language.dat")) {
            LanguageId = QString();
            mdLanguage::LoadLanguage();
            EXPECT_EQ(LanguageId, QStringLiteral("Resource.English"));
        }
        if (saved("user.dat")) {
            UserSettings = cUserSettings();
            mdSettings::Properties_Load();
            EXPECT_EQ(UserSettings.Vol1, 7);
            EXPECT_EQ(UserSettings.WindowState, 0);
        }
        if (saved("profiles.dat")) {
            ProfileList->LoadProfiles();
            ASSERT_EQ(ProfileList->Count(), 1);
            EXPECT_EQ(ProfileList->Item(1)->Passwort, QStringLiteral("pw"));
        }
    }
    // The last case left a file under the data folder's name. It is removed so it does not outlast
    // the test.
    QFile::remove(dataFolder());
}

TEST_F(StoredFilesTest, ProfilesRoundTripWithSealedPasswords)
{
    makeDataFolder();
    // Ten profiles are added, with profile 3 the only one without a password.
    for (int i = 1; i <= 10; ++i)
        ProfileList->Add(QStringLiteral("Box %1").arg(i), QStringLiteral("10.0.0.%1").arg(i),
                         QStringLiteral("root"), i == 3 ? QString() : QStringLiteral("geheim-%1").arg(i),
                         QStringLiteral("23"), QStringLiteral("80"));
    ProfileList->setActive(4);
    testsupport::storeProfiles();

    const QByteArray raw = readAll(cProfileSettings::FilePath());
    // The raw file must not contain any password text in the clear.
    EXPECT_FALSE(raw.contains("geheim"));
    const PropertyBag bag = bagOf(cProfileSettings::FilePath());
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("Name10"), QString()), PropValue(QStringLiteral("Box 10")));
    // An empty password is not stored at all, and the stored passwords carry the sealed form.
    EXPECT_FALSE(bag.contains(QStringLiteral("Passwort3")));
    EXPECT_TRUE(ProtectedData::IsProtected(
        PropertyBag::toText(bag.ReadProperty(QStringLiteral("Passwort1"), QString()))));

    auto startProfile = std::make_shared<cProfiles>();
    CurrentProfile = startProfile;
    ProfileList = std::make_shared<cProfileSettings>();
    ProfileList->LoadProfiles();
    ASSERT_EQ(ProfileList->Count(), 10);
    EXPECT_EQ(ProfileList->Active(), 4);
    EXPECT_EQ(CurrentProfile, ProfileList->Item(4));
    EXPECT_EQ(ProfileList->Item(10)->Passwort, QStringLiteral("geheim-10"));
    EXPECT_EQ(ProfileList->Item(3)->Passwort, QString());
    EXPECT_EQ(ProfileList->Item(10)->IP, QStringLiteral("10.0.0.10"));

    // Remove keeps Active; Add makes the new profile active.
    ProfileList->Remove(4);
    EXPECT_EQ(ProfileList->Active(), 4);
    ProfileList->Add(QStringLiteral("New"), QString(), QString(), QString(), QStringLiteral("23"),
                     QStringLiteral("80"));
    // Nine profiles remain after the removal, so the added one is number 10 and becomes active.
    EXPECT_EQ(ProfileList->Active(), 10);
    // Only 10 profiles exist, so index 11 throws instead of returning nothing.
    EXPECT_THROW(ProfileList->Item(11), RunTimeError);
}

TEST_F(StoredFilesTest, ClearPasswordIsReadAndSealedByTheNextSave)
{
    makeDataFolder();
    PropertyBag bag;
    // Count says 2 and Active says 5, but only profile 1 has entries. The load has to cope with
    // both numbers disagreeing with what is stored.
    bag.WriteProperty(QStringLiteral("Count"), QStringLiteral("2"), QStringLiteral("0"));
    bag.WriteProperty(QStringLiteral("Active"), QStringLiteral("5"), QStringLiteral("0"));
    bag.WriteProperty(QStringLiteral("Name1"), QStringLiteral("Old"), QString());
    // The password is stored as plain text, not sealed. The load still has to accept it.
    bag.WriteProperty(QStringLiteral("Passwort1"), QStringLiteral("klartext"), QString());
    writeRaw(cProfileSettings::FilePath(), BagFile::Frame(bag.Contents()));

    auto startProfile = CurrentProfile;
    ProfileList->LoadProfiles();
    ASSERT_EQ(ProfileList->Count(), 2); // Count larger than the stored profiles: empty ones
    EXPECT_EQ(ProfileList->Item(1)->Passwort, QStringLiteral("klartext"));
    EXPECT_EQ(ProfileList->Item(2)->ProfileName, QString());
    EXPECT_EQ(CurrentProfile, startProfile); // Active beyond Count
    // Saving again rewrites the password in sealed form, so the clear text is gone from the file.
    testsupport::storeProfiles();
    EXPECT_FALSE(readAll(cProfileSettings::FilePath()).contains("klartext"));
}

TEST_F(StoredFilesTest, LostKeyKeepsEveryProfileAndReportsWithoutSecret)
{
    makeDataFolder();
    ProfileList->Add(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("root"), QStringLiteral("pw-a"),
                     QStringLiteral("23"), QStringLiteral("80"));
    ProfileList->Add(QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("root"), QStringLiteral("pw-b"),
                     QStringLiteral("23"), QStringLiteral("80"));
    testsupport::storeProfiles();
    // Removing the key file leaves the sealed passwords in profiles.dat unreadable.
    QFile::remove(ProtectedData::KeyFilePath());

    ModalAnswerer answerer;
    answerer.continueErrors();
    QString message;
    takeMessage(answerer, message);
    ProfileList = std::make_shared<cProfileSettings>();
    ProfileList->LoadProfiles();
    // Said in a plain message, not in the error report.
    EXPECT_TRUE(answerer.reports.isEmpty()) << qPrintable(answerer.reports.join(QLatin1Char('\n')));
    EXPECT_TRUE(message.contains(ProtectedData::KeyFilePath())) << qPrintable(message);
    // The message must not carry this text from the stored passwords.
    EXPECT_FALSE(message.contains(QStringLiteral("QHSP1:")));
    ASSERT_EQ(ProfileList->Count(), 2);
    EXPECT_EQ(ProfileList->Item(2)->ProfileName, QStringLiteral("B"));
    // The profile itself is kept; only its password comes back empty.
    EXPECT_EQ(ProfileList->Item(2)->Passwort, QString());
}

// A FIFO in the place of the settings or the profiles is reported and set aside, never waited on.
TEST_F(StoredFilesTest, AFifoInAStoredFilesPlaceIsReported)
{
    makeDataFolder();
    for (const QString &path : {mdSettings::FilePath(), cProfileSettings::FilePath()}) {
        SCOPED_TRACE(qPrintable(path));
        // A reader that waits gets a good empty file.
        testsupport::WaitingFifo waiting(path, BagFile::Frame(PropertyBag().Contents()));
        ASSERT_TRUE(waiting.made());
        ModalAnswerer answerer;
        answerer.continueErrors();
        QString message;
        takeMessage(answerer, message);
        if (path == mdSettings::FilePath())
            mdSettings::Properties_Load();
        else
            ProfileList->LoadProfiles();
        EXPECT_TRUE(answerer.reports.isEmpty()) << qPrintable(answerer.reports.join(QLatin1Char('\n')));
        EXPECT_TRUE(message.contains(path)) << qPrintable(message);
        // The FIFO was set aside, so nothing is left under the original name.
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

// Two copies start with one damaged settings file and the other sets it aside first: this one finds
// it gone, reads anew what stands there (nothing), says nothing, and its close saves the file.
TEST_F(StoredFilesTest, ADamagedFileAnotherCopySetAsideFirstIsReadAnew)
{
    makeDataFolder();
    const QString path = mdSettings::FilePath();
    writeRaw(path, "damaged");
    ModalAnswerer answerer;
    int reads = 0;
    // The callback runs the read. Its first run plays the other copy by renaming the file away
    // before failing with a format error.
    const bool read = UnreadableFile::ReadOrSetAside(path, [&] {
        if (reads++ == 0) {
            // Found damaged; the other copy's set-aside comes first.
            ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".damaged")));
            throw RunTimeError(ErrBadFileFormat, QStringLiteral("damaged"));
        }
        // On the second run nothing stands at the path. ReadOrSetAside returns false, and neither
        // a message nor a set-aside follows.
        BagFile::Read(path);
    });
    EXPECT_FALSE(read);
    // The file is read exactly twice: once when found damaged, and once anew after it disappeared.
    EXPECT_EQ(reads, 2);
    // Pending events get time to run, so a late message would show in answerer.seen.
    testsupport::settle(100);
    EXPECT_TRUE(answerer.seen.isEmpty()) << qPrintable(answerer.seen.join(QLatin1Char(',')));
    // The file is not marked as left in place, so the close writes user.dat as usual.
    EXPECT_FALSE(UnreadableFile::LeftInPlace(path));
    UserSettings.Vol1 = 7;
    EXPECT_TRUE(testsupport::storeAsTheClose().isEmpty());
    // Vol1 comes back as the text "7" from the bag, the form in which it was stored.
    EXPECT_EQ(bagOf(path).ReadProperty(QStringLiteral("Vol1"), QString()), PropValue(QStringLiteral("7")));
}

// A damaged language.dat at the start: the language chosen then is written once, behind the window
// (the write queue), and not again by the close.
TEST_F(StoredFilesTest, ALanguageChosenAgainAtTheStartIsWrittenOnceBehindTheWindow)
{
    makeDataFolder();
    const QString path = mdLanguage::FilePath();
    writeRaw(path, "damaged");
    // The queue is busy meanwhile: a save handed to it waits.
    std::atomic<bool> release{false};
    // This job occupies the write queue until release is set, so any save queued after it has to
    // wait.
    StoredFileWriteQueue::Add(qApp, [&release]() -> StoredFileWriteQueue::Report {
        while (!release)
            QThread::msleep(5);
        return {};
    });
    ModalAnswerer answerer;
    QString message;
    takeMessage(answerer, message);
    answerer.then([](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("List1"));
        list->setCurrentItem(list->findItems(QStringLiteral("English"), Qt::MatchExactly).first());
        ModalAnswerer::click(dialog, QStringLiteral("Command1"));
    });
    mdLanguage::LoadLanguage();
    // LoadLanguage returns while the queue is still blocked. The file must not exist yet, which
    // shows the choice was not written on the calling thread.
    const bool writtenOnTheWindowsThread = QFileInfo::exists(path);
    release = true;
    StoredFileWriteQueue::WaitUntilWritten();
    EXPECT_FALSE(writtenOnTheWindowsThread);
    EXPECT_EQ(answerer.unexpected, 0);
    EXPECT_EQ(mdLanguage::ReadLanguageChoice(), QStringLiteral("Resource.English"));
    const mdSettings::UnloadFiles closing(0);
    // language.dat is not among the close's files, so the choice is written once, by the queue
    // only.
    for (const StoredFileWorker::File &file : closing.files())
        EXPECT_NE(file.path, path);
}
