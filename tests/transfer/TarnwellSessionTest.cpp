// The download server program, out of process, given the queue's next row of the same receiver: the
// session a received row kept serves it without a login, and where that session is gone or ended
// oddly or keeps silent, the row logs in afresh at once and is not failed for it.
#include "tests/transfer/TarnwellFixture.h"

using namespace tarnwelltest;

namespace {

class TarnwellSessionTest : public TarnwellServerTest
{
protected:
    // One row on `object`, announced as followed by another where `keep`; its events up to Fertig.
    // `whileRunning` is called once the row was asked for.
    QList<Event> row(ComponentObject &object, quint16 port, qint64 bytes, bool keep,
                     const std::function<void(ComponentObject &)> &whileRunning = {})
    {
        QList<Event> events;
        QEventLoop loop;
        QObject::connect(&object, &ComponentObject::event, &loop,
                         [&](const QString &name, const QVariantList &args) {
                             events.append({name, args});
                             if (name == QLatin1String("Fertig"))
                                 loop.quit();
                         });
        QObject::connect(&object, &ComponentObject::failed, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        object.call(QStringLiteral("Connect"), connectArgs(port));
        if (keep)
            object.call(QStringLiteral("KeepSession"), {true});
        object.call(QStringLiteral("DownLoadFile"), downloadArgs(bytes, 1, {bytes}, qint64(-1)));
        if (whileRunning)
            whileRunning(object);
        loop.exec();
        return events;
    }

    static bool has(const QList<Event> &events, const QString &name)
    {
        return std::any_of(events.cbegin(), events.cend(), [&](const Event &e) { return e.name == name; });
    }
};

} // namespace

TEST_F(TarnwellSessionTest, TheNextRowGoesOnInTheKeptSessionOrLogsInAfresh)
{
    const QByteArray recording = pattern(319600, 'a');
    const QMap<QByteArray, Served> files{{"/hdd/movie/x.ts", {.content = recording}}};
    const struct
    {
        const char *name;
        QList<Quirk> quirks;
        bool kept;    // the first row kept its session
        int sessions; // the logins both rows took
    } cases[] = {
        {"NOOP answered", {}, true, 1},
        // A busy receiver that still answers keeps serving the session.
        {"NOOP answered a second late", {{"NOOP", "200 NOOP ok"}, {"NOOP", "200 NOOP ok", 1000}}, true, 1},
        // The receiver ends the session as the next row's commands come: they are never answered.
        {"the kept session closed meanwhile", {{"NOOP", "200 NOOP ok"}, {"NOOP", "CLOSE"}}, true, 2},
        // The network dropped it without a close: nothing is answered, the connection stays.
        {"the kept session went silent", {{"NOOP", "200 NOOP ok"}, {"NOOP", "SILENT"}}, true, 2},
        // A refusal confirms the pairing of the first row, but such a session serves no further one.
        {"NOOP refused", {{"NOOP", "500 Unknown command"}}, false, 2},
        {"NOOP turned away", {{"NOOP", "421 Timeout"}}, false, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> sessions{0};
        const Odd odd{.quirks = c.quirks};
        ScriptedPeer peer(
            [&](ScriptedPeer &p) {
                // The quirks are the first session's: a fresh login is answered as the daemon does.
                const bool first = sessions++ == 0;
                serve(p, files, Listing::AsListed, ListingTiming::AtOnce, false, first ? odd : Odd{});
            },
            2);
        ComponentPtr object = ComponentObject::createOutOfProcess(QStringLiteral("cTarnwell"));
        for (const bool keep : {true, false}) {
            SCOPED_TRACE(keep ? "first row" : "second row");
            QFile::remove(destination());
            QElapsedTimer took;
            took.start();
            const QList<Event> events = row(*object, peer.port(), recording.size(), keep);
            // A silent kept session holds the row for its short bound, not the control time-out.
            EXPECT_LT(took.elapsed(), qhs::transfer::RawFtpEngine::kResumeReplyMs + testsupport::AtOnceMs);
            ASSERT_FALSE(events.isEmpty());
            ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
            EXPECT_FALSE(events.last().args[4].toBool())
                << lastText(events, QStringLiteral("ErrorMessage")).toStdString();
            EXPECT_EQ(readAll(destination()), recording);
            // Only a row followed by another keeps its session, and only one that answered as asked.
            EXPECT_EQ(has(events, QStringLiteral("SessionKept")), keep && c.kept);
        }
        // The last row's QUIT, or the object's end, closes the session: the peer's scripts end.
        object.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        peer.finish();
        EXPECT_EQ(sessions, c.sessions);
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(TarnwellSessionTest, ACancelEndsTheWaitForASilentKeptSessionAtOnce)
{
    const QByteArray recording = pattern(319600, 'a');
    const QMap<QByteArray, Served> files{{"/hdd/movie/x.ts", {.content = recording}}};
    std::atomic<int> sessions{0};
    const Odd odd{.quirks = {{"NOOP", "200 NOOP ok"}, {"NOOP", "SILENT"}}};
    ScriptedPeer peer(
        [&](ScriptedPeer &p) {
            const bool first = sessions++ == 0;
            serve(p, files, Listing::AsListed, ListingTiming::AtOnce, false, first ? odd : Odd{});
        },
        2);
    silencesBegun = 0;
    ComponentPtr object = ComponentObject::createOutOfProcess(QStringLiteral("cTarnwell"));
    ASSERT_TRUE(has(row(*object, peer.port(), recording.size(), true), QStringLiteral("SessionKept")));

    QElapsedTimer sinceCancel;
    const QList<Event> events =
        row(*object, peer.port(), recording.size(), false, [&](ComponentObject &server) {
            ASSERT_TRUE(testsupport::waitFor([] { return silencesBegun > 0; }));
            sinceCancel.start();
            server.call(QStringLiteral("CancelFTP"), {});
        });
    ASSERT_FALSE(events.isEmpty());
    ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
    EXPECT_TRUE(events.last().args[0].toBool());
    // Ended by the cancel, before the kept session's bound would have ended the wait.
    EXPECT_LT(sinceCancel.elapsed(), qhs::transfer::RawFtpEngine::kResumeReplyMs);
    // The user's file (the first row's) stays as it was, and no login followed the cancel.
    EXPECT_EQ(readAll(destination()), recording);
    EXPECT_FALSE(QFileInfo::exists(eventFile()));
    EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    peer.finish();
    EXPECT_EQ(sessions, 1);
}
