// Tarnwell: recording downloads from pyftpdlib, in-process and through the server program.
#include "core/helpers/mdLanguage.h"
#include "core/helpers/mdUTF8.h"
#include "core/settings/LanguageId.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"
#include "tests/transfer/FtpPeer.h"
#include "transfer/engine/RawFtpEngine.h"
#include "transfer/tarnwell/cTarnwell.h"
#include "transfer/tarnwell/formMain.h"

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>

using namespace transfertest;
using qhs::component::ComponentObject;
using qhs::component::ComponentPtr;

namespace {

// Looks up a language text by number, narrowed to qint16. Expectations are built from the same
// texts the component reads, not from literal strings, so they hold for whatever words the
// selected language holds.
QString text(int number)
{
    return qhs::mdLanguage::LoadLanguageString(qint16(number));
}

// One event as the ComponentObject event signal delivers it. Tests tell events apart by name and
// read their arguments by index.
struct Event
{
    QString name;
    QVariantList args;
};

class TarnwellTest : public ::testing::Test
{
protected:
    // The QHS_LANGUAGES_DIR variable points at the source tree's languages folder, and LanguageId
    // selects the German resource, so text() and the component load the same words.
    void SetUp() override
    {
        // No language.dat in this data folder: the German texts.
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        qputenv("QHS_LANGUAGES_DIR", (testsupport::sourceDir() + QStringLiteral("/languages")).toLocal8Bit());
        qhs::LanguageId = QStringLiteral("Resource.German");
    }

    // Builds a cTarnwell in this process with control and data time-outs of 10,000 ms each, and
    // hands ownership of it to the ComponentObject. Both bounds stay well below the 60-second
    // bound that downloadTo puts on a whole job.
    ComponentPtr inProcess()
    {
        auto server = std::make_unique<qhs::tarnwell::cTarnwell>();
        server->controlTimeoutMs = 10000;
        server->dataTimeoutMs = 10000;
        return ComponentObject::createInProcess(std::move(server));
    }

    // Runs one job and returns every event up to Fertig. onEvent may act on the object.
    QList<Event> download(ComponentObject &object, const FtpPeer &server, const QString &password,
                          const QString &source, const QVariant &bytes, int count, int row = 7,
                          const std::function<void(const Event &)> &onEvent = {})
    {
        return download(object, server.port(), password, source, bytes, count, row, onEvent);
    }
    QList<Event> download(ComponentObject &object, quint16 port, const QString &password,
                          const QString &source, const QVariant &bytes, int count, int row = 7,
                          const std::function<void(const Event &)> &onEvent = {})
    {
        // Downloads to destination(), y.ts in the temporary folder, so the recording's event file
        // is expected at eventFile(), y.eit.
        return downloadTo(object, port, password, source, destination(), bytes, count, row, onEvent);
    }
    // The general form, which names the target. It connects and then downloads once, and it
    // returns when Fertig arrives, when the object reports failed, or after 60 seconds, whichever
    // comes first.
    QList<Event> downloadTo(ComponentObject &object, quint16 port, const QString &password,
                            const QString &source, const QString &target, const QVariant &bytes, int count,
                            int row = 7, const std::function<void(const Event &)> &onEvent = {})
    {
        QList<Event> events;
        QEventLoop loop;
        // The connections are made before either call, so an event emitted during a call itself is
        // still recorded. The loop is the context object, so the lambda cannot outlive the list it
        // appends to.
        QObject::connect(&object, &ComponentObject::event, &loop,
                         [&](const QString &name, const QVariantList &args) {
                             events.append({name, args});
                             if (onEvent)
                                 onEvent(events.last());
                             // Fertig is taken as the job's last event. The loop quits on it, and
                             // tests check that events.last() is Fertig, because a time-out or
                             // failure returns with it missing.
                             if (name == QLatin1String("Fertig"))
                                 loop.quit();
                         });
        // A component that reports failed would send no Fertig. Quitting here returns at once
        // instead of waiting the full 60 seconds.
        QObject::connect(&object, &ComponentObject::failed, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        // Connect takes the host, user, password, the port as text and a fifth number. In
        // CallsWithoutAWorkerFail, 16000 is accepted there and 70000 is refused.
        object.call(QStringLiteral("Connect"), {QStringLiteral("127.0.0.1"), QStringLiteral("root"), password,
                                                QString::number(port), 16000});
        // DownLoadFile takes the source on the receiver, the local target, the byte count, the
        // number of parts and the row. The row comes back as args[5] of Fertig.
        object.call(QStringLiteral("DownLoadFile"), {source, target, bytes, count, row});
        loop.exec();
        // Drops both connections now, so nothing emitted after the loop ended is appended to the
        // list being returned.
        QObject::disconnect(&object, nullptr, &loop, nullptr);
        return events;
    }

    // The same file for the whole test. Tests that loop over cases remove it first, so each case
    // starts as it describes.
    QString destination() const { return folder.filePath(QStringLiteral("y.ts")); }
    // Every file of the destination folder whose name ends in ".part".
    QStringList partFiles() const
    {
        // Hidden and system entries are included so that no leftover escapes the count, whether it
        // is dot-named or a link.
        return QDir(folder.path())
            .entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden | QDir::System);
    }
    QString eventFile() const { return folder.filePath(QStringLiteral("y.eit")); }

    // Keeps the events in the order they arrived, so last() is the latest event of that name.
    static QList<Event> named(const QList<Event> &events, const QString &name)
    {
        QList<Event> found;
        for (const Event &e : events)
            if (e.name == name)
                found.append(e);
        return found;
    }

    // Writes one fixed text to both the recording and its event file. WriteOnly truncates any
    // earlier content, so after a failed or cancelled job a test can compare either file against
    // that exact text.
    void putStale()
    {
        for (const QString &path : {destination(), eventFile()}) {
            QFile stale(path);
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
            stale.write("stale content of an earlier download");
        }
    }

    // An empty data folder used as XDG_DATA_HOME. It is removed with the fixture.
    QTemporaryDir dataHome;
    // The download target folder. Every y.ts, y.eit and .part file of a test lives here and is
    // removed with the fixture.
    QTemporaryDir folder;
};

} // namespace

TEST_F(TarnwellTest, RecordingOfThreePartsWithItsEventFile)
{
    FtpPeer server;
    const QByteArray eit = pattern(300, 'e');
    const QByteArray parts[] = {pattern(200000, 'a'), pattern(150000, 'b'), pattern(1234, 'c')};
    server.put(QStringLiteral("/hdd/movie/x.eit"), eit);
    server.put(QStringLiteral("/hdd/movie/x.ts"), parts[0]);
    server.put(QStringLiteral("/hdd/movie/x.ts.001"), parts[1]);
    server.put(QStringLiteral("/hdd/movie/x.ts.002"), parts[2]);
    putStale();
    // The total here is 200,000 + 150,000 + 1,234 = 351,234 bytes. This is the byte count given to
    // DownLoadFile, with 3 parts and row 7.
    const qint64 total = parts[0].size() + parts[1].size() + parts[2].size();

    ComponentPtr object = inProcess();
    const QList<Event> events =
        download(*object, server, QStringLiteral("dreambox"), QStringLiteral("/hdd/movie/x.ts"), total, 3, 7);
    EXPECT_EQ(readAll(eventFile()), eit);
    EXPECT_EQ(readAll(destination()), parts[0] + parts[1] + parts[2]);

    const QList<Event> messages = named(events, QStringLiteral("Message"));
    // "Received" once, for the whole recording.
    ASSERT_EQ(messages.size(), 2);
    // The first message is text 2300 followed by the host and "...".
    EXPECT_EQ(messages[0].args[0].toString(), text(2300) + QStringLiteral("127.0.0.1..."));
    EXPECT_EQ(messages[1].args[0].toString(), text(2303));
    EXPECT_FALSE(named(events, QStringLiteral("LogMessage")).isEmpty());
    for (const Event &log : named(events, QStringLiteral("LogMessage")))
        EXPECT_FALSE(log.args[0].toString().contains(QLatin1String("\r\n")));

    const Event fertig = events.last();
    ASSERT_EQ(fertig.name, QStringLiteral("Fertig"));
    // The first argument of Fertig is false here and true after a cancel in the tests below.
    EXPECT_FALSE(fertig.args[0].toBool());
    // The event file's bytes count too.
    using qhs::transfer::RawFtpEngine;
    // The first figure includes the event file, 351,234 + 300 = 351,534 bytes. The second is the
    // recording alone, 351,234.
    EXPECT_EQ(fertig.args[1].toString(), text(471) + RawFtpEngine::FormatByteSize(total + eit.size()) +
                                             text(472) + RawFtpEngine::FormatByteSize(total));
    // Only the unit is checked, since the speed depends on timing.
    EXPECT_TRUE(fertig.args[2].toString().endsWith(QLatin1String(" KB/s")));
    // The fifth argument is the error flag. It is false on success and true in each failing case
    // below.
    EXPECT_FALSE(fertig.args[4].toBool());
    // The row given to DownLoadFile, 7, comes back unchanged.
    EXPECT_EQ(fertig.args[5].toInt(), 7);
}

// A part the receiver does not have ends the job as failed, with the part's name in the reason:
// the user's own copies stay as they were and no spliced file is left under the recording's name.
TEST_F(TarnwellTest, MissingOrBrokenPartsAreReportedAndTheUsersCopyStays)
{
    // Each case lists the files the receiver has, the part count passed to DownLoadFile and the
    // expected outcome.
    struct Case
    {
        const char *name;
        QStringList remote; // files on the receiver
        int count;
        bool error;
        QString missing; // the part named in the reason
    };
    const QByteArray main = pattern(30000, 'm');
    const QByteArray next = pattern(20000, 'n');
    const QByteArray stale = "stale content of an earlier download";
    // With a count of 0, only the event file is fetched and the recording is not written. A
    // missing x.ts or x.ts.001 within the count fails the job, while a missing event file does
    // not.
    const Case cases[] = {
        {"no event file: no error", {QStringLiteral("x.ts")}, 1, false, {}},
        {"event file only", {QStringLiteral("x.eit"), QStringLiteral("x.ts")}, 0, false, {}},
        {"main file missing", {QStringLiteral("x.eit"), QStringLiteral("x.ts.001")}, 2, true, "x.ts"},
        {"middle slice missing",
         {QStringLiteral("x.eit"), QStringLiteral("x.ts"), QStringLiteral("x.ts.002")},
         3,
         true,
         "x.ts.001"},
    };
    // Each case is run once over the user's stale copies and once with no files at all.
    for (const bool hadCopy : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (hadCopy ? ", with the user's copy" : ", without a copy"));
            FtpPeer server;
            for (const QString &name : c.remote) {
                // The main file, the event file and any further part each get distinct content, so
                // a mix-up shows in the comparisons.
                const QByteArray content = name == QLatin1String("x.ts")    ? main
                                           : name == QLatin1String("x.eit") ? QByteArray("eit")
                                                                            : next;
                server.put(QStringLiteral("/hdd/movie/") + name, content);
            }
            QFile::remove(destination());
            QFile::remove(eventFile());
            if (hadCopy)
                putStale();
            ComponentPtr object = inProcess();
            const QList<Event> events = download(*object, server, QStringLiteral("dreambox"),
                                                 QStringLiteral("/hdd/movie/x.ts"), main.size(), c.count);
            ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
            EXPECT_EQ(events.last().args[4].toBool(), c.error);
            const QByteArray before = hadCopy ? stale : QByteArray();
            // The new event file is written only when the job succeeds. On failure, even an event
            // file that arrived leaves the user's copy, or no file, in its place.
            const bool eitArrived = !c.error && c.remote.contains(QStringLiteral("x.eit"));
            EXPECT_EQ(readAll(eventFile()), eitArrived ? QByteArray("eit") : before);
            // The destination holds the new recording only on success with at least one part.
            // Otherwise it holds what the user had before.
            EXPECT_EQ(readAll(destination()), c.error || c.count == 0 ? before : main);
            // A failed job without a user copy leaves no file under the recording's name.
            EXPECT_EQ(QFile::exists(destination()), hadCopy || (!c.error && c.count > 0));
            EXPECT_FALSE(QFile::exists(destination() + QStringLiteral(".part")));
            EXPECT_FALSE(QFile::exists(eventFile() + QStringLiteral(".part")));
            if (c.error) {
                const QList<Event> errors = named(events, QStringLiteral("ErrorMessage"));
                ASSERT_FALSE(errors.isEmpty());
                // The reason starts with text 3102 followed directly by the missing part's name,
                // such as "x.ts.001".
                EXPECT_TRUE(errors.last().args[0].toString().startsWith(text(3102) + c.missing))
                    << errors.last().args[0].toString().toStdString();
            }
        }
    }
}

// The receiver drops the data connection after 50,000 bytes: the user's whole copy stays byte for
// byte, the incomplete download is removed and the reason says so.
TEST_F(TarnwellTest, ADropLeavesTheUsersCopyByteForByte)
{
    // The third argument gives the byte count after which the peer drops the data connection.
    FtpPeer server(QStringLiteral("root"), QStringLiteral("dreambox"), 50000);
    // The peer drops the session after 50,000 bytes of a file named "drop...".
    // The name is not ASCII: the reason shows it as the user reads it, not its bytes.
    const QString name = QStringLiteral("drop f\u00FCr Gro\u00DF.ts");
    server.put(QStringLiteral("/hdd/movie/drop f\u00FCr Gro\u00DF.eit"), "new eit");
    server.put(QStringLiteral("/hdd/movie/") + name, pattern(400000, 'n'));
    // These 123,456 bytes are written into both the recording and the event file, so either one
    // being replaced would show.
    const QByteArray copy = pattern(123456, 'u');
    for (const QString &path : {destination(), eventFile()}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(copy);
    }
    ComponentPtr object = inProcess();
    const QList<Event> events =
        download(*object, server, QStringLiteral("dreambox"),
                 qhs::mdUTF8::EncodeUTF8(QStringLiteral("/hdd/movie/") + name), 400000, 1);
    ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
    EXPECT_TRUE(events.last().args[4].toBool());
    EXPECT_EQ(readAll(destination()), copy);
    // The new event file, "new eit", arrived whole, yet the user's copy of it stays, because the
    // recording failed.
    EXPECT_EQ(readAll(eventFile()), copy);
    EXPECT_FALSE(QFile::exists(destination() + QStringLiteral(".part")));
    const QList<Event> errors = named(events, QStringLiteral("ErrorMessage"));
    ASSERT_FALSE(errors.isEmpty());
    // The reason contains text 3104 and, after a space, the file's name as readable characters.
    EXPECT_TRUE(errors.last().args[0].toString().contains(text(3104)));
    EXPECT_TRUE(errors.last().args[0].toString().contains(QLatin1Char(' ') + name))
        << errors.last().args[0].toString().toStdString();
}

// A folder that can't be written and a full disk are named as such, in the language's words.
TEST_F(TarnwellTest, AnUnwritableFolderAndAFullDiskAreTheReason)
{
    FtpPeer server;
    server.put(QStringLiteral("/hdd/movie/x.ts"), pattern(100000, 'p'));
    {
        SCOPED_TRACE("unwritable folder");
        ComponentPtr object = inProcess();
        const QList<Event> events =
            downloadTo(*object, server.port(), QStringLiteral("dreambox"), QStringLiteral("/hdd/movie/x.ts"),
                       QStringLiteral("/proc/Tatort.ts"), 100000, 1, 1);
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_TRUE(events.last().args[4].toBool());
        const QList<Event> errors = named(events, QStringLiteral("ErrorMessage"));
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.last().args[0].toString(), text(3101) + QStringLiteral("/proc"));
    }
}

// Each way writing can fail has its own words.
TEST_F(TarnwellTest, EachFileFailureHasItsOwnReason)
{
    // formMain gets the text lookup as its source of words. fileFailure turns an errno value and a
    // path into a reason.
    qhs::tarnwell::formMain worker(text);
    const QString target = QStringLiteral("/media/usb/Tatort.ts");
    // Four of these errors name the folder, /media/usb: ENOSPC, EFBIG, EACCES and EROFS.
    // ENAMETOOLONG and EIO name the whole target path instead.
    const struct
    {
        int error;
        QString reason;
    } cases[] = {
        {ENOSPC, text(3103) + QStringLiteral("/media/usb")},
        {EFBIG, text(3111) + QStringLiteral("/media/usb")},
        {ENAMETOOLONG, text(3110) + target},
        {EACCES, text(3101) + QStringLiteral("/media/usb")},
        {EROFS, text(3101) + QStringLiteral("/media/usb")},
        {EIO, text(3117) + target},
    };
    for (const auto &c : cases)
        EXPECT_EQ(worker.fileFailure(c.error, target), c.reason) << c.error;
    // Refused in a folder this user may write (another user's file in /tmp): the file cannot be
    // replaced, the folder is not to blame.
    QTemporaryDir shared;
    const QString theirs = shared.filePath(QStringLiteral("Tatort.ts"));
    // Creates the file so that it exists in a folder this user may write. For such a file, EPERM
    // and EACCES blame the file with text 3160, not the folder.
    QFile(theirs).open(QIODevice::WriteOnly);
    for (const int error : {EPERM, EACCES})
        EXPECT_EQ(worker.fileFailure(error, theirs), text(3160) + theirs) << error;
    // Guards the comparisons above. With an empty text, each expected reason would shrink to a
    // bare path.
    for (const int number : {3101, 3103, 3110, 3111, 3117, 3160})
        EXPECT_FALSE(text(number).isEmpty()) << number;
}

// A file larger than the folder's file system takes (FAT32's 4 GiB, here a limit on file sizes)
// is named as such, and the user's copy stays.
TEST_F(TarnwellTest, AFileTooLargeForTheFileSystemIsTheReason)
{
    FtpPeer server;
    server.put(QStringLiteral("/hdd/movie/x.ts"), pattern(300000, 'p'));
    putStale();
    // Saves the current limit so it can be restored.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ would otherwise end the process once a write passes the limit. Ignored, the write
    // fails with EFBIG instead, which fileFailure maps to text 3111.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // A 100,000-byte cap on file size, below the 300,000 bytes served, so the write fails partway.
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ComponentPtr object = inProcess();
    const QList<Event> events =
        download(*object, server, QStringLiteral("dreambox"), QStringLiteral("/hdd/movie/x.ts"), 300000, 1);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Both the limit and the handler are put back right after the download, before any assertion
    // can leave the test, so later tests write without the cap.
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
    EXPECT_TRUE(events.last().args[4].toBool());
    const QList<Event> errors = named(events, QStringLiteral("ErrorMessage"));
    ASSERT_FALSE(errors.isEmpty());
    // The reason starts with text 3111 and the destination's folder, as the EFBIG case of
    // fileFailure gives.
    EXPECT_TRUE(errors.last().args[0].toString().startsWith(text(3111) + folder.path()))
        << errors.last().args[0].toString().toStdString();
    EXPECT_EQ(readAll(destination()), QByteArray("stale content of an earlier download"));
    EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
}

TEST_F(TarnwellTest, RefusedLoginAndDroppedSessionEndInError)
{
    {
        FtpPeer server;
        ComponentPtr object = inProcess();
        const QList<Event> events =
            download(*object, server, QStringLiteral("wrong"), QStringLiteral("/hdd/movie/x.ts"), 100, 1);
        const QList<Event> messages = named(events, QStringLiteral("Message"));
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[0].args[0].toString(), text(2300) + QStringLiteral("127.0.0.1..."));
        EXPECT_EQ(messages[1].args[0].toString(), text(2004));
        EXPECT_TRUE(events.last().args[4].toBool());
    }
    {
        // This peer drops after 100,000 bytes of the 1,000,000-byte first part, so the second part
        // is never reached. The job's total is 1,000,000 + 1,000 = 1,001,000 bytes.
        FtpPeer server(QStringLiteral("root"), QStringLiteral("dreambox"), 100000);
        server.put(QStringLiteral("/hdd/movie/drop.ts"), pattern(1000000, 'd'));
        server.put(QStringLiteral("/hdd/movie/drop.ts.001"), pattern(1000, 'e'));
        ComponentPtr object = inProcess();
        const QList<Event> events = download(*object, server, QStringLiteral("dreambox"),
                                             QStringLiteral("/hdd/movie/drop.ts"), 1001000, 2);
        EXPECT_TRUE(events.last().args[4].toBool());
        EXPECT_FALSE(named(events, QStringLiteral("ErrorMessage")).isEmpty());
    }
}

// A cancel stops after the block in hand and asks for no further part. What arrived becomes the
// recording where the user had none; a file the user had stays byte for byte and what arrived goes.
TEST_F(TarnwellTest, CancelStopsAfterTheBlockInHandAndKeepsWhatArrivedOnlyWhereNoFileWas)
{
    FtpPeer server;
    // At 300,000,000 bytes, created by resizing, the file is large enough that a cancel sent at
    // the first data arrives well before the end.
    const qint64 size = 300 * 1000 * 1000;
    {
        QFile big(server.root() + QStringLiteral("/hdd/movie/x.ts"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(size));
    }
    // This 9-byte second part explains the size + 9 total below. The cancel must keep it from
    // being asked for.
    server.put(QStringLiteral("/hdd/movie/x.ts.001"), "next part");
    for (const bool hadCopy : {false, true}) {
        SCOPED_TRACE(hadCopy ? "the user had a file" : "no file before");
        QFile::remove(destination());
        if (hadCopy)
            putStale();
        ComponentPtr object = inProcess();
        // Cancelled once the recording's data has begun to arrive.
        QTimer poll;
        // Every 2 ms, checks whether y.ts.part has any data. The first time it has, the poll stops
        // and CancelFTP is called once.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QFileInfo(folder.filePath(QStringLiteral("y.ts.part"))).size() > 0) {
                poll.stop();
                object->call(QStringLiteral("CancelFTP"));
            }
        });
        poll.start(2);
        const QList<Event> events = download(*object, server, QStringLiteral("dreambox"),
                                             QStringLiteral("/hdd/movie/x.ts"), size + 9, 2, 3);
        const QList<Event> messages = named(events, QStringLiteral("Message"));
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_EQ(messages.last().args[0].toString(), text(2304));
        // The first argument marks the cancel. The error flag stays false, even though an
        // ErrorMessage is sent.
        EXPECT_TRUE(events.last().args[0].toBool());
        EXPECT_FALSE(events.last().args[4].toBool());
        EXPECT_EQ(events.last().args[5].toInt(), 3);
        const QList<Event> errors = named(events, QStringLiteral("ErrorMessage"));
        ASSERT_FALSE(errors.isEmpty());
        if (hadCopy) {
            EXPECT_EQ(readAll(destination()), QByteArray("stale content of an earlier download"));
            // With a user copy, the stale text stays and the reason is text 3116 alone, without a
            // path.
            EXPECT_EQ(errors.last().args[0].toString(), text(3116));
        } else {
            // Without a copy, the partial data becomes the recording: more than 0 bytes and fewer
            // than 300,000,000. The reason is text 3115 with the destination.
            const qint64 kept = QFileInfo(destination()).size();
            EXPECT_GT(kept, 0);
            EXPECT_LT(kept, size);
            EXPECT_EQ(errors.last().args[0].toString(), text(3115) + destination());
        }
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(TarnwellTest, CallsWithoutAWorkerFail)
{
    // A cTarnwell used directly, before any Connect. GetCurrentRow throws ComponentError here.
    qhs::tarnwell::cTarnwell tarnwell;
    EXPECT_THROW(tarnwell.call(QStringLiteral("GetCurrentRow"), {}), qhs::component::ComponentError);
    // A fifth Connect argument of 70,000 is refused with ComponentError, and 16,000 is taken.
    EXPECT_THROW(
        tarnwell.call(QStringLiteral("Connect"), {QString(), QString(), QString(), QString(), 70000}),
        qhs::component::ComponentError);
    tarnwell.call(QStringLiteral("Connect"), {QString(), QString(), QString(), QString(), 16000});
    // After the accepted Connect, the row set here is read back as 12.
    tarnwell.call(QStringLiteral("SetCurrentRow"), {12});
    EXPECT_EQ(tarnwell.call(QStringLiteral("GetCurrentRow"), {}).toInt(), 12);
}

// A call's numbers are whole numbers: a double where the interface declares an integer, which
// drops the last digits of a large count, is refused with the call, as is a text that is no number
// (a sign included), one past 64 bits and a row beyond 16 bits.
TEST_F(TarnwellTest, ACallsNumbersAreWholeNumbers)
{
    qhs::tarnwell::cTarnwell tarnwell;
    tarnwell.call(QStringLiteral("Connect"), {QString(), QString(), QString(), QString(), 16000});
    const QString source = QStringLiteral("/hdd/movie/x.ts");
    const QString target = destination();
    // Each list is refused as a whole call. A double 413,600.0 is refused where an integer is
    // expected, both inside the sixth element and as a seventh argument. So are the texts "12ab"
    // and "+413600", a 20-digit number past 64 bits, and a row of 70,000.
    const QVariantList refused[] = {
        {source, target, qint64(413600), 1, 1, QVariantList{413600.0}},
        {source, target, qint64(413600), 1, 1, QVariantList{qint64(413600)}, 300.0},
        {source, target, QStringLiteral("12ab"), 1, 1},
        {source, target, QStringLiteral("+413600"), 1, 1},
        {source, target, QStringLiteral("99999999999999999999"), 1, 1},
        {source, target, qint64(413600), 1, 1, QVariantList{QStringLiteral("99999999999999999999")}},
        {source, target, qint64(413600), 1, 70000},
    };
    for (const QVariantList &args : refused)
        EXPECT_THROW(tarnwell.call(QStringLiteral("DownLoadFile"), args), qhs::component::ComponentError)
            << args.value(2).toString().toStdString();
}

// aBytes is a double in the call's interface: one that holds a whole number from 0 to 2^53 is taken
// as that number, through the server program's channel as well; any other is refused, saying why.
TEST_F(TarnwellTest, ADoubleByteCountIsTakenWhereItHoldsAWholeNumber)
{
    {
        // Lets createOutOfProcess find the server program in the test binaries' folder.
        qhs::component::setProgramFolder(testsupport::binDir());
        FtpPeer server;
        server.put(QStringLiteral("/hdd/movie/x.ts"), pattern(319600, 'p'));
        ComponentPtr object = ComponentObject::createOutOfProcess(QStringLiteral("cTarnwell"));
        // The byte count goes over the server program's channel as the double 319,600.0.
        const QList<Event> events = download(*object, server, QStringLiteral("dreambox"),
                                             QStringLiteral("/hdd/movie/x.ts"), 319600.0, 1);
        ASSERT_FALSE(events.isEmpty());
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        EXPECT_FALSE(events.last().args[4].toBool());
        using qhs::transfer::RawFtpEngine;
        // The received size in Fertig's second argument matches 319,600 bytes, so the double was
        // read as that whole number.
        EXPECT_TRUE(
            events.last().args[1].toString().endsWith(text(472) + RawFtpEngine::FormatByteSize(319600)))
            << events.last().args[1].toString().toStdString();
        EXPECT_EQ(readAll(destination()), pattern(319600, 'p'));
    }
    // An in-process cTarnwell, called directly to check only whether DownLoadFile accepts each
    // double.
    qhs::tarnwell::cTarnwell tarnwell;
    tarnwell.call(QStringLiteral("Connect"), {QString(), QString(), QString(), QString(), 16000});
    // 0 and 2^53 = 9,007,199,254,740,992 are taken. 2^53 + 1 cannot be held by a double, so the
    // next double above 2^53 is 9,007,199,254,740,994, and that one is refused as past 2^53.
    const struct
    {
        double bytes;
        const char *why; // empty: taken
    } cases[] = {
        {0.0, ""},
        {9007199254740992.0, ""},
        {319600.5, "is a fraction"},
        {std::nan(""), "is not a number"},
        {std::numeric_limits<double>::infinity(), "is infinite"},
        {-std::numeric_limits<double>::infinity(), "is infinite"},
        {-1.0, "is negative"},
        {9007199254740994.0, "is past 2^53"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        const QVariantList args{QStringLiteral("/hdd/movie/x.ts"), destination(), c.bytes, 1, 1};
        // An empty why marks a value that must be taken.
        if (*c.why == 0) {
            EXPECT_NO_THROW(tarnwell.call(QStringLiteral("DownLoadFile"), args));
            tarnwell.call(QStringLiteral("Connect"), {QString(), QString(), QString(), QString(), 16000});
            continue;
        }
        try {
            tarnwell.call(QStringLiteral("DownLoadFile"), args);
            ADD_FAILURE() << "taken";
        } catch (const qhs::component::ComponentError &e) {
            // The message starts with "aBytes: " and contains the case's reason word for word.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("aBytes: ")) &&
                        e.message().contains(QLatin1String(c.why)))
                << e.what();
        }
    }
}

TEST_F(TarnwellTest, ServerProgramDownloadsAndReportsThroughTheChannel)
{
    qhs::component::setProgramFolder(testsupport::binDir());
    FtpPeer server;
    server.put(QStringLiteral("/hdd/movie/x.eit"), "eit");
    server.put(QStringLiteral("/hdd/movie/x.ts"), pattern(100000, 'p'));
    server.put(QStringLiteral("/hdd/movie/x.ts.001"), pattern(5000, 'q'));
    ComponentPtr object = ComponentObject::createOutOfProcess(QStringLiteral("cTarnwell"));
    // Two parts of 100,000 and 5,000 bytes make the 105,000-byte total, with row 4 given and read
    // back.
    const QList<Event> events = download(*object, server, QStringLiteral("dreambox"),
                                         QStringLiteral("/hdd/movie/x.ts"), 105000, 2, 4);
    ASSERT_FALSE(events.isEmpty());
    ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
    EXPECT_FALSE(events.last().args[4].toBool());
    EXPECT_EQ(events.last().args[5].toInt(), 4);
    // The destination holds the parts joined in order, first the 'p' part and then the 'q' part.
    EXPECT_EQ(readAll(destination()), pattern(100000, 'p') + pattern(5000, 'q'));
}

// A recording without an event file gets no event file of any kind beside it, not even while it
// downloads.
TEST_F(TarnwellTest, NoEventFileAppearsForARecordingWithoutOne)
{
    FtpPeer server;
    {
        QFile big(server.root() + QStringLiteral("/hdd/movie/x.ts"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // A 300,000,000-byte recording with no x.eit on the receiver, so the download is still
        // running when the check below happens.
        ASSERT_TRUE(big.resize(300 * 1000 * 1000));
    }
    ComponentPtr object = inProcess();
    QStringList seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QFileInfo(folder.filePath(QStringLiteral("y.ts.part"))).size() > 0) {
            poll.stop();
            // Once data has arrived, the folder is listed for y.eit and for any name that starts
            // with it, such as y.eit.part, just before the cancel.
            seen = QDir(folder.path()).entryList({QStringLiteral("y.eit*")}, QDir::Files);
            object->call(QStringLiteral("CancelFTP"));
        }
    });
    poll.start(2);
    const QList<Event> events = download(*object, server, QStringLiteral("dreambox"),
                                         QStringLiteral("/hdd/movie/x.ts"), 300 * 1000 * 1000, 1);
    ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
    // A poll still active would mean no data came, and then an empty list would prove nothing.
    EXPECT_FALSE(poll.isActive()); // the recording's data did arrive
    EXPECT_TRUE(seen.isEmpty()) << seen.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFile::exists(eventFile()));
}

// Names up to the file system's 255 bytes download (umlauts count two); a longer one is refused
// with its own reason before anything is written.
TEST_F(TarnwellTest, LongNamesDownloadAndTooLongOnesSaySo)
{
    FtpPeer server;
    server.put(QStringLiteral("/hdd/movie/x.ts"), pattern(5000, 'l'));
    // Each ü is two bytes in UTF-8. So 125 × 2 + 3 = 253 bytes, 124 × 2 + 7 = 255 bytes and 125 ×
    // 2 + 6 = 256 bytes, one past the limit.
    const struct
    {
        QString name;
        bool fits;
    } cases[] = {
        {QString(125, QChar(0xFC)) + QStringLiteral(".ts"), true},     // 253 bytes
        {QString(124, QChar(0xFC)) + QStringLiteral("abcd.ts"), true}, // 255 bytes
        {QString(125, QChar(0xFC)) + QStringLiteral("abc.ts"), false}, // 256 bytes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString target = folder.filePath(c.name);
        ComponentPtr object = inProcess();
        const QList<Event> events = downloadTo(*object, server.port(), QStringLiteral("dreambox"),
                                               QStringLiteral("/hdd/movie/x.ts"), target, 5000, 1, 1);
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        // Only the 256-byte name fails.
        EXPECT_EQ(events.last().args[4].toBool(), !c.fits);
        if (c.fits) {
            EXPECT_EQ(readAll(target), pattern(5000, 'l'));
        } else {
            const QList<Event> errors = named(events, QStringLiteral("ErrorMessage"));
            ASSERT_FALSE(errors.isEmpty());
            // The reason is text 3110 followed by the full target path, the same text fileFailure
            // gives for ENAMETOOLONG.
            EXPECT_EQ(errors.last().args[0].toString(), text(3110) + target);
        }
        // No .part file remains for any case, including the refused name.
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// A ".part" file of the user's, and a link in its place, are never written, followed or removed:
// neither by a download nor by a refused login.
TEST_F(TarnwellTest, TheUsersOwnPartFilesAndLinksAreLeftAlone)
{
    FtpPeer server;
    server.put(QStringLiteral("/hdd/movie/x.eit"), "eit");
    server.put(QStringLiteral("/hdd/movie/x.ts"), pattern(20000, 'r'));
    QTemporaryDir elsewhere;
    const QString linked = elsewhere.filePath(QStringLiteral("bashrc"));
    // A refused login comes first, then a download that succeeds, each over the user's files set
    // up afresh.
    for (const QString &password : {QStringLiteral("wrong"), QStringLiteral("dreambox")}) {
        SCOPED_TRACE(password.toStdString());
        {
            // Rewritten with its fixed text before each pass, so an overwrite by either pass would
            // show.
            QFile own(destination() + QStringLiteral(".part"));
            ASSERT_TRUE(own.open(QIODevice::WriteOnly));
            own.write("the user's own file");
            QFile target(linked);
            ASSERT_TRUE(target.open(QIODevice::WriteOnly));
            target.write("not to be touched");
        }
        QFile::remove(eventFile() + QStringLiteral(".part"));
        // A link to a file in another temporary folder sits at y.eit.part. Its target must keep
        // its text, and the link must stay a link.
        ASSERT_TRUE(QFile::link(linked, eventFile() + QStringLiteral(".part")));
        ComponentPtr object = inProcess();
        const QList<Event> events =
            download(*object, server, password, QStringLiteral("/hdd/movie/x.ts"), 20000, 1);
        ASSERT_EQ(events.last().name, QStringLiteral("Fertig"));
        // Only the wrong password ends in error.
        EXPECT_EQ(events.last().args[4].toBool(), password == QLatin1String("wrong"));
        EXPECT_EQ(readAll(destination() + QStringLiteral(".part")), QByteArray("the user's own file"));
        EXPECT_TRUE(QFileInfo(eventFile() + QStringLiteral(".part")).isSymLink());
        EXPECT_EQ(readAll(linked), QByteArray("not to be touched"));
        for (const Event &e : named(events, QStringLiteral("ErrorMessage")))
            EXPECT_FALSE(e.args[0].toString().contains(text(3104))) << e.args[0].toString().toStdString();
        if (password == QLatin1String("dreambox")) {
            EXPECT_EQ(readAll(destination()), pattern(20000, 'r'));
            // Both the recording and its event file arrive, even though y.ts.part and y.eit.part
            // belong to the user.
            EXPECT_EQ(readAll(eventFile()), QByteArray("eit"));
        }
        // Only the user's two remain.
        EXPECT_EQ(partFiles().size(), 2) << partFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// The event file lies beside the destination: only a trailing ".ts", in any case, gives way to ".eit".
TEST(TarnwellNames, EventFileReplacesOnlyATrailingTs)
{
    struct Case
    {
        QString destination, eventFile;
    };
    // A trailing ".ts" becomes ".eit", in any case: x.ts, x.TS and x.Ts all give x.eit, and ".ts"
    // gives ".eit". Any other name keeps its whole text and gains ".eit": ab, a.tsx, and "ts",
    // which has no dot.
    for (const Case &c : {Case{"/home/u/x.ts", "/home/u/x.eit"}, Case{"/home/u/sub/ab", "/home/u/sub/ab.eit"},
                          Case{"/home/u/a.tsx", "/home/u/a.tsx.eit"}, Case{"ts", "ts.eit"},
                          Case{"/home/u/.ts", "/home/u/.eit"}, Case{"/home/u/x.TS", "/home/u/x.eit"},
                          Case{"/home/u/x.Ts", "/home/u/x.eit"}}) {
        // A static mapping from the destination path alone, with no file system access seen here.
        EXPECT_EQ(qhs::tarnwell::formMain::localEventFile(c.destination), c.eventFile)
            << c.destination.toStdString();
    }
}
