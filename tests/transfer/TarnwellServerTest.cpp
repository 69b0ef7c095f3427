// The download server program, out of process, against a receiver whose every answer the test
// decides: parts cut short while the receiver still answers 226, and the part files when the client
// releases the server or goes away while it downloads.
#include "core/helpers/ServerLanguage.h"
#include "core/settings/BagFile.h"
#include "core/settings/PropertyBag.h"
#include "tests/transfer/TarnwellFixture.h"

#include <QFile>
#include <QFileInfo>

using namespace tarnwelltest;

namespace {

// Answers of a receiver that gives no number for SIZE.
const QByteArray kNoSizeAnswers[] = {"500 Unknown command", "502 Command not implemented",
                                     "550 Not a plain file", "213 lots", "213 -1"};

} // namespace

// A part whose data connection closes before all its bytes came fails the job although the
// receiver answers 226: the user's copy stays byte for byte. A broken event file is told and the
// recording goes on; a session lost at a slice's RETR is named as such.
TEST_F(TarnwellServerTest, APartCutShortWithA226AnswerIsNeverMovedOverTheUsersFile)
{
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray eit = pattern(300, 'e');
    const QByteArray slices[] = {pattern(500000, 'a'), pattern(40000, 'b')};
    struct Case
    {
        const char *name;
        Served eit, first, second;
        bool error;
        QString reason; // the start of the last ErrorMessage
        QByteArray recording, eventFile;
    };
    const Case cases[] = {
        {"recording cut after 200,000 bytes",
         {eit},
         {slices[0], 200000},
         {slices[1]},
         true,
         text(3113) + QStringLiteral("x.ts"),
         copy,
         copy},
        {"event file cut after 100 bytes",
         {eit, 100},
         {slices[0]},
         {slices[1]},
         true,
         text(3114),
         slices[0] + slices[1],
         copy},
        {"session lost at the second slice",
         {eit},
         {slices[0]},
         {slices[1], -1, true},
         true,
         text(3112) + QStringLiteral("x.ts.001"),
         copy,
         copy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        putCopies(copy);
        const QMap<QByteArray, Served> files{
            {"/hdd/movie/x.eit", c.eit}, {"/hdd/movie/x.ts", c.first}, {"/hdd/movie/x.ts.001", c.second}};
        ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files); }, 2);
        const QList<Event> events = download(peer.port(), 540000, 2);
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_EQ(events.last().args[4].toBool(), c.error);
        const QString lastError = lastText(events, QStringLiteral("ErrorMessage"));
        EXPECT_TRUE(lastError.startsWith(c.reason)) << lastError.toStdString();
        EXPECT_EQ(readAll(destination()), c.recording);
        EXPECT_EQ(readAll(eventFile()), c.eventFile);
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// Whoever ends the job removes its part files: the server when the client releases it or its input
// ends in the middle of a download. The user's copy stays.
TEST_F(TarnwellServerTest, ReleaseOrEndOfInputWhileDownloadingLeavesNoPartFiles)
{
    const QByteArray copy = pattern(1000, 'u');
    for (const bool release : {true, false}) {
        SCOPED_TRACE(release ? "released" : "end of input");
        putCopies(copy);
        const QMap<QByteArray, Served> files{
            {"/hdd/movie/x.eit", {pattern(300, 'e')}},
            {"/hdd/movie/x.ts", {pattern(900000, 'a'), 300000, false, true}}};
        ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files); }, 2);
        const auto receiving = [&] {
            return QFileInfo(folder.filePath(QStringLiteral("y.ts.part"))).size() >= 300000;
        };
        if (release) {
            ComponentPtr object = ComponentObject::createOutOfProcess(QStringLiteral("cTarnwell"));
            object->call(QStringLiteral("Connect"), connectArgs(peer.port()));
            object->call(QStringLiteral("DownLoadFile"), downloadArgs(900000, 1));
            ASSERT_TRUE(testsupport::waitFor(receiving, 30000));
            object.reset();
        } else {
            QProcess server;
            server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            server.start(testsupport::binDir() + QStringLiteral("/tarnwell"),
                         {QStringLiteral("--component"), QStringLiteral("cTarnwell")});
            ASSERT_TRUE(server.waitForStarted(testsupport::WaitMs));
            const auto frame = [](qhs::component::MessageKind kind, const QString &name,
                                  const QVariantList &args = {}) {
                qhs::component::Message message;
                message.kind = kind;
                message.name = name;
                message.args = args;
                return qhs::component::encodeFrame(message);
            };
            using qhs::component::MessageKind;
            server.write(frame(MessageKind::Create, QStringLiteral("cTarnwell")));
            server.write(frame(MessageKind::Call, QStringLiteral("Connect"), connectArgs(peer.port())));
            server.write(frame(MessageKind::Call, QStringLiteral("DownLoadFile"), downloadArgs(900000, 1)));
            ASSERT_TRUE(testsupport::waitFor(receiving, 30000));
            server.closeWriteChannel();
            EXPECT_TRUE(server.waitForFinished(10000));
        }
        EXPECT_TRUE(testsupport::waitFor([&] { return partFiles().isEmpty(); }))
            << partFiles().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(readAll(destination()), copy);
        EXPECT_EQ(readAll(eventFile()), copy);
        peer.finish();
    }
}

// The queue's Cancel ends the row wherever it waits on the receiver: a greeting whose lines keep coming
// and a login that is never answered would each hold it far longer than the test. The user's files
// stay as they were.
TEST_F(TarnwellServerTest, ACancelEndsTheRowWhereverItWaits)
{
    const QByteArray copy = pattern(1000, 'u');
    const struct
    {
        const char *name;
        std::function<void(ScriptedPeer &)> script;
    } cases[] = {
        {"a greeting that never ends",
         [](ScriptedPeer &p) {
             p.send("220-hello\r\n");
             // The client's USER stays unread: a closed client shows as a failed send.
             while (clientStays(p, 100) && ::send(p.socket(), " more\r\n", 7, MSG_NOSIGNAL) == 7) {
             }
         }},
        {"a login never answered",
         [](ScriptedPeer &p) {
             p.send("220 ready\r\n");
             p.command();
             clientStays(p, 40000);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        putCopies(copy);
        ScriptedPeer peer(c.script);
        QElapsedTimer clock;
        clock.start();
        const QList<Event> events =
            run(ComponentObject::createOutOfProcess(QStringLiteral("cTarnwell")), peer.port(), 900000, 1, {},
                {}, {}, [](ComponentObject &object) {
                    QTimer::singleShot(500, &object, [&object] { object.call(QStringLiteral("CancelFTP")); });
                });
        EXPECT_LT(clock.elapsed(), 10000);
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_TRUE(events.last().args[0].toBool());
        peer.finish();
        EXPECT_EQ(readAll(destination()), copy);
        EXPECT_EQ(readAll(eventFile()), copy);
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// Without a number from SIZE and a receiver that does not list its folder, the listing's total is what
// the recording must reach: a slice whose data connection closes early with 226 fails the job, the
// user's files stay byte for byte and no part file is left. A whole recording arrives as before; its
// event file, which nothing measured, takes no place of the user's.
TEST_F(TarnwellServerTest, WithoutASizeAnswerTheListingsTotalKeepsACutPartFromTheUsersFile)
{
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray eit = pattern(300, 'e');
    // As the firmware cuts them: the first in whole packets, the last no longer.
    const QByteArray slices[] = {pattern(413600, 'a'), pattern(40000, 'b')};
    for (const QByteArray &answer : kNoSizeAnswers) {
        for (const qsizetype cut : {qsizetype(200000), qsizetype(-1)}) {
            SCOPED_TRACE(answer.toStdString() + (cut < 0 ? ", whole" : ", first slice cut"));
            putCopies(copy);
            const QMap<QByteArray, Served> files{
                {"/hdd/movie/x.eit", {.content = eit, .sizeAnswer = answer}},
                {"/hdd/movie/x.ts", {.content = slices[0], .sent = cut, .sizeAnswer = answer}},
                {"/hdd/movie/x.ts.001", {.content = slices[1], .sizeAnswer = answer}}};
            ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files, Listing::Refused); }, 2);
            const QList<Event> events = download(peer.port(), 453600, 2);
            peer.finish();
            ASSERT_FALSE(events.isEmpty());
            ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
            EXPECT_EQ(events.last().args[4].toBool(), cut >= 0);
            if (cut >= 0) {
                const QString reason = totalShort(240000, 453600) + QLatin1Char(' ');
                EXPECT_TRUE(lastText(events, QStringLiteral("ErrorMessage")).startsWith(reason))
                    << lastText(events, QStringLiteral("ErrorMessage")).toStdString();
                EXPECT_EQ(readAll(destination()), copy);
                EXPECT_EQ(readAll(eventFile()), copy);
            } else {
                EXPECT_EQ(readAll(destination()), slices[0] + slices[1]);
                // Nothing measured the event file: it does not replace the user's.
                EXPECT_EQ(readAll(eventFile()), copy);
                EXPECT_TRUE(lastText(events, QStringLiteral("ErrorMessage")).startsWith(text(3143)));
            }
            EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
        }
    }
}

// A recording still being recorded sends more than SIZE or the listing said: all of it is received,
// with or without a SIZE answer, where the receiver's size after the transfers is what came. The files are
// made with the user's umask, as any program's, and "File received." is said once, when the whole recording
// is in place.
TEST_F(TarnwellServerTest, APartLongerThanItsSizeIsReceivedWholeWithTheUsersFileMode)
{
    const QByteArray eit = pattern(300, 'e');
    const QByteArray slices[] = {pattern(300000, 'a'), pattern(90000, 'b')};
    const mode_t before = ::umask(002);
    for (const QByteArray &answer : {QByteArray("213 30000"), QByteArray("502 Command not implemented")}) {
        SCOPED_TRACE(answer.toStdString());
        QFile::remove(destination());
        QFile::remove(eventFile());
        const QMap<QByteArray, Served> files{
            {"/hdd/movie/x.eit", {.content = eit, .sizeAnswer = "213 200", .sizeAnswerAfterRetr = "213 300"}},
            {"/hdd/movie/x.ts", {.content = slices[0]}},
            {"/hdd/movie/x.ts.001",
             {.content = slices[1],
              .sizeAnswer = answer,
              .sizeAnswerAfterRetr = answer.startsWith("213") ? QByteArray("213 90000") : QByteArray()}}};
        ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files); }, 2);
        // The listing was read when the last slice had 30,000 bytes.
        const QList<Event> events = download(peer.port(), 330000, 2);
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_FALSE(events.last().args[4].toBool())
            << lastText(events, QStringLiteral("ErrorMessage")).toStdString();
        EXPECT_EQ(readAll(destination()), slices[0] + slices[1]);
        EXPECT_EQ(readAll(eventFile()), eit);
        for (const QString &path : {destination(), eventFile()})
            EXPECT_EQ(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                    QFile::WriteUser | QFile::ReadGroup | QFile::WriteGroup |
                                                    QFile::ReadOther);
        QStringList messages;
        for (const Event &e : events)
            if (e.name == QLatin1String("Message"))
                messages.append(e.args[0].toString());
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.count(text(2303)), 1);
        EXPECT_EQ(messages.last(), text(2303));
    }
    ::umask(before);
}

// Where the listing's size of each slice came with the job, a slice cut short fails even when a later
// one grew past what the total misses.
TEST_F(TarnwellServerTest, WithoutASizeAnswerEachSliceIsHeldToItsListedSize)
{
    const QByteArray copy = pattern(1000, 'u');
    const QByteArray first = pattern(500000, 'a');
    const QByteArray grown = pattern(400000, 'b'); // listed with 40,000 bytes
    putCopies(copy);
    const QByteArray answer("502 Command not implemented");
    const QMap<QByteArray, Served> files{
        {"/hdd/movie/x.ts", {.content = first, .sent = 200000, .sizeAnswer = answer}},
        {"/hdd/movie/x.ts.001", {.content = grown, .sizeAnswer = answer}}};
    ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files); }, 2);
    const QList<Event> events = download(peer.port(), 540000, 2, {qint64(500000), qint64(40000)});
    peer.finish();
    ASSERT_FALSE(events.isEmpty());
    ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
    EXPECT_TRUE(events.last().args[4].toBool());
    using qhs::transfer::RawFtpEngine;
    EXPECT_TRUE(lastText(events, QStringLiteral("ErrorMessage"))
                    .startsWith(text(3113) + QStringLiteral("x.ts (") + RawFtpEngine::FormatByteSize(200000) +
                                text(472) + RawFtpEngine::FormatByteSize(500000) + QStringLiteral(") ")))
        << lastText(events, QStringLiteral("ErrorMessage")).toStdString();
    EXPECT_EQ(readAll(destination()), copy);
    EXPECT_EQ(readAll(eventFile()), copy);
    EXPECT_TRUE(partFiles().isEmpty());
}

// A size no recording can have, given by the call, SIZE or the listing, measures nothing: the job is
// refused before any file of the user's is touched, the reason names the size as written, and no
// total of it is shown. A listed size past 64 bits is refused as a SIZE answer past them is.
TEST_F(TarnwellServerTest, ASizeNoRecordingCanHaveRefusesTheJob)
{
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray refused("500 Unknown command");
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
    struct Case
    {
        const char *name;
        qint64 total;
        QVariantList partBytes;
        QByteArray sizeAnswer;
        qint64 listed; // -1: the content's
        Listing shape;
        QString reason;
    };
    const Case cases[] = {
        {"a part size of 2^63 - 1",
         0,
         {kLargest},
         refused,
         -1,
         Listing::Refused,
         text(4283).arg(QStringLiteral("9223372036854775807"))},
        {"a part size of 2^63 - 512",
         0,
         {kLargest - 511},
         refused,
         -1,
         Listing::Refused,
         text(4283).arg(QStringLiteral("9223372036854775296"))},
        {"a total of 2^44",
         qint64(1) << 44,
         {},
         refused,
         -1,
         Listing::Refused,
         text(4283).arg(QStringLiteral("17592186044416"))},
        {"SIZE of 2^44",
         0,
         {},
         "213 17592186044416",
         -1,
         Listing::Refused,
         text(4282).arg(QStringLiteral("x.ts"), QStringLiteral("17592186044416"))},
        {"a total of 2^53",
         qint64(1) << 53,
         {},
         refused,
         -1,
         Listing::Refused,
         text(4283).arg(QStringLiteral("9007199254740992"))},
        {"SIZE past 64 bits",
         0,
         {},
         "213 99999999999999999999",
         -1,
         Listing::Refused,
         text(4282).arg(QStringLiteral("x.ts"), QStringLiteral("99999999999999999999"))},
        {"SIZE of 2^63 - 1",
         0,
         {},
         "213 9223372036854775807",
         -1,
         Listing::Refused,
         text(4282).arg(QStringLiteral("x.ts"), QStringLiteral("9223372036854775807"))},
        {"listed with 2^63 - 1",
         0,
         {},
         refused,
         kLargest,
         Listing::AsListed,
         text(4282).arg(QStringLiteral("x.ts"), QStringLiteral("9223372036854775807"))},
        {"listed with 2^63",
         0,
         {},
         refused,
         -1,
         Listing::Huge,
         text(4282).arg(QStringLiteral("x.ts"), QStringLiteral("9223372036854775808"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        putCopies(copy);
        const QMap<QByteArray, Served> files{{"/hdd/movie/x.ts",
                                              {.content = pattern(413600, 'a'),
                                               .sent = 200000,
                                               .sizeAnswer = c.sizeAnswer,
                                               .listed = c.listed}}};
        const Listing shape = c.shape;
        ScriptedPeer peer([&files, shape](ScriptedPeer &p) { serve(p, files, shape); }, 2);
        const QList<Event> events = download(peer.port(), c.total, 1, c.partBytes);
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_TRUE(events.last().args[4].toBool());
        EXPECT_EQ(lastText(events, QStringLiteral("ErrorMessage")), c.reason);
        EXPECT_FALSE(events.last().args[1].toString().contains(QStringLiteral("GB")))
            << events.last().args[1].toString().toStdString();
        EXPECT_EQ(readAll(destination()), copy);
        EXPECT_EQ(readAll(eventFile()), copy);
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// A recording that shrank on the receiver after the row measured it keeps the user's file, and where
// the receiver's size now (by SIZE, or without it by the listing after the transfers) is all that came,
// the row says so with both sizes: nothing was cut off on the way.
TEST_F(TarnwellServerTest, ARecordingThatShrankOnTheReceiverSaysSo)
{
    using qhs::transfer::RawFtpEngine;
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray now = pattern(300800, 'a');
    for (const bool sizeAnswered : {true, false}) {
        SCOPED_TRACE(sizeAnswered ? "SIZE answered" : "SIZE refused");
        putCopies(copy);
        const QMap<QByteArray, Served> files{
            {"/hdd/movie/x.ts",
             {.content = now, .sizeAnswer = sizeAnswered ? QByteArray() : "502 Command not implemented"}}};
        ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files); }, 2);
        // The row's sizes are those of the listing read when the recording was longer.
        const QList<Event> events = download(peer.port(), 413600, 1, {qint64(413600)}, qint64(-1));
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_TRUE(events.last().args[4].toBool());
        const QString reason = text(4281).arg(QStringLiteral("x.ts"), RawFtpEngine::FormatByteSize(300800),
                                              RawFtpEngine::FormatByteSize(413600));
        const QString lastError = lastText(events, QStringLiteral("ErrorMessage"));
        EXPECT_TRUE(lastError.startsWith(reason + QLatin1Char(' '))) << lastError.toStdString();
        EXPECT_EQ(readAll(destination()), copy);
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// Once the recording is in place, the row says what is known of its size: that it grew on the
// receiver (the receiver's own answers measured it larger than it was listed before), and that its
// size could not be checked where a slice was measured by nothing (a cut there, made up for by a later
// slice, looks whole). A row's small figure alone is no growth.
TEST_F(TarnwellServerTest, TheRowSaysWhatIsKnownOfTheSizeOfTheRecordingPutInPlace)
{
    const QByteArray copy = pattern(1000, 'u');
    const QString grew = text(3130);
    const QString unchecked = text(4284);
    struct Case
    {
        const char *name;
        QList<qsizetype> sizes; // of the slices on the receiver
        QList<qsizetype> sent;  // what each slice brings (-1: all of it)
        qint64 total;           // the row's
        QVariantList partBytes;
        bool sizeAnswered;
        Listing shape;
        QStringList notes;
    };
    const Case cases[] = {
        {"measured by the listing", {413600, 40000}, {-1, -1}, 453600, {}, false, Listing::AsListed, {}},
        // Past the row's sizes, and the listing after its transfer has all of it.
        {"the last slice grew past the row's sizes",
         {413600, 90000},
         {-1, -1},
         453600,
         {qint64(413600), qint64(40000)},
         false,
         Listing::AsListed,
         {grew}},
        // The row's figure is no answer of the receiver's: nothing shows that anything grew.
        {"SIZE larger than the row says", {1500}, {-1}, 1000, {}, true, Listing::Refused, {}},
        {"SIZE larger than the size listed with the row",
         {1500},
         {-1},
         1000,
         {qint64(1000)},
         true,
         Listing::Refused,
         {grew}},
        {"a row's small figure, nothing measured",
         {1500},
         {-1},
         1000,
         {},
         false,
         Listing::Refused,
         {unchecked}},
        {"no size anywhere, closed after 200,000 B",
         {413600},
         {200000},
         0,
         {},
         false,
         Listing::Refused,
         {unchecked}},
        {"cut at a packet, made up for by the last slice",
         {413600, 77600},
         {376000, -1},
         453600,
         {},
         false,
         Listing::Refused,
         {unchecked}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        putCopies(copy);
        QMap<QByteArray, Served> files;
        QByteArray recording;
        for (int i = 0; i < c.sizes.size(); ++i) {
            const QByteArray content = pattern(c.sizes[i], char('a' + i));
            recording += content.left(c.sent[i] < 0 ? content.size() : c.sent[i]);
            const QByteArray name =
                i == 0 ? QByteArray("/hdd/movie/x.ts") : "/hdd/movie/x.ts.00" + QByteArray::number(i);
            files.insert(name, {.content = content,
                                .sent = c.sent[i],
                                .sizeAnswer = c.sizeAnswered ? QByteArray() : "502 Command not implemented"});
        }
        const Listing shape = c.shape;
        ScriptedPeer peer([&files, shape](ScriptedPeer &p) { serve(p, files, shape); }, 2);
        const QList<Event> events = download(peer.port(), c.total, int(c.sizes.size()), c.partBytes);
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_FALSE(events.last().args[4].toBool())
            << lastText(events, QStringLiteral("ErrorMessage")).toStdString();
        EXPECT_TRUE(readAll(destination()) == recording);
        QStringList notes;
        for (const Event &e : events)
            if (e.name == QLatin1String("Note"))
                notes.append(e.args[0].toString());
        EXPECT_EQ(notes, c.notes) << notes.join(QLatin1Char('|')).toStdString();
    }
}

namespace {

// An answer to SIZE, made from a file's listed size and its size on the receiver now.
struct SizeAnswer
{
    const char *name;
    QByteArray (*answer)(qint64 listed, qint64 now);
    bool truthful = false; // at least the size of the file
    bool number = false;   // a size that measures (not 0)
};

const SizeAnswer kSizeAnswers[] = {
    {"BelowTheListing", [](qint64 listed, qint64) { return "213 " + QByteArray::number(listed / 4); }, false,
     true},
    {"Zero", [](qint64, qint64) { return QByteArray("213 0"); }},
    // Equal to the listing, above it where the file grew.
    {"TheSizeNow", [](qint64, qint64 now) { return "213 " + QByteArray::number(now); }, true, true},
    {"Refused", [](qint64, qint64) { return QByteArray("502 Command not implemented"); }},
    {"NoNumber", [](qint64, qint64) { return QByteArray("213 lots"); }},
};

void PrintTo(const SizeAnswer &answer, std::ostream *out)
{
    *out << answer.name;
}

// The folder listing's answers that run quickly (those that are waited for have a test of their
// own), and whether each gives a size to measure by.
struct ListingAnswer
{
    const char *name;
    Listing shape;
    bool measures;
};

const ListingAnswer kListingAnswers[] = {
    {"AsListed", Listing::AsListed, true}, {"Refused", Listing::Refused, false},
    {"Halved", Listing::Halved, true},     {"NameAfterTwoBlanks", Listing::TwoBlanks, false},
    {"NoGroup", Listing::NoGroup, false},  {"NegativeSize", Listing::Negative, false},
    {"NameTwice", Listing::Twice, false},
};

void PrintTo(const ListingAnswer &answer, std::ostream *out)
{
    *out << answer.name;
}

// When the listing's replies come; a late listing measures nothing.
struct ListingTime
{
    const char *name;
    ListingTiming timing;
};

const ListingTime kListingAtOnce{"", ListingTiming::AtOnce};
const ListingTime kLateListings[] = {
    {"_LateNoopAnsweredFirst", ListingTiming::NoopAnsweredFirst},
    {"_LateOneCommandAtATime", ListingTiming::OneCommandAtATime},
    {"_Late226AfterNoop", ListingTiming::Late226AfterNoop},
};

void PrintTo(const ListingTime &time, std::ostream *out)
{
    *out << (time.timing == ListingTiming::AtOnce ? "_AtOnce" : time.name);
}

using SizeListingTime = std::tuple<SizeAnswer, ListingAnswer, ListingTime>;

class TarnwellSizeAnswerTest : public TarnwellServerTest,
                               public ::testing::WithParamInterface<SizeListingTime>
{
};

constexpr QFile::Permissions kUserMode =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;

} // namespace

// Whatever SIZE and the folder listing answer, whenever the listing comes, and whether the caller
// gave the parts' sizes or not (rows of a queue file have none: the server reads them from the
// folder listing), a part counts as received only once it holds at least its measured size, the
// slices nothing measured have the firmware's shape, and the recording reaches the caller's total.
// A late listing costs the job a few seconds at most and never a byte of a file. The user's files stay byte
// for byte unless the whole recording arrived, and a file replaced keeps the user's mode. A recording that
// grew arrives whole; an event file closed early is kept from the user's, and the job does not count
// as done; one that nothing listed never replaces the user's.
TEST_P(TarnwellSizeAnswerTest, NoFileOfTheUsersIsReplacedWithLessThanTheReceiverListed)
{
    using qhs::transfer::RawFtpEngine;
    const SizeAnswer &sizeAnswer = std::get<0>(GetParam());
    const ListingAnswer &listingAnswer = std::get<1>(GetParam());
    const ListingTiming timing = std::get<2>(GetParam()).timing;
    const bool late = timing != ListingTiming::AtOnce;
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray copyEit = pattern(500, 'v');
    const QByteArray eit = pattern(300, 'e');
    const QByteArray first = pattern(413600, 'a');
    constexpr qint64 kSecondListed = 40000;
    struct Scenario
    {
        const char *name;
        qsizetype eitSent, firstSent; // -1: all of it
        qsizetype secondNow;          // the last slice's size now
    };
    const Scenario scenarios[] = {
        {"all as listed", -1, -1, kSecondListed},
        {"first slice closed after 200,000 B", -1, 200000, kSecondListed},
        // Past half the listed size: a listing of halved sizes lets it through, the total does not.
        {"first slice closed after 300,000 B", -1, 300000, kSecondListed},
        {"first slice closed before any data", -1, 0, kSecondListed},
        {"last slice grew by 300,000 B", -1, -1, kSecondListed + 300000},
        {"first slice closed after 200,000 B, last grew by 300,000 B", -1, 200000, kSecondListed + 300000},
        {"event file closed after 100 B", 100, -1, kSecondListed},
    };
    const bool asListed = listingAnswer.shape == Listing::AsListed && !late;
    for (const bool withPartSizes : {true, false}) {
        // The parts' sizes measure the slices whatever the listing is; it measures the event file.
        if (withPartSizes && (!asListed || late))
            continue;
        for (const Scenario &c : scenarios) {
            SCOPED_TRACE(std::string(c.name) +
                         (withPartSizes ? ", with the parts' sizes" : ", without them"));
            for (const auto &[path, content] :
                 {std::pair{destination(), copy}, std::pair{eventFile(), copyEit}}) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(content);
                file.close();
                ASSERT_TRUE(file.setPermissions(kUserMode));
            }
            // Where the user has no event file, a late listing's bytes would show in the new one.
            if (late) {
                ASSERT_TRUE(QFile::remove(eventFile()));
            }
            const QByteArray second = pattern(c.secondNow, 'b');
            const auto served = [&sizeAnswer](const QByteArray &content, qsizetype sent, qint64 listed) {
                return Served{.content = content,
                              .sent = sent,
                              .sizeAnswer = sizeAnswer.answer(listed, content.size()),
                              .listed = listed};
            };
            const QMap<QByteArray, Served> files{
                {"/hdd/movie/x.eit", served(eit, c.eitSent, eit.size())},
                {"/hdd/movie/x.ts", served(first, c.firstSent, first.size())},
                {"/hdd/movie/x.ts.001", served(second, -1, kSecondListed)}};
            const Listing shape = listingAnswer.shape;
            ScriptedPeer peer([&files, shape, timing](ScriptedPeer &p) { serve(p, files, shape, timing); },
                              2);
            QElapsedTimer clock;
            clock.start();
            const QList<Event> events =
                download(peer.port(), first.size() + kSecondListed, 2,
                         withPartSizes ? QVariantList{qint64(first.size()), kSecondListed} : QVariantList{});
            // Far below the listing's lateness: the job gave it up after a few seconds.
            if (late) {
                EXPECT_LT(clock.elapsed(), kLateListingMs / 2);
            }
            peer.finish();
            ASSERT_FALSE(events.isEmpty());
            ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
            const bool recordingArrived = c.firstSent < 0;
            // The receiver's sizes after the transfers, by SIZE or else by the listing read then, must be
            // what arrived: a listing of the sizes it had before, or of halved ones, is not.
            const bool slicesConfirmed = sizeAnswer.number ? sizeAnswer.truthful
                                         : listingAnswer.measures && !late
                                             ? shape == Listing::AsListed && c.secondNow == kSecondListed
                                             : true;
            const bool recordingWhole = recordingArrived && slicesConfirmed;
            const bool eventMeasured = listingAnswer.measures && !late;
            const bool eventArrived = recordingWhole && c.eitSent < 0 && eventMeasured;
            // SIZE raises the event file's measure, but never measures it alone.
            const bool done = recordingWhole && (c.eitSent < 0 || (!eventMeasured && !sizeAnswer.truthful));
            const QString lastError = lastText(events, QStringLiteral("ErrorMessage"));
            EXPECT_EQ(events.last().args[4].toBool(), !done) << lastError.toStdString();
            EXPECT_TRUE(readAll(destination()) == (recordingWhole ? first + second : copy));
            // An event file that nothing measured takes a free place as it came.
            const QByteArray eitCame = recordingWhole ? eit.left(c.eitSent < 0 ? eit.size() : c.eitSent) : "";
            EXPECT_TRUE(readAll(eventFile()) == (late ? eitCame : eventArrived ? eit : copyEit));
            for (const QString &path : {destination(), eventFile()}) {
                if (!late || path == destination()) {
                    EXPECT_EQ(QFile::permissions(path), kUserMode) << path.toStdString();
                }
            }
            EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
            QStringList messages;
            for (const Event &e : events)
                if (e.name == QLatin1String("Message"))
                    messages.append(e.args[0].toString());
            EXPECT_EQ(messages.contains(text(2303)), done);
            // The receiver says a slice is smaller now than what arrived.
            const QString smaller = text(4702).section(QStringLiteral("%2"), 0, 0).mid(2);
            const auto shortPart = [](const char *name, qint64 received, qint64 listed) {
                return text(3113) + QLatin1String(name) + QStringLiteral(" (") +
                       RawFtpEngine::FormatByteSize(received) + text(472) +
                       RawFtpEngine::FormatByteSize(listed) + QLatin1Char(')');
            };
            if (!recordingArrived && asListed) {
                EXPECT_TRUE(lastError.startsWith(shortPart("x.ts", c.firstSent, first.size())))
                    << lastError.toStdString();
            } else if (!recordingArrived) {
                // The first slice short of its measure or the firmware's split size is named; where
                // none is, the recording falls short of the row's total.
                const qint64 total = qMax<qsizetype>(c.firstSent, 0) + c.secondNow;
                EXPECT_TRUE(lastError.startsWith(text(3113) + QStringLiteral("x.ts (")) ||
                            lastError.startsWith(totalShort(total, first.size() + kSecondListed)) ||
                            lastError.startsWith(QStringLiteral("x.ts") + smaller))
                    << lastError.toStdString();
            } else if (!recordingWhole) {
                EXPECT_TRUE(lastError.contains(smaller)) << lastError.toStdString();
            } else if (!done && asListed) {
                EXPECT_EQ(lastError, text(3114) + shortPart("x.eit", c.eitSent, eit.size()));
            } else if (!done) {
                EXPECT_TRUE(lastError.startsWith(text(3114) + text(3113) + QStringLiteral("x.eit")))
                    << lastError.toStdString();
            } else if (!eventMeasured && !late) {
                EXPECT_EQ(lastError, text(3143) + QDir::toNativeSeparators(eventFile()));
            }
        }
    }
}

namespace {

std::string SizeListingTimeName(const ::testing::TestParamInfo<SizeListingTime> &info)
{
    return std::string(std::get<0>(info.param).name) + "_Listing" + std::get<1>(info.param).name +
           std::get<2>(info.param).name;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(SizeAndListingAnswers, TarnwellSizeAnswerTest,
                         ::testing::Combine(::testing::ValuesIn(kSizeAnswers),
                                            ::testing::ValuesIn(kListingAnswers),
                                            ::testing::Values(kListingAtOnce)),
                         SizeListingTimeName);
// A late listing is one that never came: where SIZE is refused as well, only the row's total and the
// slices' shape measure the recording.
INSTANTIATE_TEST_SUITE_P(LateListings, TarnwellSizeAnswerTest,
                         ::testing::Combine(::testing::Values(kSizeAnswers[3]),
                                            ::testing::Values(kListingAnswers[0]),
                                            ::testing::ValuesIn(kLateListings)),
                         SizeListingTimeName);

// The same against a real FTP server's listing: an event file closed early with SIZE refused, and a
// slice closed early with SIZE answered 0 where the caller's total is from a listing read while the
// recording was shorter.
TEST_F(TarnwellServerTest, TheFolderListingOfARealFtpServerMeasuresEachPart)
{
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray eit = pattern(300, 'e');
    const QByteArray first = pattern(413600, 'a');
    const QByteArray second = pattern(40000, 'b');
    struct Case
    {
        const char *name;
        QStringList options;
        qint64 total; // the caller's total
        QString reason;
        QByteArray recording;
    };
    const Case cases[] = {
        {"event file closed after 100 B, SIZE refused",
         {QStringLiteral("--cut"), QStringLiteral("x.eit:100"), QStringLiteral("--size-answer"),
          QStringLiteral("502 Command not implemented")},
         first.size() + second.size(),
         text(3114),
         first + second},
        {"first slice closed after 200,000 B, SIZE answered 0",
         {QStringLiteral("--cut"), QStringLiteral("x.ts:200000"), QStringLiteral("--size-answer"),
          QStringLiteral("213 0")},
         240000,
         text(3113) + QStringLiteral("x.ts"),
         copy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        putCopies(copy);
        FtpPeer server(QStringLiteral("root"), QStringLiteral("dreambox"), 65536, false, c.options);
        server.put(QStringLiteral("/hdd/movie/x.eit"), eit);
        server.put(QStringLiteral("/hdd/movie/x.ts"), first);
        server.put(QStringLiteral("/hdd/movie/x.ts.001"), second);
        const QList<Event> events = download(server.port(), c.total, 2);
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_TRUE(events.last().args[4].toBool());
        const QString lastError = lastText(events, QStringLiteral("ErrorMessage"));
        EXPECT_TRUE(lastError.startsWith(c.reason)) << lastError.toStdString();
        EXPECT_TRUE(readAll(destination()) == c.recording);
        EXPECT_TRUE(readAll(eventFile()) == copy);
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// A listing that never comes, or whose data connection stays open, is given up within seconds with
// its session: the download goes on on a new login, measured by the slices and the total, says why,
// and a recording with a hole still keeps the user's file.
TEST_F(TarnwellServerTest, AListingThatNeverEndsIsGivenUpAndTheSlicesMeasureTheRecording)
{
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray eit = pattern(300, 'e');
    const QByteArray first = pattern(413600, 'a');
    const QByteArray refused("502 Command not implemented");
    for (const Listing shape : {Listing::Unanswered, Listing::HeldOpen}) {
        for (const bool hole : {false, true}) {
            SCOPED_TRACE(
                std::string(shape == Listing::Unanswered ? "LIST unanswered" : "LIST data held open") +
                (hole ? ", first slice closed after 200,000 B, last grew" : ", whole"));
            putCopies(copy);
            const QByteArray second = pattern(hole ? 340000 : 40000, 'b');
            const QMap<QByteArray, Served> files{
                {"/hdd/movie/x.eit", {.content = eit, .sizeAnswer = refused}},
                {"/hdd/movie/x.ts", {.content = first, .sent = hole ? 200000 : -1, .sizeAnswer = refused}},
                {"/hdd/movie/x.ts.001", {.content = second, .sizeAnswer = refused}}};
            ScriptedPeer peer([&files, shape](ScriptedPeer &p) { serve(p, files, shape); }, 2);
            QElapsedTimer clock;
            clock.start();
            const QList<Event> events = download(peer.port(), 453600, 2);
            const qint64 took = clock.elapsed();
            peer.finish();
            ASSERT_FALSE(events.isEmpty());
            ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
            EXPECT_LT(took, 15000);
            EXPECT_EQ(events.last().args[4].toBool(), hole)
                << lastText(events, QStringLiteral("ErrorMessage")).toStdString();
            EXPECT_EQ(readAll(destination()), hole ? copy : first + second);
            EXPECT_EQ(readAll(eventFile()), copy);
            QStringList texts;
            for (const Event &e : events)
                if (e.name == QLatin1String("Message") || e.name == QLatin1String("ErrorMessage"))
                    texts.append(e.args[0].toString());
            EXPECT_TRUE(texts.contains(text(3144))) << texts.join(QLatin1Char('|')).toStdString();
            for (const QString &t : std::as_const(texts))
                EXPECT_FALSE(t.startsWith(text(3114))) << t.toStdString();
            if (hole) {
                EXPECT_TRUE(lastText(events, QStringLiteral("ErrorMessage"))
                                .startsWith(text(3113) + QStringLiteral("x.ts (")));
            }
            EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
        }
    }
}

// A running recording grows every second: the listing an earlier row of the queue read measures a
// later row only beside that row's own SIZE answers. Where SIZE is refused the row reads its folder's
// listing afresh (and again after the part that came short), so a recording whose data connection
// closes early with 226 keeps the user's file.
// The first data connection's PORT goes out with the SIZE questions (a receiver that answers them
// only once it has that PORT serves the row), and the fresh listing comes before any RETR all the same.
TEST_F(TarnwellServerTest, AnEarlierRowsListingMeasuresOnlyBesideTheRowsOwnSizeAnswers)
{
    using qhs::transfer::RawFtpEngine;
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray now = pattern(507600, 'a');
    // Read while an earlier row ran, when the recording had what the row says.
    const QByteArray earlier =
        listing({{"/hdd/movie/x.ts", {.content = now, .listed = 319600}}}, "/hdd/movie");
    const struct
    {
        const char *name;
        QByteArray sizeAnswer;
        int lists;
    } cases[] = {{"SIZE answered", {}, 0}, {"SIZE refused", "500 Unknown command", 2}};
    for (const auto &c : cases) {
        for (const bool sizesAfterPort : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (sizesAfterPort ? ", answered once PORT came" : ""));
            putCopies(copy);
            listsAsked = 0;
            const QMap<QByteArray, Served> files{
                {"/hdd/movie/x.ts", {.content = now, .sent = 400000, .sizeAnswer = c.sizeAnswer}}};
            ScriptedPeer peer(
                [&files, sizesAfterPort](ScriptedPeer &p) {
                    serve(p, files, Listing::AsListed, ListingTiming::AtOnce, sizesAfterPort);
                },
                2);
            const QList<Event> events = download(peer.port(), 319600, 1, {}, {}, earlier);
            peer.finish();
            ASSERT_FALSE(events.isEmpty());
            ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
            EXPECT_TRUE(events.last().args[4].toBool());
            const QString lastError = lastText(events, QStringLiteral("ErrorMessage"));
            EXPECT_TRUE(lastError.startsWith(text(3113) + QStringLiteral("x.ts (") +
                                             RawFtpEngine::FormatByteSize(400000) + text(472) +
                                             RawFtpEngine::FormatByteSize(507600) + QLatin1Char(')')))
                << lastError.toStdString();
            EXPECT_EQ(listsAsked.load(), c.lists);
            EXPECT_EQ(readAll(destination()), copy);
            EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
        }
    }
}

// A row that needs no listing of its own first (its sizes listed, or an earlier row's listing given)
// sends PASS only once USER was answered with 331, and the row's SIZE questions and its first data
// connection's PORT with it, so a receiver that answers PASS only once that PORT came serves it. A
// greeting given as two 220 replies is one greeting; a refusal of USER or PASS keeps the user's file
// and says so, and a 421, at the login or right after it, says the receiver is busy.
TEST_F(TarnwellServerTest, ARowWaitsForItsLoginOnceWithItsQuestions)
{
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray recording = pattern(319600, 'a');
    const QMap<QByteArray, Served> files{{"/hdd/movie/x.ts", {.content = recording}}};
    const QByteArray earlier = listing(files, "/hdd/movie");
    const struct
    {
        const char *name;
        QList<Quirk> quirks;
        int refusal; // the text of a login that failed, 0 where the row is downloaded
        QByteArray greeting = "220 ready";
    } cases[] = {
        {"USER 331, PASS 230", {}, 0},
        {"USER 230 at once", {{"USER", "230 No password needed"}}, 0},
        {"a greeting in two 220 lines", {}, 0, "220 ready\r\n220 welcome"},
        {"USER refused", {{"USER", "530 Not you"}}, 2004},
        {"PASS refused", {{"PASS", "530 Login incorrect"}}, 2004},
        {"USER turned away with 421", {{"USER", "421 Too many users"}}, 4421},
        {"turned away with 421 right after the login",
         {{"TYPE", "421 Too many users"}, {"SIZE", "CLOSE"}},
         4421},
    };
    for (const auto &c : cases) {
        for (const bool listed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (listed ? ", sizes listed" : ", an earlier row's listing"));
            putCopies(copy);
            const Odd odd{.quirks = c.quirks, .loginAfterPort = true, .greeting = c.greeting};
            ScriptedPeer peer([&](ScriptedPeer &p) {
                serve(p, files, Listing::AsListed, ListingTiming::AtOnce, false, odd);
            });
            auto server = std::make_unique<qhs::tarnwell::cTarnwell>();
            // A client that waits for a reply of the login before it sends the rest waits this long.
            server->controlTimeoutMs = 5000;
            const QList<Event> events = listed ? run(ComponentObject::createInProcess(std::move(server)),
                                                     peer.port(), recording.size(), 1, {recording.size()}, -1)
                                               : run(ComponentObject::createInProcess(std::move(server)),
                                                     peer.port(), recording.size(), 1, {}, {}, earlier);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            peer.finish();
            ASSERT_FALSE(events.isEmpty());
            ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
            EXPECT_EQ(events.last().args[4].toBool(), c.refusal != 0);
            if (c.refusal == 0) {
                EXPECT_EQ(readAll(destination()), recording);
            } else {
                EXPECT_EQ(lastText(events, QStringLiteral("ErrorMessage")), text(c.refusal));
                EXPECT_EQ(readAll(destination()), copy);
            }
            EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
        }
    }
}

// A receiver that serves one session at a time may still hold the one whose listing came late and
// greet no new login: each login after it waits a bound of its own, not the control connection's
// minute, and a second one is tried. A row that gets none says first that the listing was late, then
// why the login failed, and never that the download goes on.
TEST_F(TarnwellServerTest, TheLoginAfterALateListingIsBoundedAndTriedOnceMore)
{
    const QByteArray copy = pattern(500000, 'u');
    const QByteArray first = pattern(413600, 'a');
    for (const bool secondGreeted : {true, false}) {
        SCOPED_TRACE(secondGreeted ? "the second login greeted" : "no login greeted");
        putCopies(copy);
        const QMap<QByteArray, Served> files{{"/hdd/movie/x.ts", {.content = first}}};
        std::atomic<int> sessions{0};
        // Sessions the client gave up on but held past a few of its login bounds: each one would hold
        // a receiver that serves one session at a time.
        std::atomic<int> heldOn{0};
        ScriptedPeer peer(
            [&](ScriptedPeer &p) {
                const int session = sessions++;
                if (session == 0) {
                    serve(p, files, Listing::Unanswered);
                } else if (session == 2 && secondGreeted) {
                    serve(p, files);
                } else {
                    // Greets nobody until the client goes.
                    QElapsedTimer held;
                    held.start();
                    if (clientStays(p, testsupport::WaitMs) || held.elapsed() > 10000)
                        ++heldOn;
                }
            },
            3);
        auto server = std::make_unique<qhs::tarnwell::cTarnwell>();
        server->reloginTimeoutMs = 1000; // the test's own, not the ten seconds a receiver gets
        QElapsedTimer clock;
        clock.start();
        const QList<Event> events =
            run(ComponentObject::createInProcess(std::move(server)), peer.port(), first.size(), 1);
        const qint64 took = clock.elapsed();
        // The worker, and with it its session, goes once its job has returned.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_LT(took, testsupport::WaitMs);
        EXPECT_EQ(sessions.load(), 3);
        EXPECT_EQ(heldOn.load(), 0);
        EXPECT_EQ(events.last().args[4].toBool(), !secondGreeted);
        // That the download goes on without the listing is said only once it does.
        QStringList messages;
        for (const Event &e : events)
            if (e.name == QLatin1String("Message"))
                messages.append(e.args[0].toString());
        EXPECT_EQ(messages.contains(text(3144)), secondGreeted)
            << messages.join(QLatin1Char('|')).toStdString();
        if (secondGreeted) {
            EXPECT_EQ(readAll(destination()), first);
        } else {
            EXPECT_EQ(lastText(events, QStringLiteral("ErrorMessage")),
                      text(4260) + text(2005) + QStringLiteral("127.0.0.1"));
            EXPECT_EQ(readAll(destination()), copy);
        }
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// The caller's total is what the recording had when the row was made: a recording that shrank
// since, or a row that says more than the receiver ever had, fails and keeps the user's file,
// whatever the listing and SIZE say now. The row says so with the recording's numbers and blames
// no part of it.
TEST_F(TarnwellServerTest, ARecordingShorterThanTheRowsTotalKeepsTheUsersFile)
{
    const QByteArray copy = pattern(500000, 'u');
    const struct
    {
        qsizetype size;
        qint64 total;
    } cases[] = {{200000, 319600}, {319600, 999999999}};
    for (const auto &c : cases) {
        for (const Listing shape : {Listing::AsListed, Listing::Refused}) {
            SCOPED_TRACE(std::to_string(c.size) + " B of " + std::to_string(c.total) +
                         (shape == Listing::AsListed ? ", listed as it is now" : ", LIST refused"));
            putCopies(copy);
            const QMap<QByteArray, Served> files{{"/hdd/movie/x.ts", {.content = pattern(c.size, 'a')}}};
            ScriptedPeer peer([&files, shape](ScriptedPeer &p) { serve(p, files, shape); }, 2);
            const QList<Event> events = download(peer.port(), c.total, 1);
            peer.finish();
            ASSERT_FALSE(events.isEmpty());
            ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
            EXPECT_TRUE(events.last().args[4].toBool());
            EXPECT_TRUE(
                lastText(events, QStringLiteral("ErrorMessage")).startsWith(totalShort(c.size, c.total)))
                << lastText(events, QStringLiteral("ErrorMessage")).toStdString();
            EXPECT_EQ(readAll(destination()), copy);
            EXPECT_TRUE(partFiles().isEmpty());
        }
    }
}

// A slice that the row, the listing or SIZE measured is judged by its measure alone, whatever its
// length beside the others. Where nothing measures the slices, they have the firmware's shape: every
// slice but the last holds the split size, so a slice closed early fails even where the last one
// brought the missing bytes, and the user's file stays.
TEST_F(TarnwellServerTest, TheSlicesAreJudgedByTheirMeasureOrByTheFirmwaresShape)
{
    using qhs::transfer::RawFtpEngine;
    const QByteArray copy = pattern(900000, 'u');
    const QByteArray refused("502 Command not implemented");
    enum class By { Row, Listing, Size, Nothing };
    struct Case
    {
        const char *name;
        QList<qsizetype> sizes; // of the slices on the receiver
        QList<qsizetype> sent;  // what each slice's data connection brings (-1: all of it)
        int shortSlice;         // the slice named short (0: none)
        qint64 expected;        // what it had to reach
    };
    const Case cases[] = {
        {"188,000/188,000/413,600 B", {188000, 188000, 413600}, {-1, -1, -1}, 0, 0},
        {"188,000/413,600/413,600 B", {188000, 413600, 413600}, {-1, -1, -1}, 0, 0},
        {"second slice a packet longer", {1073668, 1073856, 231992}, {-1, -1, -1}, 0, 0},
        {"as the firmware cuts them", {413600, 413600, 40000}, {-1, -1, -1}, 0, 0},
        // The last slice brings what the second lacks: the row's total is reached.
        {"second closed early, last padded", {413600, 413600, 152800}, {-1, 300800, -1}, 2, 413600},
        {"second closed early, last padded less", {413600, 413600, 77600}, {-1, 376000, -1}, 2, 413600},
        // The slice the cut is in is named, not a whole one shorter than the padded.
        {"second closed early, third padded",
         {413600, 413600, 627356, 413600},
         {-1, 199844, -1, -1},
         2,
         413600},
    };
    for (const By by : {By::Row, By::Listing, By::Size, By::Nothing}) {
        for (const Case &c : cases) {
            // Slices of odd lengths are whole only where measured; the short ones are measured by
            // nothing.
            const bool whole = c.shortSlice == 0;
            if (by == By::Nothing ? whole && c.sizes != QList<qsizetype>{413600, 413600, 40000} : !whole)
                continue;
            SCOPED_TRACE(std::string(c.name) + (by == By::Row       ? ", measured by the row"
                                                : by == By::Listing ? ", measured by the listing"
                                                : by == By::Size    ? ", measured by SIZE"
                                                                    : ", measured by nothing"));
            putCopies(copy);
            QMap<QByteArray, Served> files;
            QByteArray recording;
            QVariantList partBytes;
            qint64 total = 0; // the row's: what arrives
            for (int i = 0; i < c.sizes.size(); ++i) {
                const QByteArray content = pattern(c.sizes[i], char('a' + i));
                recording += content;
                total += c.sent[i] < 0 ? content.size() : c.sent[i];
                partBytes.append(qint64(content.size()));
                const QByteArray name =
                    i == 0 ? QByteArray("/hdd/movie/x.ts") : "/hdd/movie/x.ts.00" + QByteArray::number(i);
                files.insert(name, {.content = content,
                                    .sent = c.sent[i],
                                    .sizeAnswer = by == By::Size ? QByteArray() : refused});
            }
            const Listing shape = by == By::Listing ? Listing::AsListed : Listing::Refused;
            ScriptedPeer peer([&files, shape](ScriptedPeer &p) { serve(p, files, shape); }, 2);
            const QList<Event> events =
                download(peer.port(), total, int(c.sizes.size()), by == By::Row ? partBytes : QVariantList{});
            peer.finish();
            ASSERT_FALSE(events.isEmpty());
            ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
            const QString lastError = lastText(events, QStringLiteral("ErrorMessage"));
            EXPECT_EQ(events.last().args[4].toBool(), !whole) << lastError.toStdString();
            EXPECT_TRUE(readAll(destination()) == (whole ? recording : copy));
            if (!whole) {
                const QString name = QStringLiteral("x.ts.%1").arg(c.shortSlice - 1, 3, 10, QLatin1Char('0'));
                EXPECT_TRUE(lastError.startsWith(text(3113) + name + QStringLiteral(" (") +
                                                 RawFtpEngine::FormatByteSize(c.sent[c.shortSlice - 1]) +
                                                 text(472) + RawFtpEngine::FormatByteSize(c.expected) +
                                                 QLatin1Char(')')))
                    << lastError.toStdString();
            }
            EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
        }
    }
}

// The listing is read only where the caller did not give what it lists: a row with the sizes of
// the parts and of the event file costs no LIST.
TEST_F(TarnwellServerTest, TheListingIsReadOnlyWhereTheCallerDidNotGiveTheSizes)
{
    const QByteArray eit = pattern(300, 'e');
    const QByteArray first = pattern(413600, 'a');
    struct Case
    {
        const char *name;
        QVariantList partBytes;
        QVariant eventBytes;
        int lists;
    };
    const Case cases[] = {
        {"the parts' and the event file's sizes", {qint64(413600)}, qint64(300), 0},
        {"no event file listed", {qint64(413600)}, qint64(-1), 0},
        {"the parts' sizes only", {qint64(413600)}, {}, 1},
        {"no sizes", {}, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(destination());
        QFile::remove(eventFile());
        listsAsked = 0;
        const QMap<QByteArray, Served> files{{"/hdd/movie/x.eit", {.content = eit}},
                                             {"/hdd/movie/x.ts", {.content = first}}};
        ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files); }, 2);
        const QList<Event> events = download(peer.port(), first.size(), 1, c.partBytes, c.eventBytes);
        peer.finish();
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_FALSE(events.last().args[4].toBool());
        EXPECT_EQ(listsAsked.load(), c.lists);
        EXPECT_EQ(readAll(destination()), first);
        EXPECT_EQ(readAll(eventFile()), eit);
    }
}

// A size of 0 measures nothing: an event file the row lists at 0 bytes, cut short where SIZE and the
// listing are refused, keeps the user's and says why.
TEST_F(TarnwellServerTest, ASizeOfZeroMeasuresNothing)
{
    const QByteArray copy = pattern(1000, 'u');
    const QByteArray first = pattern(413600, 'a');
    putCopies(copy);
    const QMap<QByteArray, Served> files{
        {"/hdd/movie/x.eit",
         {.content = pattern(300, 'e'), .sent = 100, .sizeAnswer = "502 Not implemented"}},
        {"/hdd/movie/x.ts", {.content = first}}};
    ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files, Listing::Refused); }, 2);
    const QList<Event> events = download(peer.port(), first.size(), 1, {qint64(0)}, qint64(0));
    peer.finish();
    ASSERT_FALSE(events.isEmpty());
    ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
    EXPECT_FALSE(events.last().args[4].toBool());
    EXPECT_EQ(lastText(events, QStringLiteral("ErrorMessage")),
              text(3143) + QDir::toNativeSeparators(eventFile()));
    EXPECT_EQ(readAll(eventFile()), copy);
    EXPECT_EQ(readAll(destination()), first);
    EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
}

// An event file that cannot take its place (a folder of its name) ends the job like one cut
// short: the recording is in place, the job is not done, and nothing says the event file came.
TEST_F(TarnwellServerTest, AnEventFileThatCannotBePutInPlaceIsNotReceived)
{
    const QByteArray first = pattern(413600, 'a');
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("y.eit")));
    const QMap<QByteArray, Served> files{{"/hdd/movie/x.eit", {.content = pattern(300, 'e')}},
                                         {"/hdd/movie/x.ts", {.content = first}}};
    ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files); }, 2);
    const QList<Event> events = download(peer.port(), first.size(), 1);
    peer.finish();
    ASSERT_FALSE(events.isEmpty());
    ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
    EXPECT_TRUE(events.last().args[4].toBool());
    EXPECT_TRUE(lastText(events, QStringLiteral("ErrorMessage")).startsWith(text(3114)));
    EXPECT_EQ(lastText(events, QStringLiteral("Message")) == text(2303), false);
    EXPECT_EQ(readAll(destination()), first);
    EXPECT_TRUE(QFileInfo(eventFile()).isDir());
    EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
}

// The copy that grows beside a file of the user's is never readable by more people than that file,
// from its first byte on.
TEST_F(TarnwellServerTest, TheGrowingCopyHasTheModeOfTheFileItReplaces)
{
    const mode_t before = ::umask(022);
    for (const QFile::Permissions mode :
         {QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
          kUserMode}) {
        putCopies(pattern(1000, 'u'));
        ASSERT_TRUE(QFile::setPermissions(destination(), mode));
        const QMap<QByteArray, Served> files{
            {"/hdd/movie/x.eit", {pattern(300, 'e')}},
            {"/hdd/movie/x.ts", {pattern(900000, 'a'), 300000, false, true}}};
        ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files); }, 2);
        const QString part = folder.filePath(QStringLiteral("y.ts.part"));
        ComponentPtr object = ComponentObject::createOutOfProcess(QStringLiteral("cTarnwell"));
        object->call(QStringLiteral("Connect"), connectArgs(peer.port()));
        object->call(QStringLiteral("DownLoadFile"), downloadArgs(900000, 1));
        ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo(part).size() >= 300000; }, 30000));
        EXPECT_EQ(QFile::permissions(part), mode);
        // The release goes out from the event loop; the receiver's session ends with the server.
        object.reset();
        EXPECT_TRUE(testsupport::waitFor([&] { return partFiles().isEmpty(); }));
        peer.finish();
    }
    ::umask(before);
}

// The job's texts and figures speak the language of the window that created it, in its forms of
// numbers, whatever language the disk holds (here none: German, with the system's forms). A creator
// that hands over none gets the language stored on the disk.
TEST_F(TarnwellServerTest, TheJobSpeaksTheLanguageOfTheWindowThatCreatedIt)
{
    struct Window
    {
        const char *language;
        QLocale forms;
        bool handedOver; // else the disk holds the language
    };
    const Window windows[] = {{"Resource.English", QLocale::system(), true},
                              {"Resource.German", QLocale(QLocale::German, QLocale::Germany), true},
                              {"Resource.English", QLocale::system(), false}};
    const auto restore = qScopeGuard([] {
        qhs::component::setCallerSettings(nullptr);
        QLocale::setDefault(QLocale::system());
    });
    for (const Window &window : windows) {
        SCOPED_TRACE(std::string(window.language) + (window.handedOver ? " handed over" : " on the disk"));
        qhs::LanguageId = QString::fromLatin1(window.language);
        QLocale::setDefault(window.forms);
        qhs::component::setCallerSettings(window.handedOver ? qhs::mdLanguage::WindowLanguage
                                                            : std::function<QVariantList()>());
        if (!window.handedOver) {
            qhs::PropertyBag stored;
            stored.WriteProperty(QStringLiteral("Sprache"), qhs::LanguageId, QString());
            QFile file(qhs::mdLanguage::FilePath());
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly));
            file.write(qhs::BagFile::Frame(stored.Contents()));
        }
        // The recording's data stops after 300,000 bytes, so that its status is told.
        const QMap<QByteArray, Served> files{
            {"/hdd/movie/x.eit", {pattern(300, 'e')}},
            {"/hdd/movie/x.ts", {pattern(900000, 'a'), 300000, false, true}}};
        ScriptedPeer peer([&files](ScriptedPeer &p) { serve(p, files); }, 2);
        ComponentPtr object = ComponentObject::createOutOfProcess(QStringLiteral("cTarnwell"));
        QString status;
        QObject::connect(object.get(), &ComponentObject::event,
                         [&](const QString &name, const QVariantList &args) {
                             if (name == QLatin1String("DownloadStatus"))
                                 status = args.value(1).toString();
                         });
        object->call(QStringLiteral("Connect"), connectArgs(peer.port()));
        object->call(QStringLiteral("DownLoadFile"), downloadArgs(900000, 1));
        EXPECT_TRUE(testsupport::waitFor([&] { return !status.isEmpty(); }, 30000));
        EXPECT_TRUE(status.endsWith(text(472) + qhs::transfer::RawFtpEngine::FormatByteSize(900000)))
            << status.toStdString();
        // The release goes out from the event loop; the receiver's session ends with the server.
        object.reset();
        EXPECT_TRUE(testsupport::waitFor([&] { return partFiles().isEmpty(); }));
        peer.finish();
    }
}
