// A click or list request that arrives while a timer request runs (the requests serve window events
// while they wait): the second one comes from a zero-delay timer, as a user's click would. Also the
// window's stall while a large list is read.
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/ColumnTree.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Toolbar.h"
#include "tests/support/PrintQString.h"
#include "tests/support/StallProbe.h"
#include "tests/support/WaitFor.h"
#include "tests/tv/TimerWindowFixture.h"
#include "tv/TimersView.h"
#include "tv/frmAddTimerEvent.h"
#include "tv/frmEditTimerEvent.h"
#include "tv/frmTimerEvent.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace timertest;

namespace {

const QString DasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";

class TimerReentry : public TimerWindowTest
{
protected:
    void clickTimers(const char *key)
    {
        qhs::ui::Toolbar *bar = m_window->cToolbarTimerManager;
        bar->ClickButton(bar->ButtonIndex(QString::fromLatin1(key)));
    }
    // The next message box: keep its text, press `button` and queue `then` as a zero-delay timer,
    // which runs inside the request that follows the answer.
    void answerThen(QMessageBox::StandardButton button, std::function<void()> then)
    {
        answerer().then([this, button, then](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            ASSERT_NE(box, nullptr);
            messages << box->text();
            QTimer::singleShot(0, then);
            box->button(button)->click();
        });
    }
    // Runs `then` from a zero-delay timer after the step that lets window events run once before the
    // list request: so it runs while the request waits.
    static void duringTheListRequest(std::function<void()> then)
    {
        QTimer::singleShot(0, [then] { QTimer::singleShot(0, then); });
    }
    // Makes the other receiver the active profile's, as a profile change does.
    void useReceiver(testsupport::SimulatedReceiver &other)
    {
        qhs::CurrentProfile->IP = other.host();
        qhs::CurrentProfile->HTTPPort = QString::number(other.httpPort());
    }
    static QJsonObject manyTimers(int count, const QString &prefix)
    {
        QJsonArray list;
        for (int i = 0; i < count; ++i)
            list.append(QJsonObject{{"reference", DasErste},
                                    {"channel", "Das Erste"},
                                    {"description", prefix + QString::number(i)},
                                    {"start", 1800000000 + qint64(i) * 3600},
                                    {"duration", 1800},
                                    {"type", 44}});
        return QJsonObject{{"timers", list}};
    }
};

} // namespace

TEST_F(TimerReentry, SecondListRequestWhileTheFirstRunsShowsTheListOnce)
{
    view().GetTimerList();
    const QStringList once = shown();
    ASSERT_EQ(once.size(), 5);
    duringTheListRequest([this] { view().GetTimerList(); });
    view().GetTimerList();
    EXPECT_EQ(shown(), once);
    EXPECT_EQ(m_window->StatusBar1Panel1->text(), text(2002));
}

TEST_F(TimerReentry, ProfileChangeWhileTheListIsReadShowsOnlyTheNewReceiversTimers)
{
    testsupport::SimulatedReceiver other;
    other.setData(manyTimers(2, "Anderswo "));
    duringTheListRequest([this, &other] {
        useReceiver(other);
        view().GetTimerList();
    });
    view().GetTimerList();
    EXPECT_EQ(shown(), (QStringList{"Anderswo 0", "Anderswo 1"}));
    testsupport::settle(200);
    EXPECT_EQ(shown(), (QStringList{"Anderswo 0", "Anderswo 1"}));
    EXPECT_EQ(answerer().unexpected, 0);
}

// The reported crash: while the delete request runs, "Clean up" reloads the list (freeing its
// rows); the receiver answers that the timer runs and the user says Yes.
TEST_F(TimerReentry, CleanUpClickedWhileADeleteRunsIsIgnored)
{
    view().GetTimerList();
    select("Sportschau");
    answerThen(QMessageBox::Yes, [this] { clickTimers("CleanUpTimerlist"); }); // delete?
    answerMessage(QMessageBox::Yes);                                           // it runs: anyway?
    answerMessage();                                                           // deleted
    clickTimers("DeleteTimer");
    testsupport::settle(100);
    EXPECT_EQ(messages, (QStringList{text(529), text(533) + QChar(13) + QChar(13) + text(534), text(532)}));
    EXPECT_TRUE(requestsTo("/cleanupTimerList").isEmpty());
    const QStringList sent = requestsTo("/deleteTimerEvent");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1], QString(sent[0]).replace("&force=no", "&force=yes"));
    EXPECT_FALSE(shown().contains("Sportschau"));
    EXPECT_TRUE(answerer().reports.isEmpty()) << answerer().reports.join('\n').toStdString();
    // The toolbar answers again once the command has ended.
    clickTimers("CleanUpTimerlist");
    EXPECT_EQ(requestsTo("/cleanupTimerList").size(), 1);
}

TEST_F(TimerReentry, DeleteAnswerAfterAProfileChangeIsNotApplied)
{
    testsupport::SimulatedReceiver other;
    view().GetTimerList();
    select("Sportschau");
    answerThen(QMessageBox::Yes, [this, &other] {
        useReceiver(other);
        view().GetTimerList();
    });
    clickTimers("DeleteTimer");
    testsupport::settle(100);
    // The old receiver's "currently active" asks nothing and forces nothing on the new one.
    EXPECT_EQ(messages, QStringList{text(529)});
    EXPECT_EQ(requestsTo("/deleteTimerEvent").size(), 1);
    EXPECT_FALSE(other.httpPaths().contains("/deleteTimerEvent"));
    EXPECT_EQ(answerer().unexpected, 0);
    EXPECT_TRUE(answerer().reports.isEmpty()) << answerer().reports.join('\n').toStdString();
}

// A profile change while a delete's question is open: the timers of neither receiver are deleted
// and the user is told why.
TEST_F(TimerReentry, AProfileChangeDuringTheQuestionStopsDeleteAndDeleteAll)
{
    testsupport::SimulatedReceiver other;
    const QString port = qhs::CurrentProfile->HTTPPort;
    const struct
    {
        const char *key;
        const char *path;
        int question;
    } cases[] = {{"DeleteTimer", "/deleteTimerEvent", 529}, {"DeleteAllTimer", "/clearTimerList", 537}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        qhs::CurrentProfile->IP = host();
        qhs::CurrentProfile->HTTPPort = port;
        view().GetTimerList();
        select("Sportschau");
        messages.clear();
        answerer().then([this, &other](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            messages << box->text();
            useReceiver(other);
            box->button(QMessageBox::Yes)->click();
        });
        answerMessage();
        clickTimers(c.key);
        testsupport::settle(100);
        EXPECT_EQ(messages, (QStringList{text(c.question), text(3835).arg(host())}));
        EXPECT_TRUE(requestsTo(c.path).isEmpty());
        EXPECT_FALSE(other.httpPaths().contains(c.path));
    }
    EXPECT_EQ(timers().size(), 5);
    EXPECT_EQ(answerer().unexpected, 0);
}

TEST_F(TimerReentry, DoubleClickOnSaveSendsOneRequest)
{
    struct Case
    {
        const char *path;
        const char *button;
        std::function<std::unique_ptr<QDialog>()> open;
    } cases[] = {
        {"/addTimerEvent", "Command3",
         [this] {
             auto dialog = std::make_unique<qhs::tv::frmTimerEvent>();
             dialog->show();
             dialog->Intitialize(host(), user(), password(), true, 1);
             return std::unique_ptr<QDialog>(std::move(dialog));
         }},
        {"/addTimerEvent", "Command3",
         [] {
             auto dialog = std::make_unique<qhs::tv::frmAddTimerEvent>();
             const qint64 start = QDateTime(QDate(2027, 3, 1), QTime(20, 15)).toSecsSinceEpoch();
             EXPECT_TRUE(dialog->Initialisieren("Doppelklick", "Das Erste", DasErste, QString::number(start),
                                                "3600"));
             dialog->show();
             return std::unique_ptr<QDialog>(std::move(dialog));
         }},
        {"/changeTimerEvent", "Command1",
         [this] {
             auto dialog = std::make_unique<qhs::tv::frmEditTimerEvent>();
             dialog->Intitialize(host(), user(), password(), "1800040500", "44", "5400", "Tatort",
                                 "Das Erste", DasErste, "DVR", "Nothing", text(524), "");
             dialog->show();
             return std::unique_ptr<QDialog>(std::move(dialog));
         }},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QDialog> dialog = c.open();
        receiver().clearRequests();
        messages.clear();
        auto *save = dialog->findChild<QPushButton *>(c.button);
        ASSERT_NE(save, nullptr);
        if (QString(c.path) == "/addTimerEvent")
            answerMessage(); // "created"; a second save would bring a box nobody expects
        QTimer::singleShot(0, save, [save] { save->click(); });
        save->click();
        testsupport::settle(200);
        EXPECT_EQ(requestsTo(c.path).size(), 1) << c.path;
        EXPECT_EQ(answerer().unexpected, 0) << c.path;
    }
}

TEST_F(TimerReentry, WindowKeepsAnsweringWhileFiveThousandTimersAreListed)
{
    // A list this long exceeds what /__data takes: the receiver starts with it.
    QTemporaryDir folder;
    QFile data(folder.filePath("timers.json"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(QJsonDocument(manyTimers(5000, "Serie ")).toJson(QJsonDocument::Compact));
    data.close();
    testsupport::SimulatedReceiver::Options options;
    options.dataFile = data.fileName();
    testsupport::SimulatedReceiver big(options);
    useReceiver(big);
    testsupport::StallProbe probe;
    view().GetTimerList();
    const qint64 stall = probe.longestStallMs();
    EXPECT_EQ(shown().size(), 5000);
    EXPECT_LT(stall, testsupport::StallProbe::BoundMs());
}

// The window closes while the list is read from a receiver that takes the connection and never
// answers: the reading ends at once and says nothing more.
TEST_F(TimerReentry, ClosingTheWindowEndsTheListReadingAtOnce)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    qhs::CurrentProfile->IP = QStringLiteral("127.0.0.1");
    qhs::CurrentProfile->HTTPPort = QString::number(silent.serverPort());
    m_window->show();
    duringTheListRequest([this] { m_window->close(); });
    QElapsedTimer took;
    took.start();
    view().GetTimerList();
    EXPECT_LT(took.elapsed(), testsupport::AtOnceMs);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_TRUE(shown().isEmpty());
}
