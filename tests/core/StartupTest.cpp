// Start-up on a fresh data folder and on one with a profile: the order of the dialogs, the
// splash out of the topmost band while the new-profile dialog is open, the created folder and
// identifier, the removed installer, the caption; closing the main window saves user.dat.
#include "core/dialogs/frmSplash.h"
#include "core/errors/ProcedureStack.h"
#include "core/errors/modException.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ClosingLock.h"
#include "core/settings/ProtectedData.h"
#include "core/start/mdStart.h"
#include "mainwindow/ClosingSaves.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "tests/core/CoreFixture.h"
#include "tests/mainwindow/TextFit.h"
#include "tests/support/PrintQString.h"
#include "tests/support/StoredAsTheProgram.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>
#include <unistd.h>

using namespace qhs;
using coretest::CoreTest;
using coretest::ModalAnswerer;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class StartupTest : public CoreTest
{
protected:
    std::unique_ptr<cMainWindowBase> start()
    {
        return mdStart::Main([] { return std::make_unique<frmQuillhavenSuite>(); });
    }
};

} // namespace

TEST_F(StartupTest, FirstStartAsksForLanguageAndProfileThenShowsTheMainWindow)
{
    const QString cache = mdFolder::GetInternetCacheFolder();
    QDir().mkpath(cache);
    QFile installer(cache + QStringLiteral("/Update.exe"));
    ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
    installer.close();
    installer.setPermissions(QFileDevice::ReadOwner);

    ModalAnswerer answerer;
    bool splashTopmostDuringDialog = true;
    QString splashStatus;
    answerer.then([](QWidget *dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("frmLanguages"));
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("List1"));
        const auto english = list->findItems(QStringLiteral("English"), Qt::MatchExactly);
        ASSERT_FALSE(english.isEmpty());
        list->setCurrentItem(english.first());
        ModalAnswerer::click(dialog, QStringLiteral("Command1"));
    });
    answerer.then([&](QWidget *dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("frmNewProfiles"));
        EXPECT_EQ(dialog->parentWidget(), static_cast<QWidget *>(SplashWindow));
        splashTopmostDuringDialog = SplashWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        splashStatus = SplashWindow->findChild<QLabel *>(QStringLiteral("lblStatus"))->text();
        dialog->findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("Demo"));
        dialog->findChild<QLineEdit *>(QStringLiteral("txtPasswort"))->setText(QStringLiteral("dreambox"));
        ModalAnswerer::click(dialog, QStringLiteral("cmdSave"));
    });

    auto window = start();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(answerer.unexpected, 0);
    EXPECT_EQ(answerer.seen, (QStringList{QStringLiteral("frmLanguages"), QStringLiteral("frmNewProfiles")}));
    EXPECT_FALSE(splashTopmostDuringDialog);
    EXPECT_EQ(splashStatus, mdLanguage::LoadLanguageString(104));
    EXPECT_EQ(SplashWindow, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("QuillhavenSuite Version 2 (Build: %1.%2.0.%3)")
                                         .arg(QHS_VERSION_MAJOR)
                                         .arg(QHS_VERSION_MINOR)
                                         .arg(QHS_VERSION_REVISION));
    EXPECT_EQ(LanguageId, QStringLiteral("Resource.English"));
    EXPECT_TRUE(QFileInfo(dataFolder()).isDir());
    EXPECT_FALSE(installer.exists());
    EXPECT_EQ(UserSettings.GUID.size(), 36);
    EXPECT_EQ(CurrentProfile->ProfileName, QStringLiteral("Demo"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(CallTrail().top(), nullptr);

    // Closing saves user.dat (with the identifier) and the profiles.
    const QString guid = UserSettings.GUID;
    window->close();
    ClosingSaves::Finish(window.get());
    EXPECT_TRUE(QFileInfo::exists(mdSettings::FilePath()));
    UserSettings = cUserSettings();
    mdSettings::Properties_Load();
    EXPECT_EQ(UserSettings.GUID, guid);

    // Second start: no dialog, the stored profile is current, the identifier stays.
    ModalAnswerer quiet;
    auto again = start();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(quiet.seen.isEmpty());
    EXPECT_EQ(CurrentProfile->ProfileName, QStringLiteral("Demo"));
    EXPECT_EQ(CurrentProfile->Passwort, QStringLiteral("dreambox"));
    EXPECT_EQ(UserSettings.GUID, guid);
    again->close();
}

TEST_F(StartupTest, CancelledNewProfileStillOpensTheMainWindow)
{
    makeDataFolder();
    LanguageId = QStringLiteral("Resource.German");
    testsupport::storeLanguage();
    ModalAnswerer answerer;
    answerer.then([](QWidget *dialog) { ModalAnswerer::click(dialog, QStringLiteral("Command2")); });
    auto window = start();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(answerer.seen, QStringList{QStringLiteral("frmNewProfiles")});
    EXPECT_EQ(ProfileList->Count(), 0);
    window->close();
}

// Another copy's close still writes the data folder: the start says so on the splash, waits, and
// reads what that close wrote, the language too.
TEST_F(StartupTest, AStartWaitsForAnotherCopysCloseAndReadsWhatItWrote)
{
    makeDataFolder();
    LanguageId = QStringLiteral("Resource.German");
    testsupport::storeLanguage();
    const QString waiting = mdLanguage::LoadLanguageString(4440);
    UserSettings = cUserSettings();
    UserSettings.GUID = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    testsupport::storeAsTheClose(0);
    ProfileList = std::make_shared<cProfileSettings>();
    ProfileList->Add(QStringLiteral("Demo"), QStringLiteral("127.0.0.1"), QStringLiteral("root"), QString(),
                     QStringLiteral("23"), QStringLiteral("80"));
    testsupport::storeProfiles();

    // As another copy's close holds it: its files are written once the splash shows the first text.
    auto otherClose = std::make_unique<ClosingLock>();
    const QString loading = mdLanguage::LoadLanguageString(100);
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!otherClose || !SplashWindow)
            return;
        const QString status = SplashWindow->findChild<QLabel *>(QStringLiteral("lblStatus"))->text();
        if (status != waiting && status != loading)
            return;
        shown = status;
        LanguageId = QStringLiteral("Resource.English");
        testsupport::storeLanguage();
        UserSettings.GUID = QStringLiteral("{00000000-0000-0000-0000-000000000002}");
        testsupport::storeAsTheClose(0);
        otherClose.reset();
    });
    poll.start(10);
    ModalAnswerer quiet;
    auto window = start();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(quiet.seen.isEmpty());
    EXPECT_EQ(shown, waiting);
    EXPECT_EQ(LanguageId, QStringLiteral("Resource.English"));
    EXPECT_EQ(UserSettings.GUID, QStringLiteral("{00000000-0000-0000-0000-000000000002}"));
    window->close();
    ClosingSaves::Finish(window.get());
}

namespace {

// Each text the splash shows as it is shown, with what its status line cuts: a text that runs past
// the line's room or the line past the splash, or a text changed other than shortened at its end.
class SplashTexts : public QObject
{
public:
    SplashTexts() { QCoreApplication::instance()->installEventFilter(this); }
    QStringList shown;
    QStringList cut;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *splash = qobject_cast<frmSplash *>(watched);
        if (splash && event->type() == QEvent::Show && splash != m_splash) {
            m_splash = splash;
            measure(splash, splash->findChild<QLabel *>(QStringLiteral("lblStatus"))->text());
            connect(splash, &frmSplash::CaptionShown, this,
                    [this, splash](const QString &text) { measure(splash, text); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void measure(const frmSplash *splash, const QString &text)
    {
        shown << text;
        const auto *line = splash->findChild<QLabel *>(QStringLiteral("lblStatus"));
        cut << mainwindowtest::cutTexts(splash);
        if (!splash->rect().contains(line->geometry()))
            cut << QStringLiteral("\"%1\" lies at %2,%3 %4x%5")
                       .arg(text)
                       .arg(line->x())
                       .arg(line->y())
                       .arg(line->width())
                       .arg(line->height());
        // Shortened only at its end.
        const QString kept = QString(line->text()).remove(QChar(0x2026));
        if (line->text() != text && (kept.isEmpty() || !text.startsWith(kept)))
            cut << QStringLiteral("\"%1\" shown as \"%2\"").arg(text, line->text());
    }
    const frmSplash *m_splash = nullptr;
};

} // namespace

// Every text of a start fits the splash in each language: while another copy's close still writes
// (the waiting text), without a profile (the new-profile text) and through the main window's load.
TEST_F(StartupTest, EveryTextOfTheStartFitsTheSplash)
{
    for (const char *language : {"Resource.English", "Resource.German"}) {
        SCOPED_TRACE(language);
        QDir(dataFolder()).removeRecursively();
        makeDataFolder();
        LanguageId = QString::fromLatin1(language);
        testsupport::storeLanguage();
        auto otherClose = std::make_unique<ClosingLock>();
        const QString waiting = mdLanguage::LoadLanguageString(4440);
        SplashTexts texts;
        QTimer release;
        QObject::connect(&release, &QTimer::timeout, [&] {
            if (texts.shown.contains(waiting))
                otherClose.reset();
        });
        release.start(10);
        ModalAnswerer answerer;
        answerer.then([](QWidget *dialog) { ModalAnswerer::click(dialog, QStringLiteral("Command2")); });
        auto window = start();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(answerer.seen, QStringList{QStringLiteral("frmNewProfiles")});
        for (const qint16 id : {4660, 4440, 100, 101, 102, 104, 103, 105, 106, 107})
            EXPECT_TRUE(texts.shown.contains(mdLanguage::LoadLanguageString(id))) << id;
        // The splash reads in the start's order: what it says first it never says again later.
        EXPECT_EQ(texts.shown.indexOf(mdLanguage::LoadLanguageString(4660)), 0);
        EXPECT_EQ(texts.shown.lastIndexOf(mdLanguage::LoadLanguageString(4660)), 0);
        EXPECT_EQ(texts.shown.last(), mdLanguage::LoadLanguageString(107));
        EXPECT_GT(texts.shown.size(), 30);
        EXPECT_EQ(texts.cut, QStringList());
        window->close();
        ClosingSaves::Finish(window.get());
    }
}

// Another copy's close outlasts the start's bound: the splash says so, and the start goes on with the
// files as they are.
TEST_F(StartupTest, AStartThatWaitedItsBoundSaysSoOnTheSplash)
{
    makeDataFolder();
    LanguageId = QStringLiteral("Resource.English");
    testsupport::storeLanguage();
    ProfileList->Add(QStringLiteral("Demo"), QStringLiteral("127.0.0.1"), QStringLiteral("root"), QString(),
                     QStringLiteral("23"), QStringLiteral("80"));
    testsupport::storeProfiles();
    auto otherClose = std::make_unique<ClosingLock>();
    QStringList shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!SplashWindow)
            return;
        const QString status = SplashWindow->findChild<QLabel *>(QStringLiteral("lblStatus"))->text();
        if (shown.isEmpty() || shown.last() != status)
            shown << status;
    });
    poll.start(10);
    ModalAnswerer quiet;
    auto window = start();
    otherClose.reset();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(quiet.seen.isEmpty());
    const int waiting = int(shown.indexOf(mdLanguage::LoadLanguageString(4440)));
    EXPECT_GE(waiting, 0) << qPrintable(shown.join(QLatin1Char('|')));
    EXPECT_GT(shown.indexOf(mdLanguage::LoadLanguageString(4781)), waiting)
        << qPrintable(shown.join(QLatin1Char('|')));
    EXPECT_EQ(CurrentProfile->ProfileName, QStringLiteral("Demo"));
    window->close();
    ClosingSaves::Finish(window.get());
}

// A stored language whose file is gone no longer blocks the start: a message names it, the chooser
// offers the installed languages, and start-up goes on.
TEST_F(StartupTest, MissingLanguageFallsBackToTheChooser)
{
    makeDataFolder();
    LanguageId = QStringLiteral("Resource.Nowhere");
    testsupport::storeLanguage();
    ModalAnswerer answerer;
    answerer.continueErrors();
    QString message;
    answerer.then([&](QWidget *dialog) {
        message = qobject_cast<QMessageBox *>(dialog)->text();
        qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
    });
    answerer.then([](QWidget *dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("frmLanguages"));
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("List1"));
        list->setCurrentItem(list->findItems(QStringLiteral("English"), Qt::MatchExactly).first());
        ModalAnswerer::click(dialog, QStringLiteral("Command1"));
    });
    answerer.then([](QWidget *dialog) { ModalAnswerer::click(dialog, QStringLiteral("Command2")); });
    auto window = start();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(answerer.reports.isEmpty()) << qPrintable(answerer.reports.join(QLatin1Char('\n')));
    EXPECT_TRUE(message.contains(QStringLiteral("Nowhere"))) << qPrintable(message);
    EXPECT_EQ(LanguageId, QStringLiteral("Resource.English"));
    EXPECT_EQ(answerer.seen.mid(1),
              (QStringList{QStringLiteral("frmLanguages"), QStringLiteral("frmNewProfiles")}));
    window->close();
}

// Damaged language, settings and profile files: each is named in a plain message and set aside
// with its bytes, the start goes on with defaults (the language chooser, the new-profile dialog),
// and closing the window writes fresh files beside the kept copies.
TEST_F(StartupTest, DamagedStoredFilesAreSetAsideAndTheStartGoesOn)
{
    makeDataFolder();
    const QStringList files = {mdLanguage::FilePath(), mdSettings::FilePath(), cProfileSettings::FilePath()};
    for (const QString &path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("damaged " + path.toUtf8());
    }
    ModalAnswerer answerer;
    answerer.continueErrors();
    QStringList messages;
    const auto message = [&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        ASSERT_NE(box, nullptr);
        messages << box->text();
        box->button(QMessageBox::Ok)->click();
    };
    answerer.then(message);
    answerer.then([](QWidget *dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("frmLanguages"));
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("List1"));
        list->setCurrentItem(list->findItems(QStringLiteral("English"), Qt::MatchExactly).first());
        ModalAnswerer::click(dialog, QStringLiteral("Command1"));
    });
    answerer.then(message);
    answerer.then(message);
    answerer.then([](QWidget *dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("frmNewProfiles"));
        ModalAnswerer::click(dialog, QStringLiteral("Command2"));
    });
    auto window = start();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(answerer.reports.isEmpty()) << qPrintable(answerer.reports.join(QLatin1Char('\n')));
    EXPECT_EQ(answerer.unexpected, 0);
    ASSERT_EQ(messages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(messages[i].contains(files[i] + QStringLiteral(".damaged"))) << qPrintable(messages[i]);
        EXPECT_EQ(readAll(files[i] + QStringLiteral(".damaged")), "damaged " + files[i].toUtf8());
    }
    EXPECT_EQ(LanguageId, QStringLiteral("Resource.English"));
    EXPECT_EQ(UserSettings.SplitterMain, cUserSettings().SplitterMain);
    window->close();
    ClosingSaves::Finish(window.get());
    for (const QString &path : files) {
        EXPECT_EQ(readAll(path + QStringLiteral(".damaged")), "damaged " + path.toUtf8());
        // The run added no profile: it has nothing to write of them.
        EXPECT_EQ(QFileInfo::exists(path), path != cProfileSettings::FilePath()) << qPrintable(path);
    }
}

// Every message at start-up (a damaged user.dat, a damaged key) opens over the splash: the splash
// leaves the topmost band while it is open and goes back to it afterwards.
TEST_F(StartupTest, NoStartUpMessageIsCoveredByTheSplash)
{
    makeDataFolder();
    LanguageId = QStringLiteral("Resource.English");
    testsupport::storeLanguage();
    ProfileList->Add(QStringLiteral("Demo"), QStringLiteral("a"), QStringLiteral("root"),
                     QStringLiteral("pw"), QStringLiteral("23"), QStringLiteral("80"));
    testsupport::storeProfiles();
    for (const QString &path : {mdSettings::FilePath(), ProtectedData::KeyFilePath()}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("damaged");
    }
    ModalAnswerer answerer;
    answerer.continueErrors();
    QList<bool> topmostUnderMessage;
    for (int i = 0; i < 2; ++i)
        answerer.then([&](QWidget *dialog) {
            topmostUnderMessage << SplashWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
        });
    // The splash's band whenever no message is open, the last one seen before the splash closes.
    std::optional<bool> topmostAfter;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (SplashWindow && !QApplication::activeModalWidget() && topmostUnderMessage.size() == 2)
            topmostAfter = SplashWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
    probe.start(0);
    auto window = start();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(answerer.reports.isEmpty()) << qPrintable(answerer.reports.join(QLatin1Char('\n')));
    EXPECT_EQ(answerer.unexpected, 0);
    EXPECT_EQ(topmostUnderMessage, (QList<bool>{false, false}));
    EXPECT_EQ(topmostAfter, std::optional<bool>(true));
    window->close();
    ClosingSaves::Finish(window.get());
}

// Without any language file no text can be shown: start-up stops cleanly with the report.
TEST_F(StartupTest, NoLanguageAtAllStopsStartUpCleanly)
{
    QTemporaryDir noLanguages;
    qputenv("QHS_LANGUAGES_DIR", QFile::encodeName(noLanguages.path()));
    makeDataFolder();
    LanguageId = QStringLiteral("Resource.Nowhere");
    testsupport::storeLanguage();
    ModalAnswerer answerer;
    answerer.continueErrors();
    auto window = start();
    qunsetenv("QHS_LANGUAGES_DIR");
    EXPECT_EQ(window, nullptr);
    ASSERT_EQ(answerer.reports.size(), 1);
    EXPECT_TRUE(answerer.reports.first().contains(QStringLiteral("Procedure Name:\tMain")));
    EXPECT_EQ(SplashWindow, nullptr);
    EXPECT_EQ(CallTrail().top(), nullptr);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == QStringLiteral("frmSplash"));
}

TEST_F(StartupTest, HookEventEndsTheProcessAtOnceWithoutSaving)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process (re-run of this test) writes into a folder named after its parent.
    auto sharedData = [](pid_t parent) {
        return QDir::tempPath() + QStringLiteral("/qhs-hook-end-%1").arg(parent);
    };
    QDir(sharedData(getpid())).removeRecursively();
    EXPECT_EXIT(
        {
            qputenv("XDG_DATA_HOME", QFile::encodeName(sharedData(getppid())));
            QDir().mkpath(mdFolder::GetProgramDataFolder());
            frmQuillhavenSuite window;
            window.show();
            QFile marker(mdFolder::GetProgramDataFolder() + QStringLiteral("/started"));
            marker.open(QIODevice::WriteOnly);
            marker.close();
            modException::RaiseException(12, 0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");
    const QString folder = sharedData(getpid()) + QStringLiteral("/QuillhavenSuite");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/started")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/user.dat")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/profiles.dat")));
    QDir(sharedData(getpid())).removeRecursively();
}
