// Event information of the current recording: one request 500 ms after the last move, one at a
// time, the answer in the panel.
#include "recordings/EventInformation.h"
#include "core/helpers/ScreenPointer.h"
#include "core/settings/ProgramState.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"
#include "platform/inet/InetTypes.h"
#include "platform/ui/Grid.h"
#include "recordings/MovieColumns.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/support/PrintQString.h"
#include "tests/support/WaitFor.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <signal.h>

using namespace qhs::recordings;
using qhs::ui::Grid;

namespace {

// An event-information server that notes its requests; the test raises the answer.
class ScriptedKestrine : public qhs::component::ServerObject
{
public:
    explicit ScriptedKestrine(QList<QVariantList> *requests) : m_requests(requests) {}
    QVariant call(const QString &, const QVariantList &args) override
    {
        m_requests->append(args);
        return {};
    }
    void tell(const QString &reason) { raise(QStringLiteral("Message"), {reason}); }
    void answer(const QString &name, bool dolby)
    {
        raise(QStringLiteral("Fertig"),
              {QStringLiteral("long"), QStringLiteral("90 min"), name, dolby, true});
    }

private:
    QList<QVariantList> *m_requests;
};

struct Panel : RecordingInfoPanel
{
    void SetName(const QString &t) override { calls << QStringLiteral("Name ") + t; }
    void SetCurrentName(const QString &t) override { calls << QStringLiteral("CurrentName ") + t; }
    void SetNowDescription(const QString &t) override { calls << QStringLiteral("Now ") + t; }
    void SetAC3(bool on, bool hide) override { calls << QStringLiteral("AC3 %1 %2").arg(on).arg(hide); }
    void SetFormat(bool on, bool hide) override { calls << QStringLiteral("Format %1 %2").arg(on).arg(hide); }
    QStringList calls;
};

class EventInformationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordingstest::useFreshProgramState(dataHome);
        AddMovieColumns(grid);
        for (int i = 1; i <= 10; ++i) {
            grid.AddRow();
            grid.SetCellValue(i, MovieColumn::Reference,
                              QStringLiteral("1:0:1:0:0:0:0:0:0:0:/hdd/movie/r%1.ts").arg(i));
        }
        timer.setInterval(100);
        QObject::connect(&timer, &QTimer::timeout, [this] { info.Timer1_Timer(); });
        info.CreateServer = [this] {
            auto server = std::make_unique<ScriptedKestrine>(&requests);
            servers.append(server.get());
            return std::make_unique<qhs::kestrine::KestrineClient>(
                qhs::component::ComponentObject::createInProcess(std::move(server)));
        };
    }
    void select(int row)
    {
        grid.SetSelectedRow(row);
        info.grdMovies_SelectionChange(row, 1);
    }
    // The real server program asks the receiver on this loopback port about row 2; the status texts
    // go to `statusTexts`.
    void askRealServer(quint16 httpPort)
    {
        qhs::component::setProgramFolder(testsupport::binDir());
        auto profile = std::make_shared<qhs::cProfiles>();
        profile->IP = QStringLiteral("127.0.0.1");
        profile->HTTPPort = QString::number(httpPort);
        qhs::CurrentProfile = profile;
        info.CreateServer = [] { return qhs::kestrine::KestrineClient::create(); };
        QObject::connect(&info, &EventInformation::StatusText,
                         [this](const QString &text) { statusTexts << text; });
        select(2);
    }

    QTemporaryDir dataHome;
    Grid grid;
    Panel panel;
    QTimer timer; // the window's Timer1
    EventInformation info{grid, panel, timer};
    QList<QVariantList> requests;
    QList<ScriptedKestrine *> servers;
    QStringList statusTexts;
};

} // namespace

TEST_F(EventInformationTest, TenQuickMovesGiveOneRequestForTheLastRow)
{
    for (int row = 1; row <= 10; ++row)
        select(row);
    ASSERT_TRUE(testsupport::waitFor([&] { return requests.size() == 1; }));
    testsupport::settle(700);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].value(5).toString(), QStringLiteral("/hdd/movie/r10.eit"));
    EXPECT_EQ(requests[0].value(6).toString(), QStringLiteral("/hdd/movie/r10.ts"));
    EXPECT_FALSE(info.Timer1.isActive());
    EXPECT_EQ(panel.calls, (QStringList{"Name ", "CurrentName ", "Now ", "AC3 0 1", "Format 0 1"}));

    // A move while the request runs waits for its answer, then asks for the row then current.
    panel.calls.clear();
    select(3);
    testsupport::settle(700);
    EXPECT_EQ(requests.size(), 1);
    servers.last()->answer(QStringLiteral("Tatort"), true);
    ASSERT_TRUE(testsupport::waitFor([&] { return requests.size() == 2; }));
    EXPECT_EQ(panel.calls.mid(0, 5),
              (QStringList{"Name Tatort", "CurrentName 90 min", "Now long", "AC3 1 0", "Format 1 0"}));
    EXPECT_EQ(requests[1].value(6).toString(), QStringLiteral("/hdd/movie/r3.ts"));
}

TEST_F(EventInformationTest, NoEventShowsNaAndALostServerFreesTheNextRequest)
{
    select(2);
    ASSERT_TRUE(testsupport::waitFor([&] { return requests.size() == 1; }));
    panel.calls.clear();
    servers.last()->answer(QString(), true);
    ASSERT_TRUE(testsupport::waitFor([&] { return info.lcKestrine() == nullptr; }));
    EXPECT_EQ(panel.calls,
              (QStringList{"Name n/a", "CurrentName 90 min", "Now long", "AC3 0 1", "Format 0 1"}));

    select(4);
    ASSERT_TRUE(testsupport::waitFor([&] { return requests.size() == 2; }));
    emit info.lcKestrine()->serverFailed(QStringLiteral("gone"));
    EXPECT_EQ(info.lcKestrine(), nullptr);
    select(5);
    ASSERT_TRUE(testsupport::waitFor([&] { return requests.size() == 3; }));

    // No current cell when the delay ends: nothing is asked.
    servers.last()->answer(QStringLiteral("x"), false);
    ASSERT_TRUE(testsupport::waitFor([&] { return info.lcKestrine() == nullptr; }));
    select(0);
    testsupport::settle(700);
    EXPECT_EQ(requests.size(), 3);
}

// No information with a reason from the server (an event file too large to be one): the status bar
// says why instead of "Done."; the next request's answer is done again.
TEST_F(EventInformationTest, TheServersReasonForNoInformationReachesTheStatusBar)
{
    QStringList statuses;
    QObject::connect(&info, &EventInformation::StatusText, [&](const QString &text) { statuses << text; });
    select(2);
    ASSERT_TRUE(testsupport::waitFor([&] { return requests.size() == 1; }));
    servers.last()->tell(QStringLiteral("too large"));
    servers.last()->answer(QString(), false);
    ASSERT_TRUE(testsupport::waitFor([&] { return info.lcKestrine() == nullptr; }));
    EXPECT_TRUE(panel.calls.contains(QStringLiteral("Name n/a")));
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.last(), QStringLiteral("too large"));

    select(3);
    ASSERT_TRUE(testsupport::waitFor([&] { return requests.size() == 2; }));
    servers.last()->answer(QStringLiteral("Tatort"), false);
    ASSERT_TRUE(testsupport::waitFor([&] { return info.lcKestrine() == nullptr; }));
    EXPECT_EQ(statuses.last(), recordingstest::text(2002));
}

// A call the server refuses frees the next request like a lost server; a reload of the list
// empties the panel and drops the running request's answer (its row is gone).
TEST_F(EventInformationTest, ARefusedCallFreesTheNextRequestAndAReloadEmptiesThePanel)
{
    QStringList statuses;
    QObject::connect(&info, &EventInformation::StatusText, [&](const QString &text) { statuses << text; });
    select(2);
    ASSERT_TRUE(testsupport::waitFor([&] { return requests.size() == 1; }));
    emit info.lcKestrine()->callFailed(QStringLiteral("GetEITInfo"), QStringLiteral("refused"));
    EXPECT_EQ(info.lcKestrine(), nullptr);
    // Said in the user's language, with the server's own words after it.
    using recordingstest::text;
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.last(), text(3861).arg(text(3791)) + QStringLiteral("refused"));

    select(3);
    ASSERT_TRUE(testsupport::waitFor([&] { return requests.size() == 2; }));
    panel.calls.clear();
    info.ClearInformation();
    // The request's server is released: its answer can no longer reach the panel.
    EXPECT_EQ(info.lcKestrine(), nullptr);
    EXPECT_EQ(panel.calls, (QStringList{"Name ", "CurrentName ", "Now ", "AC3 0 1", "Format 0 1"}));
    EXPECT_FALSE(info.Timer1.isActive());
}

// The real server program, killed while it waits for a receiver that never answers: the status says
// what happened, not "Done.", and the next request can run. Killed after a change to another
// profile's receiver, the failure is not that receiver's: the status bar hears nothing of it.
TEST_F(EventInformationTest, AKilledServerIsReportedAsWhatHappened)
{
    qhs::component::setProgramFolder(testsupport::binDir());
    QTcpServer silent; // takes connections and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    info.CreateServer = [] { return qhs::kestrine::KestrineClient::create(); };
    QStringList statuses;
    QObject::connect(&info, &EventInformation::StatusText, [&](const QString &text) { statuses << text; });
    for (const bool profileChanged : {false, true}) {
        SCOPED_TRACE(profileChanged ? "after a profile change" : "same profile");
        statuses.clear();
        auto profile = std::make_shared<qhs::cProfiles>();
        profile->IP = QStringLiteral("127.0.0.1");
        profile->HTTPPort = QString::number(silent.serverPort());
        qhs::CurrentProfile = profile;
        select(profileChanged ? 3 : 2);
        ASSERT_TRUE(testsupport::waitFor([&] { return info.lcKestrine() != nullptr; }));
        QString failure;
        QObject::connect(info.lcKestrine(), &qhs::kestrine::KestrineClient::serverFailed,
                         [&](const QString &message) { failure = message; });
        const qint64 pid = info.lcKestrine()->object()->serverProcessId();
        ASSERT_GT(pid, 0);
        if (profileChanged) {
            auto other = std::make_shared<qhs::cProfiles>(*profile);
            other->IP = QStringLiteral("127.0.0.2");
            qhs::CurrentProfile = other;
        }
        ::kill(pid_t(pid), SIGKILL);
        ASSERT_TRUE(testsupport::waitFor([&] { return info.lcKestrine() == nullptr; }, 30000));
        ASSERT_FALSE(failure.isEmpty());
        if (profileChanged) {
            EXPECT_TRUE(statuses.isEmpty()) << statuses.join('|').toStdString();
        } else {
            ASSERT_FALSE(statuses.isEmpty());
            EXPECT_EQ(statuses.last(), failure);
            EXPECT_NE(statuses.last(), recordingstest::text(2002));
        }
    }
}

// The receiver's page grows past the largest answer taken in: the panel shows no information and
// the status bar says why, not "Done.".
TEST_F(EventInformationTest, AnAnswerPastTheLargestTakenInIsReportedAsWhatHappened)
{
    QTcpServer endless;
    ASSERT_TRUE(endless.listen(QHostAddress::LocalHost));
    // Answers once the request is read: a close with the request unread would reset the connection.
    QObject::connect(&endless, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = endless.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
                    return;
                socket->readAll();
                socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n");
                socket->write(QByteArray(qhs::inet::MaxAnswerBytes + 1024, 'x'));
                socket->disconnectFromHost();
            });
        }
    });
    askRealServer(endless.serverPort());
    ASSERT_TRUE(testsupport::waitFor([&] { return info.lcKestrine() != nullptr; }));
    ASSERT_TRUE(testsupport::waitFor([&] { return info.lcKestrine() == nullptr; }, 60000));
    EXPECT_TRUE(panel.calls.contains(QStringLiteral("Name n/a")));
    // The server program speaks the language of the data folder: German, as none is chosen there.
    qhs::LanguageId = QStringLiteral("Resource.German");
    using recordingstest::text;
    const QString why = text(3862) + text(3782).arg(qhs::inet::MaxAnswerBytes / (1024 * 1024));
    qhs::LanguageId = QStringLiteral("Resource.English");
    ASSERT_FALSE(statusTexts.isEmpty());
    EXPECT_EQ(statusTexts.last(), why);
}

// The profile changes while the request runs: the old receiver's answer leaves the panel empty and
// the pointer normal; the next request asks the new receiver and shows its answer.
TEST_F(EventInformationTest, AnAnswerFromTheReceiverOfTheProfileBeforeIsNotShown)
{
    auto first = std::make_shared<qhs::cProfiles>();
    first->IP = QStringLiteral("127.0.0.1");
    qhs::CurrentProfile = first;
    select(2);
    ASSERT_TRUE(testsupport::waitFor([&] { return requests.size() == 1; }));
    panel.calls.clear();
    auto other = std::make_shared<qhs::cProfiles>(*first);
    other->IP = QStringLiteral("127.0.0.2");
    qhs::CurrentProfile = other;
    servers.last()->answer(QStringLiteral("Tatort"), true);
    ASSERT_TRUE(testsupport::waitFor([&] { return info.lcKestrine() == nullptr; }));
    EXPECT_TRUE(panel.calls.isEmpty()) << panel.calls.join('|').toStdString();
    EXPECT_EQ(qhs::CurrentScreenPointer(), qhs::ScreenPointer::Default);

    select(3);
    ASSERT_TRUE(testsupport::waitFor([&] { return requests.size() == 2; }));
    EXPECT_EQ(requests[1].value(1).toString(), QStringLiteral("127.0.0.2"));
    servers.last()->answer(QStringLiteral("Tatort"), true);
    ASSERT_TRUE(testsupport::waitFor([&] { return info.lcKestrine() == nullptr; }));
    EXPECT_TRUE(panel.calls.contains(QStringLiteral("Name Tatort")));
}
