// The installer runs at exit only when its detached Ed25519 signature verifies against the
// publisher key; otherwise nothing runs and the user learns why and where the file is.
#include "CoreFixture.h"
#include "DialogScript.h"

#include "core/helpers/mdLanguage.h"
#include "core/update/InstallerStart.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"
#include "platform/component/SpareProcesses.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QThread>
#include <csignal>
#include <sodium.h>

using namespace qhs::InstallerStart;

namespace {

class InstallerStartTest : public coretest::CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(m_pk, m_sk);
        QDir().mkpath(qhs::mdFolder::GetInternetCacheFolder());
        m_marker = home() + QStringLiteral("/ran.txt");
        m_installer = qhs::InstallerStart::InstallerPath();
        // A script installer that records its arguments.
        writeFile(m_installer, installerScript("printf '%s|' \"$@\""));
    }
    // An installer that runs `commands` and puts what they print in the marker whole, so that a
    // marker that exists has all of it.
    QByteArray installerScript(const QByteArray &commands) const
    {
        const QByteArray marker = QFile::encodeName(m_marker);
        return "#!/bin/sh\n{ " + commands + "; } > '" + marker + ".tmp'; mv '" + marker + ".tmp' '" + marker +
               "'\n";
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray sign(const QByteArray &bytes) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(bytes.constData()),
                             quint64(bytes.size()), m_sk);
        return signature;
    }
    QString publicKey() const
    {
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(m_pk), sizeof m_pk).toBase64());
    }
    // The started installer runs detached, and a busy machine may start it late: wait until its
    // marker is there.
    QByteArray waitForMarker() const
    {
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(m_marker) && clock.elapsed() < testsupport::WaitMs)
            QThread::msleep(20);
        return readFile(m_marker);
    }
    QString sigPath() const { return m_installer + QStringLiteral(".sig"); }

    unsigned char m_pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char m_sk[crypto_sign_SECRETKEYBYTES];
    QString m_marker;
    QString m_installer;
};

} // namespace

TEST_F(InstallerStartTest, GoodSignatureStartsTheInstallerWithItsArguments)
{
    writeFile(sigPath(), sign(readFile(m_installer)));
    const Result result = VerifyAndStart(m_installer, sigPath(), publicKey(),
                                         {QStringLiteral("/SILENT"), QStringLiteral("a b;$(x)")});
    ASSERT_EQ(result.outcome, Outcome::Started) << result.detail.toStdString();
    // Each argument arrives as it is: no shell in between.
    EXPECT_EQ(waitForMarker(), QByteArray("/SILENT|a b;$(x)|"));
}

TEST_F(InstallerStartTest, NothingRunsWithoutAValidSignatureOrKey)
{
    const QByteArray good = sign(readFile(m_installer));
    QByteArray flipped = good;
    flipped[5] = char(flipped[5] ^ 1);
    unsigned char otherPk[crypto_sign_PUBLICKEYBYTES], otherSk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(otherPk, otherSk);
    const QString otherKey =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(otherPk), sizeof otherPk).toHex());
    const struct
    {
        const char *name;
        std::optional<QByteArray> signature; // nullopt: no signature file
        QString key;
        Outcome expected;
    } cases[] = {
        {"no key", good, QString(), Outcome::NoKey},
        {"key is no key", good, QStringLiteral("not a key"), Outcome::BadKey},
        {"missing signature", std::nullopt, publicKey(), Outcome::NoSignature},
        {"bad signature", flipped, publicKey(), Outcome::BadSignature},
        {"signature of another key", good, otherKey, Outcome::BadSignature},
        {"truncated signature", good.left(40), publicKey(), Outcome::BadSignature},
        {"signature of other content", sign("something else"), publicKey(), Outcome::BadSignature},
    };
    for (const auto &c : cases) {
        QFile::remove(sigPath());
        if (c.signature)
            writeFile(sigPath(), *c.signature);
        const Result result = VerifyAndStart(m_installer, sigPath(), c.key, {QStringLiteral("/SILENT")});
        EXPECT_EQ(result.outcome, c.expected) << c.name;
        EXPECT_TRUE(QFile::exists(m_installer)) << c.name << ": the file is kept";
    }
    QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(m_marker));
    EXPECT_EQ(VerifyAndStart(home() + QStringLiteral("/missing.exe"), sigPath(), publicKey(), {}).outcome,
              Outcome::NoFile);
}

TEST_F(InstallerStartTest, SignatureAsBase64TextAndKeyAsHexAreAccepted)
{
    writeFile(sigPath(), sign(readFile(m_installer)).toBase64() + "\n");
    const QString hexKey =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(m_pk), sizeof m_pk).toHex());
    EXPECT_EQ(VerifyAndStart(m_installer, sigPath(), hexKey, {QStringLiteral("x")}).outcome,
              Outcome::Started);
    EXPECT_EQ(waitForMarker(), QByteArray("x|"));
}

TEST_F(InstallerStartTest, AtExitTheUserIsToldWhyAndWhere)
{
    dialogtest::DialogScript answerer;
    QString shown;
    answerer.then([&](QWidget *dialog) {
        shown = static_cast<QMessageBox *>(dialog)->text();
        static_cast<QMessageBox *>(dialog)->accept();
    });
    // Nothing to install: no box at all.
    qhs::InstallUpdateOnExit = false;
    StartUpdateOnExit(nullptr);
    EXPECT_TRUE(answerer.seen.isEmpty());

    // A signed installer but no key set in system.ini (the default).
    writeFile(sigPath(), sign(readFile(m_installer)));
    qhs::InstallUpdateOnExit = true;
    StartUpdateOnExit(nullptr);
    EXPECT_EQ(answerer.seen, QStringList{QStringLiteral("msgInstallerNotStarted")});
    EXPECT_TRUE(shown.contains(qhs::mdLanguage::LoadLanguageString(467)));
    EXPECT_TRUE(shown.contains(qhs::mdLanguage::LoadLanguageString(1610)));
    EXPECT_TRUE(shown.contains(m_installer));
    QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(m_marker));

    // With the publisher key set, the same installer starts with "/SILENT" and nothing is shown.
    makeDataFolder();
    {
        QSettings settings(dataFolder() + QStringLiteral("/system.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("UpdatePublicKey"), publicKey());
    }
    EXPECT_EQ(PublisherKey(), publicKey());
    StartUpdateOnExit(nullptr);
    EXPECT_EQ(waitForMarker(), QByteArray("/SILENT|"));
    EXPECT_EQ(answerer.seen.size(), 1);
}

// The installer replaces the program's files, the server programs among them: when it starts, no
// server process of the program runs, neither an object's nor the idle spare that followed it, nor
// the spare an object made right before took (answered or not yet), and none starts after the wait.
// The wait ends the program's servers for the rest of its life, so each case runs in a process of
// its own.
TEST(InstallerStartServers, NoServerProcessRunsWhenTheInstallerStarts)
{
    for (const char *client :
         {"AnObjectAndItsSpare", "AnObjectMadeRightBefore", "AnObjectMadeRightBeforeOnAStoppedSpare"}) {
        SCOPED_TRACE(client);
        const testsupport::OwnTestRun program = testsupport::runOwnTest(
            "QHS_INSTALLER_CLIENT", QStringLiteral("InstallerStartClient.%1").arg(client));
        ASSERT_TRUE(program.finished) << qPrintable(program.output);
        EXPECT_EQ(program.exitCode, 0) << qPrintable(program.output);
        EXPECT_TRUE(program.output.contains("[  PASSED  ] 1 test")) << qPrintable(program.output);
    }
}

namespace {

class InstallerStartClient : public InstallerStartTest
{
protected:
    void SetUp() override
    {
        InstallerStartTest::SetUp();
        if (!qEnvironmentVariableIsSet("QHS_INSTALLER_CLIENT"))
            GTEST_SKIP() << "a client half of InstallerStartServers";
        qhs::component::setProgramFolder(testsupport::binDir());
    }

    // The running server processes of this program.
    static QList<qint64> servers()
    {
        return testsupport::childCommandLines(QCoreApplication::applicationPid(), "kestrine").keys();
    }

    // An object whose server answered, and the spare that followed it.
    qhs::component::ComponentPtr objectAndSpare()
    {
        auto object = qhs::component::ComponentObject::createOutOfProcess(QStringLiteral("cKestrine"));
        bool answered = false;
        QObject::connect(object.get(), &qhs::component::ComponentObject::callFailed,
                         [&] { answered = true; });
        object->call(QStringLiteral("NoSuchMethod"));
        EXPECT_TRUE(testsupport::waitFor([&] { return answered; }, 20000));
        EXPECT_TRUE(testsupport::waitFor([&] { return servers().size() == 2; }, 20000)) << "no spare";
        return object;
    }

    // Installs at exit with an installer that names the server processes of this program that run
    // as it starts (an ended one not yet reaped has ended), and then watches that none runs or
    // starts while the program goes on for a while.
    void installAndExpectNoServer()
    {
        // Only shell built-ins in the loop: a process start per entry of /proc takes seconds on a
        // busy machine.
        const QByteArray script =
            installerScript("printf 'running:'; for stat in /proc/[0-9]*/stat; do "
                            "read -r pid name state parent rest 2>/dev/null < \"$stat\" || continue; "
                            "[ \"$name\" = '(kestrine)' ] && [ \"$parent\" = " +
                            QByteArray::number(QCoreApplication::applicationPid()) +
                            " ] && [ \"$state\" != Z ] && printf ' %s' \"$pid\"; done");
        writeFile(m_installer, script);
        writeFile(sigPath(), sign(script));
        makeDataFolder();
        {
            QSettings settings(dataFolder() + QStringLiteral("/system.ini"), QSettings::IniFormat);
            settings.setValue(QStringLiteral("UpdatePublicKey"), publicKey());
        }
        qhs::InstallUpdateOnExit = true;
        StartUpdateOnExit(nullptr);
        qhs::InstallUpdateOnExit = false;
        EXPECT_TRUE(servers().isEmpty()) << "right after the wait";
        EXPECT_EQ(waitForMarker(), QByteArray("running:"));
        QList<qint64> seen;
        testsupport::waitFor(
            [&] {
                seen += servers();
                return false;
            },
            2500);
        EXPECT_TRUE(seen.isEmpty()) << "a server started after the wait";
    }
};

TEST_F(InstallerStartClient, AnObjectAndItsSpare)
{
    const auto object = objectAndSpare();
    installAndExpectNoServer();
}

// The object takes the spare and the installer starts before the spare answered it.
TEST_F(InstallerStartClient, AnObjectMadeRightBefore)
{
    const auto first = objectAndSpare();
    const auto second = qhs::component::ComponentObject::createOutOfProcess(QStringLiteral("cKestrine"));
    installAndExpectNoServer();
    EXPECT_FALSE(second->isAlive());
}

// So too when the spare it took reads nothing and is killed at the end of the wait.
TEST_F(InstallerStartClient, AnObjectMadeRightBeforeOnAStoppedSpare)
{
    const auto first = objectAndSpare();
    QList<qint64> spare = servers();
    spare.removeOne(first->serverProcessId());
    ASSERT_EQ(spare.size(), 1);
    ::kill(pid_t(spare[0]), SIGSTOP);
    const auto second = qhs::component::ComponentObject::createOutOfProcess(QStringLiteral("cKestrine"));
    ASSERT_EQ(second->serverProcessId(), spare[0]);
    installAndExpectNoServer();
    EXPECT_FALSE(second->isAlive());
}

} // namespace
