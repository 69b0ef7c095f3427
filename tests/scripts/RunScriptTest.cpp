// scripts/run.sh --demo on a machine without a display. `cmake` and `xvfb-run` are stand-ins on the
// PATH: the first builds nothing, the second keeps a copy of the demo's data folder instead of
// starting the program. What the demo lays out must be what the program reads.
#include "core/helpers/mdLanguage.h"
#include "core/profiles/frmNewProfiles.h"
#include "core/settings/mdFolder.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace qhs;

namespace {

void writeScript(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class RunScript : public coretest::CoreTest
{
};

TEST_F(RunScript, DemoWithoutDisplaySaysSoAndOpensInEnglishWithItsProfile)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString stubs = work.filePath(QStringLiteral("stubs"));
    const QString seen = work.filePath(QStringLiteral("seen"));
    QDir().mkpath(stubs);
    QDir().mkpath(seen + QStringLiteral("/QuillhavenSuite"));
    QDir().mkpath(work.filePath(QStringLiteral("tmp")));
    writeScript(stubs + QStringLiteral("/cmake"), "#!/bin/sh\necho \"$*\" >> \"$QHS_TEST_SEEN/cmake\"\n");
    writeScript(stubs + QStringLiteral("/xvfb-run"),
                "#!/bin/sh\n"
                "printf '%s\\n' \"$@\" > \"$QHS_TEST_SEEN/args\"\n"
                "cp \"$XDG_DATA_HOME/QuillhavenSuite/\"* \"$QHS_TEST_SEEN/QuillhavenSuite/\"\n"
                "mkdir -p \"$QHS_TEST_SEEN/config\"\n"
                "cp \"$XDG_CONFIG_HOME/user-dirs.dirs\" \"$QHS_TEST_SEEN/config/\"\n"
                "test -d \"$(sed -n 's/^XDG_PICTURES_DIR=\"\\(.*\\)\"$/\\1/p' "
                "\"$XDG_CONFIG_HOME/user-dirs.dirs\")\" && touch \"$QHS_TEST_SEEN/pictures-made\"\n"
                "ps -o args= --ppid \"$PPID\" > \"$QHS_TEST_SEEN/siblings\"\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("PATH"), stubs + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("TMPDIR"), work.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("QHS_TEST_SEEN"), seen);
    QProcess run;
    run.setProcessEnvironment(env);
    run.setStandardInputFile(QProcess::nullDevice());
    run.start(QStringLiteral("bash"),
              {testsupport::sourceDir() + QStringLiteral("/scripts/run.sh"), QStringLiteral("--demo")});
    ASSERT_TRUE(run.waitForFinished(150000));
    const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    ASSERT_EQ(run.exitCode(), 0) << qPrintable(out + err);

    // It says where the program runs and how to see it.
    EXPECT_TRUE(out.contains(QLatin1String("virtual display (xvfb-run)"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QLatin1String("DISPLAY=:0"))) << qPrintable(out);
    // It configures as scripts/test.sh does (one build folder and compiler cache for both), says that
    // it builds, and builds the program and what it starts, not the tests.
    EXPECT_TRUE(out.contains(QLatin1String("run.sh: building the program"))) << qPrintable(out);
    QFile cmake(seen + QStringLiteral("/cmake"));
    ASSERT_TRUE(cmake.open(QIODevice::ReadOnly));
    const QStringList calls =
        QString::fromLocal8Bit(cmake.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(calls.size(), 2) << qPrintable(calls.join(QLatin1Char('\n')));
    EXPECT_TRUE(calls[0].endsWith(
        QLatin1String("-B build -G Ninja -DQHS_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo")))
        << qPrintable(calls[0]);
    EXPECT_TRUE(calls[1].startsWith(QLatin1String("--build build"))) << qPrintable(calls[1]);
    const QStringList targets = calls[1].section(QLatin1String("--target "), 1).split(QLatin1Char(' '));
    for (const char *needed : {"quillhavensuite", "fernlow", "wendmoor", "corvath", "kestrine", "tarnwell",
                               "brackwater", "quillhaven-host", "quillhaven"})
        EXPECT_TRUE(targets.contains(QLatin1String(needed))) << needed << " " << qPrintable(calls[1]);
    const QString script = readText(testsupport::sourceDir() + QStringLiteral("/scripts/test.sh"));
    EXPECT_TRUE(script.contains(QLatin1String("source scripts/build-common.sh\n")));
    EXPECT_TRUE(script.contains(QLatin1String("\nqhs_configure\n")));
    QFile args(seen + QStringLiteral("/args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), QByteArray("-a\nbuild/bin/quillhavensuite\n"));
    // The demo folder is gone afterwards.
    EXPECT_TRUE(QDir(work.filePath(QStringLiteral("tmp"))).isEmpty());

    // The program's own readers: English without the chooser, and the demo profile.
    qputenv("XDG_DATA_HOME", QFile::encodeName(seen));
    coretest::ModalAnswerer answerer;
    mdLanguage::LoadLanguage();
    EXPECT_EQ(LanguageId, QStringLiteral("Resource.English"));
    EXPECT_EQ(answerer.unexpected, 0) << "the language chooser opened";
    ProfileList->LoadProfiles();
    ASSERT_EQ(ProfileList->Count(), 1);
    EXPECT_EQ(ProfileList->Active(), 1);
    EXPECT_EQ(CurrentProfile->ProfileName, QStringLiteral("Demo receiver"));
    EXPECT_EQ(CurrentProfile->Passwort, QStringLiteral("dreambox"));
    EXPECT_TRUE(frmNewProfiles::PortNumber(CurrentProfile->HTTPPort));
    EXPECT_TRUE(frmNewProfiles::PortNumber(CurrentProfile->TelnetPort));
    EXPECT_TRUE(answerer.reports.isEmpty());

    // Downloads and screenshots go to the demo's own folder, which is gone afterwards.
    mdSettings::Properties_Load();
    const QString demoFolders = work.filePath(QStringLiteral("tmp/quillhaven-demo."));
    EXPECT_TRUE(UserSettings.MarrowbyInitialDir.startsWith(demoFolders))
        << qPrintable(UserSettings.MarrowbyInitialDir);
    EXPECT_TRUE(UserSettings.CorvathInitialDir.startsWith(demoFolders))
        << qPrintable(UserSettings.CorvathInitialDir);
    EXPECT_EQ(UserSettings.EnableMarrowbyInitialDir, 1);
    EXPECT_EQ(UserSettings.EnableCorvathInitialDir, 1);
    // So does the wallpaper picture, which goes to the pictures folder.
    EXPECT_TRUE(QFile::exists(seen + QStringLiteral("/pictures-made")));
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(seen + QStringLiteral("/config")));
    const QString pictures = mdFolder::GetMyPicturesFolder();
    const QString downloads = mdFolder::GetDownloadFolder();
    configHome.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", configHome);
    EXPECT_EQ(pictures, UserSettings.CorvathInitialDir);
    EXPECT_EQ(downloads, UserSettings.MarrowbyInitialDir);

    // Its live TV streams for as long as the demo runs.
    const QStringList receiverArgs = readText(seen + QStringLiteral("/siblings"))
                                         .split(QLatin1Char('\n'))
                                         .filter(QStringLiteral("receiver.py"));
    ASSERT_EQ(receiverArgs.size(), 1) << qPrintable(readText(seen + QStringLiteral("/siblings")));
    EXPECT_TRUE(receiverArgs[0].contains(QLatin1String(" --stream-seconds 0 ")))
        << qPrintable(receiverArgs[0]);
}
