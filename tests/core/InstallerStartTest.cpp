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

#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QThread>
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
        writeFile(m_installer, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + QFile::encodeName(m_marker) + "'\n");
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
    // The started installer runs detached: wait a little for its marker.
    QByteArray waitForMarker() const
    {
        for (int i = 0; i < 100 && !QFile::exists(m_marker); ++i)
            QThread::msleep(20);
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
// server process of the program runs, neither an object's nor the idle spare that followed it.
TEST_F(InstallerStartTest, NoServerProcessRunsWhenTheInstallerStarts)
{
    qhs::component::setProgramFolder(testsupport::binDir());
    qhs::component::keepSpareProcesses(true); // an install at exit above ended them
    auto object = qhs::component::ComponentObject::createOutOfProcess(QStringLiteral("cKestrine"));
    bool answered = false;
    QObject::connect(object.get(), &qhs::component::ComponentObject::callFailed, [&] { answered = true; });
    object->call(QStringLiteral("NoSuchMethod"));
    ASSERT_TRUE(testsupport::waitFor([&] { return answered; }, 20000));
    QList<qint64> servers;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            servers = testsupport::childCommandLines(QCoreApplication::applicationPid(), "kestrine").keys();
            return servers.size() == 2;
        },
        20000))
        << "no spare";

    // The installer names those of them that still run (an ended one not yet reaped has ended).
    const QByteArray marker = QFile::encodeName(m_marker);
    QByteArray script = "#!/bin/sh\n{ printf 'running:'; for p in";
    for (const qint64 pid : servers)
        script += ' ' + QByteArray::number(pid);
    script += "; do grep -qs '^State:[[:space:]]*[^Z]' /proc/$p/status && printf ' %s' $p; done; } > '" +
              marker + ".tmp'; mv '" + marker + ".tmp' '" + marker + "'\n";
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
    EXPECT_EQ(waitForMarker(), QByteArray("running:"));
}
