// The download server program, out of process, given the queue's next row of the same receiver: the
// session a received row kept serves it without a login, and where that session is gone or ended
// oddly, the row logs in afresh and is not failed for it.
#include "tests/transfer/TarnwellFixture.h"

using namespace tarnwelltest;

namespace {

class TarnwellSessionTest : public TarnwellServerTest
{
protected:
    // One row on `object`, announced as followed by another where `keep`; its events up to Fertig.
    QList<Event> row(ComponentObject &object, quint16 port, qint64 bytes, bool keep)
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
        // The receiver ends the session as the next row's commands come: they are never answered.
        {"the kept session closed meanwhile", {{"NOOP", "200 NOOP ok"}, {"NOOP", "CLOSE"}}, true, 2},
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
            const QList<Event> events = row(*object, peer.port(), recording.size(), keep);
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
