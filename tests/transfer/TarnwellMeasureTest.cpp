// The download server program measures a row by the receiver's answers nearest to the transfer: the
// slices the receiver has when the row runs, a slice that brought more than its measure measured
// again after its transfer, the row's own answers before an earlier row's listing, a reply out of step
// ending the session, and what no answer after the transfers confirms keeping the user's file.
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
// listing, else a RETR) and every slice there is comes into the file. Only the receiver's answers after
// the transfers say it grew. A slice that brought more than the row listed, with nothing to answer
// after the transfers, is measured by nothing: the row fails and keeps the user's file.
TEST_F(TarnwellServerTest, EverySliceTheReceiverHasWhenTheRowRunsIsFetched)
{
    using qhs::transfer::RawFtpEngine;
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
        bool whole = true;
    };
    const Case cases[] = {
        {"recordings list, SIZE answered", true, true, Listing::Refused, {text(3130)}},
        {"recordings list, SIZE refused", true, false, Listing::Refused, {}, false},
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
        const QString lastError = lastText(events, QStringLiteral("ErrorMessage"));
        EXPECT_EQ(events.last().args[4].toBool(), !c.whole) << lastError.toStdString();
        EXPECT_TRUE(readAll(destination()) == (c.whole ? recording : copy));
        if (!c.whole) {
            EXPECT_TRUE(lastError.startsWith(text(4706).arg(QStringLiteral("x.ts.002"),
                                                            RawFtpEngine::FormatByteSize(413600),
                                                            RawFtpEngine::FormatByteSize(200000))))
                << lastError.toStdString();
        }
        EXPECT_EQ(notesOf(events), c.notes) << notesOf(events).join(u'|').toStdString();
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// A slice that brought more than SIZE said is measured again after its transfer: where the receiver
// has more of it than came, the row fails, the user's file stays and the row says the recording is
// still being recorded. Where the answer then is what came, it grew and the file holds all of it.
// Where it is less than came, or none comes, nothing measures the slice: the row fails.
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
        {"SIZE refused after", kRefused, false, {}},
        {"SIZE missing after", "550 No such file", false, {}},
        {"the same SIZE again", "213 199280", false, {}},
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
            const QString reason =
                c.answerAfter.startsWith("213 3")
                    ? text(4401).arg(QStringLiteral("x.ts"), RawFtpEngine::FormatByteSize(250000),
                                     RawFtpEngine::FormatByteSize(319600))
                : c.answerAfter.startsWith("213")
                    ? text(4702).arg(QStringLiteral("x.ts"), RawFtpEngine::FormatByteSize(199280),
                                     RawFtpEngine::FormatByteSize(250000))
                    : text(4706).arg(QStringLiteral("x.ts"), RawFtpEngine::FormatByteSize(250000),
                                     RawFtpEngine::FormatByteSize(199280));
            EXPECT_TRUE(lastError.startsWith(reason)) << lastError.toStdString();
        }
        EXPECT_EQ(notesOf(events), c.notes) << notesOf(events).join(u'|').toStdString();
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// A recording cut or replaced on the receiver after an earlier row read the folder's listing: the
// row's own SIZE answer measures it, and where SIZE is refused the row reads the listing again, before
// its transfers and after them.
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
        EXPECT_EQ(listsAsked.load(), sizeAnswered ? 0 : 2);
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

// A refusal is the answer of the command it follows, whatever its number: a 425 to the event file's
// PORT costs the event file only, a 450 or 451 to SIZE leaves that size unmeasured, and a 451 to a
// slice's RETR fails the row as refused, not as out of step. A stray reply before a real one puts
// every later reply beside the wrong command: QUIT's reply is not the next one, and the row fails.
TEST_F(TarnwellServerTest, ARefusalAnswersItsCommandAndAStrayReplyFailsTheRow)
{
    const QByteArray copy = pattern(500000, 'u');
    const QList<qsizetype> sizes{413600, 413600, 413600, 94000};
    struct Case
    {
        const char *name;
        Quirk quirk;
        int count;      // the row's slices
        bool recording; // the recording replaces the user's
        QString reason; // the start of the last ErrorMessage, empty: none
    };
    const Case cases[] = {
        {"425 to the event file's PORT", {"PORT", "425 Can't open data connection"}, 4, true, text(3114)},
        {"450 to SIZE", {"SIZE /hdd/movie/x.ts.001", "450 Busy"}, 4, true, {}},
        {"451 to SIZE", {"SIZE /hdd/movie/x.ts", "451 Local error"}, 4, true, {}},
        {"451 to a slice's RETR", {"RETR /hdd/movie/x.ts.001", "451 Local error"}, 4, false, {}},
        {"a stray 550 before the next slice's SIZE answer",
         {"SIZE /hdd/movie/x.ts.003", "550 Stray\r\n213 94000"},
         3,
         false,
         text(4400)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        putCopies(copy);
        QMap<QByteArray, Served> files{{"/hdd/movie/x.eit", {.content = pattern(300, 'e')}}};
        QByteArray recording;
        QVariantList listed;
        for (int i = 0; i < sizes.size(); ++i) {
            const QByteArray content = pattern(sizes[i], char('a' + i));
            recording += content;
            listed.append(qint64(sizes[i]));
            files.insert(i == 0 ? QByteArray("/hdd/movie/x.ts")
                                : "/hdd/movie/x.ts.00" + QByteArray::number(i),
                         {.content = content});
        }
        const Quirk quirk = c.quirk;
        ScriptedPeer peer(
            [&files, quirk](ScriptedPeer &p) {
                serve(p, files, Listing::AsListed, ListingTiming::AtOnce, false, {.quirks = {quirk}});
            },
            2);
        const QList<Event> events =
            download(peer.port(), 1027200, c.count, listed.mid(0, c.count), QVariant(qint64(300)));
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        const QString lastError = lastText(events, QStringLiteral("ErrorMessage"));
        EXPECT_EQ(events.last().args[4].toBool(), !c.reason.isEmpty() || !c.recording)
            << lastError.toStdString();
        EXPECT_TRUE(readAll(destination()) == (c.recording ? recording : copy));
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(lastError.startsWith(c.reason)) << lastError.toStdString();
        } else {
            EXPECT_FALSE(lastError.startsWith(text(4400))) << lastError.toStdString();
        }
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

namespace {

// The files of a recording: the slices with their contents, under the receiver's names.
QMap<QByteArray, Served> slicesOf(const QList<Served> &slices)
{
    QMap<QByteArray, Served> files;
    for (int i = 0; i < slices.size(); ++i)
        files.insert(i == 0 ? QByteArray("/hdd/movie/x.ts") : "/hdd/movie/x.ts.00" + QByteArray::number(i),
                     slices[i]);
    return files;
}

} // namespace

// After its last transfer a row asks the receiver once more about every slice it fetched and the next
// name: a slice the firmware filled while it was sent, or a slice begun meanwhile (asked by SIZE, or
// where SIZE is refused, by the listing read then), fails the row, keeps the user's file and says the
// recording is still being recorded.
TEST_F(TarnwellServerTest, ARowIsJudgedByTheReceiversAnswersAfterItsLastTransfer)
{
    using qhs::transfer::RawFtpEngine;
    const QByteArray copy = pattern(900000, 'u');
    const QByteArray slice = pattern(413600, 'a');
    const Served begun{.content = pattern(94000, 'd'), .appearsAtRetr = "/hdd/movie/x.ts.002"};
    struct Case
    {
        const char *name;
        QMap<QByteArray, Served> files;
        QString reason;
    };
    const Case cases[] = {
        {"slice 3 filled while sent, slice 4 begun",
         slicesOf({{.content = slice},
                   {.content = slice},
                   {.content = slice,
                    .sent = 188000,
                    .sizeAnswer = "213 188000",
                    .listed = 188000,
                    .sizeAnswerAfterRetr = "213 413600"},
                   begun}),
         text(4401).arg(QStringLiteral("x.ts.002"), RawFtpEngine::FormatByteSize(188000),
                        RawFtpEngine::FormatByteSize(413600))},
        {"slice 4 begun, SIZE answered",
         slicesOf({{.content = slice}, {.content = slice}, {.content = slice}, begun}),
         text(4701).arg(QStringLiteral("x.ts.003"))},
        {"slice 4 begun, SIZE refused, LIST answered",
         slicesOf({{.content = slice, .sizeAnswer = kRefused},
                   {.content = slice, .sizeAnswer = kRefused},
                   {.content = slice, .sizeAnswer = kRefused},
                   {.content = begun.content, .sizeAnswer = kRefused, .appearsAtRetr = begun.appearsAtRetr}}),
         text(4701).arg(QStringLiteral("x.ts.003"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        putCopies(copy);
        const QMap<QByteArray, Served> &files = c.files;
        ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files); }, 2);
        const QList<Event> events = download(peer.port(), 1240800, 3);
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_TRUE(events.last().args[4].toBool());
        const QString lastError = lastText(events, QStringLiteral("ErrorMessage"));
        EXPECT_TRUE(lastError.startsWith(c.reason)) << lastError.toStdString();
        EXPECT_EQ(readAll(destination()), copy);
        EXPECT_TRUE(notesOf(events).isEmpty());
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// Where the row's own SIZE and LIST are both refused, the listing an earlier row read fills in: a
// slice cut short with 226 keeps the user's file although the row's own total is lower.
TEST_F(TarnwellServerTest, AnEarlierRowsListingFillsInWhereTheRowsOwnAnswersAreRefused)
{
    using qhs::transfer::RawFtpEngine;
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray now = pattern(500000, 'a');
    const QByteArray earlier = listing({{"/hdd/movie/x.ts", {.content = now}}}, "/hdd/movie");
    for (const qsizetype sent : {150000, 400000}) {
        SCOPED_TRACE(sent);
        putCopies(copy);
        const QMap<QByteArray, Served> files{
            {"/hdd/movie/x.ts", {.content = now, .sent = sent, .sizeAnswer = kRefused}}};
        ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files, Listing::Refused); }, 2);
        const QList<Event> events = download(peer.port(), 100000, 1, {}, {}, earlier);
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_TRUE(events.last().args[4].toBool());
        const QString lastError = lastText(events, QStringLiteral("ErrorMessage"));
        EXPECT_TRUE(lastError.startsWith(text(3113) + QStringLiteral("x.ts (") +
                                         RawFtpEngine::FormatByteSize(sent) + text(472) +
                                         RawFtpEngine::FormatByteSize(500000) + QLatin1Char(')')))
            << lastError.toStdString();
        EXPECT_EQ(readAll(destination()), copy);
    }
}

// The search for slices ends at the first name that is missing, empty or refused as missing, and at the
// firmware's last name (x.ts.999); a transient refusal fails the row and keeps the user's file. A
// session lost with the question for the next slice says so.
TEST_F(TarnwellServerTest, TheSearchForSlicesEnds)
{
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray slice = pattern(413600, 'a');
    struct Case
    {
        const char *name;
        QByteArray sizeAnswer;
        Odd odd;
        int count;
        QString reason; // empty: the recording replaces the user's
        QByteArray lastRetr;
    };
    const Case cases[] = {
        {"an empty transfer for any missing name",
         kRefused,
         {.sizeOfMissing = kRefused, .retrOfMissing = true},
         1,
         {},
         "/hdd/movie/x.ts.001"},
        {"every SIZE answered, every name served",
         {},
         {.sizeOfMissing = "213 188", .retrOfMissing = true, .missingData = pattern(188, 'z')},
         1,
         {},
         "/hdd/movie/x.ts.999"},
        {"450 to a RETR on the chance",
         kRefused,
         {.quirks = {{"RETR /hdd/movie/x.ts.001", "450 Busy"}}, .sizeOfMissing = kRefused},
         1,
         text(4703).arg(QStringLiteral("x.ts.001"), QStringLiteral("450 Busy")),
         "/hdd/movie/x.ts"},
        {"425 to a RETR on the chance",
         kRefused,
         {.quirks = {{"RETR /hdd/movie/x.ts.001", "425 No data connection"}}, .sizeOfMissing = kRefused},
         1,
         text(4703).arg(QStringLiteral("x.ts.001"), QStringLiteral("425 No data connection")),
         "/hdd/movie/x.ts"},
        {"session lost with the question for the slice after the next",
         {},
         {.quirks = {{"SIZE /hdd/movie/x.ts.002", "CLOSE"}}},
         1,
         text(4704).arg(QStringLiteral("x.ts.001")),
         "/hdd/movie/x.ts"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        putCopies(copy);
        QMap<QByteArray, Served> files{{"/hdd/movie/x.ts", {.content = slice, .sizeAnswer = c.sizeAnswer}}};
        if (c.reason.startsWith(text(4704).left(20)))
            files.insert("/hdd/movie/x.ts.001", {.content = pattern(40000, 'b')});
        const Odd odd = c.odd;
        retrsAsked.clear();
        ScriptedPeer peer(
            [&files, odd](ScriptedPeer &p) {
                serve(p, files, Listing::Refused, ListingTiming::AtOnce, false, odd);
            },
            2);
        const QList<Event> events = download(peer.port(), slice.size(), c.count);
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        const QString lastError = lastText(events, QStringLiteral("ErrorMessage"));
        ASSERT_FALSE(retrsAsked.isEmpty());
        EXPECT_EQ(retrsAsked.last(), c.lastRetr);
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(readAll(destination()).startsWith(slice)) << lastError.toStdString();
        } else {
            EXPECT_TRUE(events.last().args[4].toBool());
            EXPECT_TRUE(lastError.startsWith(c.reason)) << lastError.toStdString();
            EXPECT_EQ(readAll(destination()), copy);
        }
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// A RETR whose data connection the receiver never opens costs the row one time-out of the data
// connection, not a second one for the reply after it; the row fails and keeps the user's file.
TEST_F(TarnwellServerTest, ASilentDataConnectionCostsOneTimeOut)
{
    constexpr int kTimeoutMs = 3000;
    const QByteArray copy = pattern(500000, 'u');
    putCopies(copy);
    const QMap<QByteArray, Served> files{
        {"/hdd/movie/x.ts", {.content = pattern(413600, 'a'), .sizeAnswer = kRefused}}};
    ScriptedPeer peer(
        [&files](ScriptedPeer &p) {
            serve(p, files, Listing::Refused, ListingTiming::AtOnce, false,
                  {.sizeOfMissing = kRefused, .retrOfMissing = true, .silent = true});
        },
        2);
    auto server = std::make_unique<qhs::tarnwell::cTarnwell>();
    server->dataTimeoutMs = kTimeoutMs;
    server->controlTimeoutMs = kTimeoutMs;
    QElapsedTimer clock;
    clock.start();
    const QList<Event> events =
        run(ComponentObject::createInProcess(std::move(server)), peer.port(), 413600, 1);
    const qint64 took = clock.elapsed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    peer.finish();
    ASSERT_FALSE(events.isEmpty());
    ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
    EXPECT_TRUE(events.last().args[4].toBool());
    EXPECT_GE(took, kTimeoutMs);
    EXPECT_LT(took, 2 * kTimeoutMs - 500);
    EXPECT_EQ(readAll(destination()), copy);
    EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
}

// A row's number of files below 0 is refused, naming the range; a row of the event file alone that
// stores none says so instead of "File received.".
TEST_F(TarnwellServerTest, ARowThatStoresNothingIsNoDownload)
{
    const QByteArray copy = pattern(500000, 'u');
    const struct
    {
        int count;
        QString reason;
    } cases[] = {{-1, text(4705).arg(-1)}, {0, text(3102) + QStringLiteral("x.eit")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        putCopies(copy);
        const QMap<QByteArray, Served> files{{"/hdd/movie/x.ts", {.content = pattern(413600, 'a')}}};
        ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files); }, 2);
        const QList<Event> events = download(peer.port(), 413600, c.count);
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_TRUE(events.last().args[4].toBool());
        EXPECT_TRUE(lastText(events, QStringLiteral("ErrorMessage")).startsWith(c.reason))
            << lastText(events, QStringLiteral("ErrorMessage")).toStdString();
        EXPECT_NE(lastText(events, QStringLiteral("Message")), text(2303));
        EXPECT_EQ(readAll(destination()), copy);
    }
}

// What no answer after the transfers confirms never replaces the user's file: an event file that
// brought more than the row's stale size while SIZE and the listing are refused, and a slice whose SIZE
// says 0 (it measures nothing) and whose listing after the transfers shows it grew past what came.
TEST_F(TarnwellServerTest, WhatNoAnswerAfterTheTransfersConfirmsKeepsTheUsersFile)
{
    using qhs::transfer::RawFtpEngine;
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray first = pattern(413600, 'a');
    const QByteArray eit = pattern(255, 'e');
    const QByteArray second = pattern(1000, 'b');
    const struct
    {
        const char *name;
        QMap<QByteArray, Served> files;
        Listing shape;
        int count;
        QVariantList partBytes;
        qint64 eventBytes;
        QByteArray recording;
        QString reason;
    } cases[] = {
        {"an event file longer than its stale size",
         {{"/hdd/movie/x.eit", {.content = eit, .sent = 199, .sizeAnswer = kRefused}},
          {"/hdd/movie/x.ts", {.content = first}}},
         Listing::Refused,
         1,
         {qint64(413600)},
         127,
         first,
         text(3114) + text(4706).arg(QStringLiteral("x.eit"), RawFtpEngine::FormatByteSize(199),
                                     RawFtpEngine::FormatByteSize(127))},
        {"a slice whose SIZE says 0",
         {{"/hdd/movie/x.ts", {.content = first}},
          {"/hdd/movie/x.ts.001", {.content = second, .sent = 800, .sizeAnswer = "213 0"}}},
         Listing::AsListed,
         2,
         {qint64(413600), qint64(800)},
         -1,
         copy,
         text(4401).arg(QStringLiteral("x.ts.001"), RawFtpEngine::FormatByteSize(800),
                        RawFtpEngine::FormatByteSize(1000))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        putCopies(copy);
        const QMap<QByteArray, Served> &files = c.files;
        const Listing shape = c.shape;
        ScriptedPeer peer([&files, shape](ScriptedPeer &p) { serve(p, files, shape); }, 2);
        qint64 bytes = 0;
        for (const QVariant &size : c.partBytes)
            bytes += size.toLongLong();
        const QList<Event> events = download(peer.port(), bytes, c.count, c.partBytes, c.eventBytes);
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_TRUE(events.last().args[4].toBool());
        QStringList errors;
        for (const Event &e : events)
            if (e.name == QLatin1String("ErrorMessage"))
                errors.append(e.args[0].toString());
        EXPECT_TRUE(errors.join(u'\n').contains(c.reason)) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(readAll(destination()) == c.recording);
        EXPECT_EQ(readAll(eventFile()), copy);
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}
