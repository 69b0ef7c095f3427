// Outside telnet clients: which program gets which arguments, through stand-in programs that
// record their arguments, one per line.
#include "mainwindow/StartTelnet.h"
#include "core/errors/RunTimeError.h"
#include "mainwindow/TelnetToolbarCommands.h"
#include "tests/mainwindow/RecordingTelnetClient.h"
#include "tests/support/PrintQString.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qhs::mainwindow;

namespace {

class StartTelnetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(pathFolder());
        // The program folder starts empty; only PuttytelBesideTheProgramComesFirst puts a puttytel
        // into it.
        QDir().mkpath(programFolder());
        for (const char *name : {"x-terminal-emulator", "puttytel"})
            writeRecorder(pathFolder() + QLatin1Char('/') + QString::fromLatin1(name));
        writeRecorder(m_dir.filePath(QStringLiteral("my client")));
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(pathFolder()) + ':' + m_oldPath);
        qputenv("QHS_RECORD", QFile::encodeName(recordFile()));
        profile.IP = QStringLiteral("receiver.local");
        profile.UserName = QStringLiteral("root");
        // The password has a space in it, and every case checks that it never turns up among the
        // recorded arguments.
        profile.Passwort = QStringLiteral("s3cret pass");
    }
    void TearDown() override
    {
        qputenv("PATH", m_oldPath);
        qunsetenv("QHS_RECORD");
    }
    void writeRecorder(const QString &path) { ASSERT_TRUE(mainwindowtest::writeRecordingClient(path)); }
    QStringList startAndRecord(qint32 choice, const QString &externalPath = QString())
    {
        // Removing the record first means a record left by an earlier case cannot be read as this
        // start's.
        QFile::remove(recordFile());
        const qint64 pid = StartTelnetClient(choice, profile, programFolder(), externalPath);
        // A pid of 0 means nothing was started, as BuiltInAndUnknownChoicesStartNothing shows, so
        // every start made here must give a non-zero one.
        EXPECT_NE(pid, 0);
        return mainwindowtest::waitForRecord(recordFile());
    }
    QString pathFolder() const { return m_dir.filePath(QStringLiteral("bin")); }
    QString programFolder() const { return m_dir.filePath(QStringLiteral("program")); }
    QString recordFile() const { return m_dir.filePath(QStringLiteral("record.txt")); }

    qhs::cProfiles profile;
    QTemporaryDir m_dir;

private:
    QByteArray m_oldPath;
};

} // namespace

TEST_F(StartTelnetTest, EachChoiceGetsItsProgramAndArgumentsButNeverThePassword)
{
    const QString client = m_dir.filePath(QStringLiteral("my client"));
    struct Case
    {
        const char *name;
        qint32 choice;
        QString telnetPort;
        QString externalPath;
        QStringList expected;
    };
    // An empty port and a port of only spaces both fall back to 23. For choice 3, quotes group
    // words as a shell would, so "a b" followed by ; gives the single argument "a b;", while ; and
    // rm -rf / reach the client as plain arguments because no shell runs.
    const Case cases[] = {
        {"system telnet, default port",
         0,
         QString(),
         QString(),
         {pathFolder() + QStringLiteral("/x-terminal-emulator"), "-e", "telnet", "receiver.local", "23"}},
        {"system telnet, profile port",
         0,
         "2323",
         QString(),
         {pathFolder() + QStringLiteral("/x-terminal-emulator"), "-e", "telnet", "receiver.local", "2323"}},
        {"puttytel from PATH",
         1,
         " ",
         QString(),
         {pathFolder() + QStringLiteral("/puttytel"), "-telnet", "receiver.local", "-P", "23"}},
        {"other program, quoted path and arguments",
         3,
         "2323",
         QLatin1Char('"') + client + "\" -x \"a b\"; rm -rf /",
         {client, "-x", "a b;", "rm", "-rf", "/"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        profile.TelnetPort = c.telnetPort;
        const QStringList recorded = startAndRecord(c.choice, c.externalPath);
        EXPECT_EQ(recorded, c.expected) << recorded.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(recorded.join(QLatin1Char(' ')).contains(profile.Passwort));
    }
}

TEST_F(StartTelnetTest, PuttytelBesideTheProgramComesFirst)
{
    // A puttytel in the program folder must win over the one the fixture put on PATH.
    writeRecorder(programFolder() + QStringLiteral("/puttytel"));
    const QStringList recorded = startAndRecord(1);
    ASSERT_FALSE(recorded.isEmpty());
    EXPECT_EQ(recorded.first(), programFolder() + QStringLiteral("/puttytel"));
}

// Where only PuTTY itself is installed (as Debian installs it), the default choice starts it with
// the same telnet arguments.
TEST_F(StartTelnetTest, PuttyTakesThePlaceOfAMissingPuttytel)
{
    const QString only = m_dir.filePath(QStringLiteral("only-putty"));
    QDir().mkpath(only);
    writeRecorder(only + QStringLiteral("/putty"));
    // PATH holds no puttytel at all, only putty and the system folders the recorder script needs.
    qputenv("PATH", QFile::encodeName(only) + ":/usr/bin:/bin"); // the recorder's own tools
    EXPECT_EQ(startAndRecord(1),
              (QStringList{only + QStringLiteral("/putty"), "-telnet", "receiver.local", "-P", "23"}));
}

TEST_F(StartTelnetTest, BuiltInAndUnknownChoicesStartNothing)
{
    // Choice 2 is the terminal in the window, so nothing outside is started; 4 and -1 are outside
    // the known choices. Both calls answer with nothing.
    for (qint32 choice : {2, 4, -1}) {
        EXPECT_EQ(StartTelnetClient(choice, profile, programFolder(), QStringLiteral("whatever")), 0);
        EXPECT_FALSE(TelnetClientFor(choice, profile, programFolder(), QString()).has_value());
    }
}

TEST_F(StartTelnetTest, ProgramThatCannotStartIsAnErrorNamingIt)
{
    // The folder is never created, so no program can be found by name.
    qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("empty"))));
    struct Case
    {
        qint32 choice;
        QString externalPath;
        QString named;
    };
    // A blank external path has no program to name, so the error falls back to the words "telnet
    // program".
    const Case cases[] = {
        {0, QString(), "x-terminal-emulator"},
        {1, QString(), "puttytel"},
        {3, "/no/such/client --flag", "/no/such/client"},
        {3, "   ", "telnet program"},
    };
    for (const Case &c : cases) {
        try {
            StartTelnetClient(c.choice, profile, programFolder(), c.externalPath);
            // This is reached only when StartTelnetClient returned without throwing.
            ADD_FAILURE() << "no error for " << c.choice;
        } catch (const qhs::RunTimeError &e) {
            EXPECT_TRUE(e.description().contains(c.named)) << e.description().toStdString();
        }
    }
}

TEST(TelnetToolbar, SixKeysHaveTheirCommandLinesOthersNone)
{
    // Keys match case-sensitively, so "clear" and "LS" give an empty command line, just as an
    // empty key does.
    const std::pair<const char *, const char *> cases[] = {
        {"Clear", "clear"}, {"ls", "ls -al"}, {"Mem", "free"}, {"df", "df -k"}, {"Top", "top"},
        {"ps", "ps"},       {"clear", ""},    {"LS", ""},      {"", ""}};
    for (const auto &[key, command] : cases)
        EXPECT_EQ(TelnetToolbarCommand(QString::fromLatin1(key)), QString::fromLatin1(command)) << key;
}
