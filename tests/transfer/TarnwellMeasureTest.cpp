// The download server program measures a row by the receiver's answers nearest to the transfer: the
// slices the receiver has when the row runs, a slice that brought more than its measure measured
// again after its transfer, the row's own answers before an earlier row's listing, and a reply out of
// step ending the session.
#include "tests/transfer/TarnwellFixture.h"

using namespace tarnwelltest;

namespace {

QStringList notesOf(const QList<Event> &events)
{
    QStringList notes;
    for (const Event &e : events)
        if (e.name == QLatin1String("Note"))
            notes.append(e.args[0].toString());
    return notes;
}

const QByteArray kRefused("502 Command not implemented");

} // namespace

// A recording still being recorded opens new slices: the row's count is where its slices begin. After
// the last slice the row names, the receiver is asked for the next one (its SIZE, else the row's own
// listing, else a RETR) and every slice there is comes into the file. Only the receiver's answers say
// it grew, and only where every slice reached one.
TEST_F(TarnwellServerTest, EverySliceTheReceiverHasWhenTheRowRunsIsFetched)
{
    const QByteArray copy = pattern(500000, 'u');
    // Three slices when the list was read, the third then 200,000 B; now four.
    const QList<qsizetype> now{413600, 413600, 413600, 94000};
    const QVariantList listedThen{qint64(413600), qint64(413600), qint64(200000)};
    struct Case
    {
        const char *name;
        bool fromTheList; // with the sizes listed then, else as a queue file gives it
        bool sizeAnswered;
        Listing shape;
        QStringList notes;
    };
    const Case cases[] = {
        {"recordings list, SIZE answered", true, true, Listing::Refused, {text(3130)}},
        {"recordings list, SIZE refused", true, false, Listing::Refused, {text(4284)}},
        {"queue file, SIZE answered", false, true, Listing::AsListed, {}},
        {"queue file, SIZE refused, listed", false, false, Listing::AsListed, {}},
        {"queue file, SIZE refused, not listed", false, false, Listing::Refused, {text(4284)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        putCopies(copy);
        QMap<QByteArray, Served> files;
        QByteArray recording;
        for (int i = 0; i < now.size(); ++i) {
            const QByteArray content = pattern(now[i], char('a' + i));
            recording += content;
            const QByteArray name =
                i == 0 ? QByteArray("/hdd/movie/x.ts") : "/hdd/movie/x.ts.00" + QByteArray::number(i);
            files.insert(name, {.content = content, .sizeAnswer = c.sizeAnswered ? QByteArray() : kRefused});
        }
        // A receiver without SIZE refuses it for a name it has no file of too.
        if (!c.sizeAnswered)
            files.insert("/hdd/movie/x.ts.004", {.sizeAnswer = kRefused, .absent = true});
        const Listing shape = c.shape;
        ScriptedPeer peer([&files, shape](ScriptedPeer &p) { serve(p, files, shape); }, 2);
        const QList<Event> events =
            download(peer.port(), 1027200, 3, c.fromTheList ? listedThen : QVariantList{},
                     c.fromTheList ? QVariant(qint64(-1)) : QVariant());
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_FALSE(events.last().args[4].toBool())
            << lastText(events, QStringLiteral("ErrorMessage")).toStdString();
        EXPECT_EQ(readAll(destination()).size(), recording.size());
        EXPECT_TRUE(readAll(destination()) == recording);
        EXPECT_EQ(notesOf(events), c.notes) << notesOf(events).join(u'|').toStdString();
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// A slice that brought more than SIZE said is measured again after its transfer: where the receiver
// has more of it than came, the row fails, the user's file stays and the row says the recording is
// still being recorded. Where the answer then is what came, it grew and the file holds all of it;
// without an answer nobody can say so.
TEST_F(TarnwellServerTest, ASliceLongerThanItsMeasureIsMeasuredAgainAfterItsTransfer)
{
    using qhs::transfer::RawFtpEngine;
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray there = pattern(319600, 'a');
    struct Case
    {
        const char *name;
        QByteArray answerAfter;
        bool whole;
        QStringList notes;
    };
    const Case cases[] = {
        {"longer there than what came", "213 319600", false, {}},
        {"as long as what came", "213 250000", true, {text(3130)}},
        {"SIZE refused after", kRefused, true, {text(4284)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        putCopies(copy);
        const QMap<QByteArray, Served> files{{"/hdd/movie/x.ts",
                                              {.content = there,
                                               .sent = 250000,
                                               .sizeAnswer = "213 199280",
                                               .sizeAnswerAfterRetr = c.answerAfter}}};
        ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files, Listing::Refused); }, 2);
        const QList<Event> events = download(peer.port(), 199280, 1);
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        const QString lastError = lastText(events, QStringLiteral("ErrorMessage"));
        EXPECT_EQ(events.last().args[4].toBool(), !c.whole) << lastError.toStdString();
        EXPECT_TRUE(readAll(destination()) == (c.whole ? there.left(250000) : copy));
        if (!c.whole) {
            EXPECT_TRUE(lastError.startsWith(text(4401).arg(QStringLiteral("x.ts"),
                                                            RawFtpEngine::FormatByteSize(250000),
                                                            RawFtpEngine::FormatByteSize(319600))))
                << lastError.toStdString();
        }
        EXPECT_EQ(notesOf(events), c.notes) << notesOf(events).join(u'|').toStdString();
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// A recording cut or replaced on the receiver after an earlier row read the folder's listing: the
// row's own SIZE answer measures it, and where SIZE is refused the row reads the listing again.
TEST_F(TarnwellServerTest, TheRowsOwnAnswersMeasureItBeforeAnEarlierRowsListing)
{
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray now = pattern(199280, 'a');
    const QByteArray earlier =
        listing({{"/hdd/movie/x.ts", {.content = now, .listed = 319600}}}, "/hdd/movie");
    for (const bool sizeAnswered : {true, false}) {
        SCOPED_TRACE(sizeAnswered ? "SIZE answered" : "SIZE refused");
        putCopies(copy);
        listsAsked = 0;
        const QMap<QByteArray, Served> files{
            {"/hdd/movie/x.ts", {.content = now, .sizeAnswer = sizeAnswered ? QByteArray() : kRefused}}};
        ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files); }, 2);
        const QList<Event> events = download(peer.port(), 199280, 1, {}, {}, earlier);
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_FALSE(events.last().args[4].toBool())
            << lastText(events, QStringLiteral("ErrorMessage")).toStdString();
        EXPECT_TRUE(readAll(destination()) == now);
        EXPECT_EQ(listsAsked.load(), sizeAnswered ? 0 : 1);
    }
}

// A SIZE answered twice puts every later reply beside the wrong command: the session ends there, the
// row says the receiver answered out of step and keeps the user's files, and the next row downloads
// on a session of its own.
TEST_F(TarnwellServerTest, AReplyOutOfStepEndsTheSessionAndTheRow)
{
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray recording = pattern(319600, 'a');
    const QMap<QByteArray, Served> twice{
        {"/hdd/movie/x.eit", {.content = pattern(300, 'e'), .sizeAnsweredTwice = true}},
        {"/hdd/movie/x.ts", {.content = recording}}};
    const QMap<QByteArray, Served> plain{{"/hdd/movie/x.ts", {.content = recording}}};
    std::atomic<int> sessions{0};
    ScriptedPeer peer([&](ScriptedPeer &p) { serve(p, sessions++ == 0 ? twice : plain); }, 2);
    putCopies(copy);
    const QList<Event> first = download(peer.port(), 319600, 1);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_EQ(first.last().name, QStringLiteral("Fertig"));
    EXPECT_TRUE(first.last().args[4].toBool());
    const QString lastError = lastText(first, QStringLiteral("ErrorMessage"));
    EXPECT_TRUE(lastError.startsWith(text(4400))) << lastError.toStdString();
    EXPECT_EQ(readAll(destination()), copy);
    EXPECT_EQ(readAll(eventFile()), copy);
    EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();

    const QList<Event> next = download(peer.port(), 319600, 1);
    peer.finish();
    ASSERT_FALSE(next.isEmpty());
    ASSERT_EQ(next.last().name, QStringLiteral("Fertig"));
    EXPECT_FALSE(next.last().args[4].toBool())
        << lastText(next, QStringLiteral("ErrorMessage")).toStdString();
    EXPECT_EQ(readAll(destination()), recording);
    EXPECT_EQ(sessions.load(), 2);
}
