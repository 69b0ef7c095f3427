#pragma once
// The download server's tests against a receiver whose every answer the test decides: the scripted
// receiver, and a fixture that runs one job in the server program and collects its events.
#include "core/helpers/mdLanguage.h"
#include "core/settings/LanguageId.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/ComponentObject.h"
#include "platform/component/Wire.h"
#include "tests/support/WaitFor.h"
#include "tests/transfer/FtpPeer.h"
#include "transfer/engine/RawFtpEngine.h"
#include "transfer/tarnwell/cTarnwell.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <limits>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace tarnwelltest {

using namespace transfertest;
using qhs::component::ComponentObject;
using qhs::component::ComponentPtr;

inline QString text(int number)
{
    return qhs::mdLanguage::LoadLanguageString(qint16(number));
}

// Why a recording that fell short of the row's total was not received.
inline QString totalShort(qint64 received, qint64 total)
{
    using qhs::transfer::RawFtpEngine;
    return text(4070).arg(RawFtpEngine::FormatByteSize(received) + text(472) +
                          RawFtpEngine::FormatByteSize(total));
}

// A file the scripted receiver serves: its content, how much of it is sent before the data
// connection is closed (with "226" all the same), whether the session is lost at its RETR, whether
// the data connection stays open after the bytes sent until the client goes, the answer to SIZE
// (empty: "213" and the content's size) and its size in the folder listing (-1: the content's); the
// answer to SIZE once its RETR came (empty: as before), and whether SIZE is answered twice. An
// absent file is none the receiver has: only its SIZE answer is given (empty: "550"). A file that
// appears at a RETR is absent until that file's RETR came (a slice the recorder begins meanwhile).
struct Served
{
    QByteArray content = {};
    qsizetype sent = -1;
    bool loseSessionAtRetr = false;
    bool hold = false;
    QByteArray sizeAnswer = {};
    qint64 listed = -1;
    QByteArray sizeAnswerAfterRetr = {};
    bool sizeAnsweredTwice = false;
    bool absent = false;
    QByteArray appearsAtRetr = {};
};

// How the receiver answers LIST: as the daemon does, or refused, never answered, with its data
// connection held open, in a shape that gives no size to trust, or with every size 2^63 (huge).
enum class Listing {
    AsListed,
    Refused,
    Unanswered,
    HeldOpen,
    Halved,
    TwoBlanks,
    NoGroup,
    Negative,
    Twice,
    Huge
};

// The receiver's LIST answer for `folder`, in the daemon's "ls -l" form (or the odd shape asked
// for), with the entries that are no plain files of the recording around them.
inline QByteArray listing(const QMap<QByteArray, Served> &files, const QByteArray &folder,
                          Listing shape = Listing::AsListed)
{
    QByteArray lines = "total 1234\r\n"
                       "drwxr-xr-x    2 root     root          4096 Dec 15 18:00 .\r\n"
                       "lrwxrwxrwx    1 root     root             9 Dec 15 18:00 x.ts.002 -> /dev/null\r\n";
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const qsizetype slash = file.key().lastIndexOf('/');
        if (file.key().left(slash) != folder || file->absent)
            continue;
        qint64 size = file->listed < 0 ? file->content.size() : file->listed;
        const QByteArray name = file.key().mid(slash + 1);
        const auto line = [&](qint64 bytes, const QByteArray &group, const QByteArray &gap) {
            const QByteArray number =
                shape == Listing::Huge ? QByteArray("9223372036854775808") : QByteArray::number(bytes);
            return "-rw-r--r--    1 root     " + group + number.rightJustified(9, ' ') + " Dec 15 18:00" +
                   gap + name + "\r\n";
        };
        if (shape == Listing::Halved)
            size /= 2;
        if (shape == Listing::Negative)
            size = -size;
        lines += line(size, shape == Listing::NoGroup ? "" : "root     ",
                      shape == Listing::TwoBlanks ? "  " : " ");
        if (shape == Listing::Twice)
            lines += line(size / 2, "root     ", " ");
    }
    return lines;
}

// When the receiver's replies to LIST come: at once, or late from a receiver that (a) answers NOOP
// at once while LIST waits and sends the listing on the next data connection, (b) answers nothing
// until LIST ends, (c) answers LIST's 226 after NOOP's 200.
enum class ListingTiming { AtOnce, NoopAnsweredFirst, OneCommandAtATime, Late226AfterNoop };

// How late a late LIST is: past any wait a job may spend on a listing.
constexpr int kLateListingMs = 25000;

// Waits `ms` while the client keeps the control connection; false as soon as it has closed it, also
// where lines it sent (a USER sent with the connection) are still unread in front of its close.
inline bool clientStays(ScriptedPeer &peer, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return true;
        pollfd entry{peer.socket(), POLLRDHUP, 0};
        if (::poll(&entry, 1, int(left)) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
            return false;
    }
}

// Answers as the receiver's FTP daemon does, for the files given by remote path, its LIST as
// `shape` and `timing` say. With `sizesAfterPort`, it answers the first SIZE only once a PORT came
// behind it (then all in order), as a client that waits for the SIZE answers before it sends PORT
// never sees.
inline std::atomic<int> listsAsked{0};

// A reply given once in place of the daemon's own: to the first command that begins with `command`,
// the lines of `reply` (a refusal, or a stray reply before the real one), `lateMs` after the command
// came; "CLOSE" ends the session; "SILENT" reads and answers nothing more but keeps the connection
// until the client closes it (a session the network dropped without a close).
struct Quirk
{
    QByteArray command;
    QByteArray reply;
    int lateMs = 0;
};

// How many sessions went silent (a "SILENT" quirk).
inline std::atomic<int> silencesBegun{0};

// How an odd receiver answers beyond single quirks: SIZE of a name it has no file of (empty: "550"),
// and RETR of such a name with "150" and then the given bytes (emptyTransfer: none), or with "150"
// and no data connection at all (silent); whether it answers PASS only once a PORT came behind it
// (then all in order), as a client that waits for PASS's reply before it sends more never sees; the
// greeting's lines.
struct Odd
{
    QList<Quirk> quirks = {};
    QByteArray sizeOfMissing = {};
    bool retrOfMissing = false;
    QByteArray missingData = {};
    bool silent = false;
    bool loginAfterPort = false;
    QByteArray greeting = "220 ready";
};

// The RETR commands the receiver got, in order.
inline QList<QByteArray> retrsAsked;

inline void serve(ScriptedPeer &peer, const QMap<QByteArray, Served> &files,
                  Listing shape = Listing::AsListed, ListingTiming timing = ListingTiming::AtOnce,
                  bool sizesAfterPort = false, Odd odd = {})
{
    QList<Quirk> &quirks = odd.quirks;
    peer.send(odd.greeting + "\r\n");
    QList<QByteArray> held;
    QSet<QByteArray> retrieved;
    QByteArray port;
    // A listing that goes out on the next data connection, before what that connection carries.
    QByteArray listingAhead;
    int heldListing = -1;
    const auto closeHeld = qScopeGuard([&] {
        if (heldListing >= 0)
            ::close(heldListing);
    });
    // Holds `line` and every command after it up to the next PORT, to be answered in order then;
    // false once the client closed.
    const auto holdUntilPort = [&](const QByteArray &line) {
        held.append(line);
        do {
            held.append(peer.command());
            if (held.last().isEmpty())
                return false;
        } while (!held.last().toUpper().startsWith("PORT "));
        return true;
    };
    for (;;) {
        const QByteArray line = held.isEmpty() ? peer.command() : held.takeFirst();
        if (line.isEmpty())
            return;
        if (sizesAfterPort && line.toUpper().startsWith("SIZE ")) {
            sizesAfterPort = false;
            if (!holdUntilPort(line))
                return;
            continue;
        }
        if (odd.loginAfterPort && line.toUpper().startsWith("PASS ")) {
            odd.loginAfterPort = false;
            if (!holdUntilPort(line))
                return;
            continue;
        }
        const auto quirk = std::find_if(quirks.begin(), quirks.end(),
                                        [&line](const Quirk &q) { return line.startsWith(q.command); });
        if (quirk != quirks.end()) {
            if (quirk->reply == "CLOSE") {
                // Ended as a server ends a session: its replies so far stay readable, where a close
                // with the client's later commands unread would reset the connection and lose them.
                ::shutdown(peer.socket(), SHUT_WR);
                clientStays(peer, testsupport::WaitMs);
                return;
            }
            if (quirk->reply == "SILENT") {
                ++silencesBegun;
                clientStays(peer, testsupport::WaitMs);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(quirk->lateMs));
            peer.send(quirk->reply + "\r\n");
            quirks.erase(quirk);
            continue;
        }
        const qsizetype space = line.indexOf(' ');
        const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
        const QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1);
        const auto file = files.constFind(argument);
        const bool named = file != files.constEnd();
        const bool known = named && !file->absent &&
                           (file->appearsAtRetr.isEmpty() || retrieved.contains(file->appearsAtRetr));
        // What the receiver has now, as its listing shows it.
        const auto present = [&] {
            QMap<QByteArray, Served> now;
            for (auto f = files.cbegin(); f != files.cend(); ++f)
                if (f->appearsAtRetr.isEmpty() || retrieved.contains(f->appearsAtRetr))
                    now.insert(f.key(), f.value());
            return now;
        };
        if (verb == "RETR")
            retrsAsked.append(argument);
        if (verb == "LIST")
            ++listsAsked;
        if (verb == "USER") {
            peer.send("331 Password required\r\n");
        } else if (verb == "PASS") {
            peer.send("230 Logged in\r\n");
        } else if (verb == "TYPE") {
            peer.send("200 Type set to I\r\n");
        } else if (verb == "QUIT") {
            peer.send("221 Goodbye\r\n");
            return;
        } else if (verb == "NOOP") {
            peer.send("200 NOOP ok\r\n");
        } else if (verb == "PORT") {
            port = argument;
            peer.send("200 PORT command successful\r\n");
        } else if (verb == "SIZE") {
            const QByteArray given = !named ? QByteArray()
                                     : retrieved.contains(argument) && !file->sizeAnswerAfterRetr.isEmpty()
                                         ? file->sizeAnswerAfterRetr
                                         : file->sizeAnswer;
            // A size given for a file that has not appeared yet is not given before it has.
            const bool unborn = named && !known && !file->absent;
            const QByteArray answer = !given.isEmpty() && !(unborn && given.startsWith("213")) ? given
                                      : known ? "213 " + QByteArray::number(file->content.size())
                                      : !odd.sizeOfMissing.isEmpty() ? odd.sizeOfMissing
                                                                     : QByteArray("550 No such file");
            peer.send(answer + "\r\n");
            if (known && file->sizeAnsweredTwice)
                peer.send(answer + "\r\n");
        } else if (verb == "LIST" && shape == Listing::Unanswered) {
            continue;
        } else if (verb == "LIST" && shape == Listing::HeldOpen) {
            peer.send("150 Here comes the directory listing\r\n");
            heldListing = ScriptedPeer::connectData(port, "127.0.0.1");
            const QByteArray lines = listing(present(), argument);
            ::send(heldListing, lines.constData(), size_t(lines.size()), MSG_NOSIGNAL);
        } else if (verb == "LIST" && timing == ListingTiming::NoopAnsweredFirst) {
            if (peer.command().toUpper() != "NOOP")
                return;
            peer.send("150 Here comes the directory listing\r\n200 NOOP ok\r\n");
            listingAhead = listing(present(), argument, shape);
        } else if (verb == "LIST" && timing == ListingTiming::Late226AfterNoop) {
            peer.send("150 Here comes the directory listing\r\n");
            if (peer.command().toUpper() != "NOOP")
                return;
            peer.send("200 NOOP ok\r\n");
            ScriptedPeer::connectAndSend(port, "127.0.0.1", listing(present(), argument, shape));
            peer.send("226 Directory send OK\r\n");
        } else if (verb == "LIST" && shape != Listing::Refused) {
            if (timing == ListingTiming::OneCommandAtATime && !clientStays(peer, kLateListingMs))
                return;
            peer.send("150 Here comes the directory listing\r\n");
            ScriptedPeer::connectAndSend(port, "127.0.0.1", listing(present(), argument, shape));
            peer.send("226 Directory send OK\r\n");
        } else if (verb == "RETR" && !known && odd.retrOfMissing) {
            peer.send("150 Opening BINARY mode data connection\r\n");
            if (odd.silent) {
                peer.command(); // until the client is gone
                return;
            }
            ScriptedPeer::connectAndSend(port, "127.0.0.1", odd.missingData);
            peer.send("226 Transfer complete\r\n");
        } else if (verb == "RETR" && !known) {
            peer.send("550 No such file\r\n");
        } else if (verb == "RETR") {
            retrieved.insert(argument);
            if (file->loseSessionAtRetr)
                return;
            peer.send("150 Opening BINARY mode data connection\r\n");
            const QByteArray data = std::exchange(listingAhead, {}) +
                                    (file->sent < 0 ? file->content : file->content.left(file->sent));
            if (file->hold) {
                const int fd = ScriptedPeer::connectData(port, "127.0.0.1");
                ::send(fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
                peer.command(); // until the client is gone
                ::close(fd);
                return;
            }
            ScriptedPeer::connectAndSend(port, "127.0.0.1", data);
            peer.send("226 Transfer complete\r\n");
        } else {
            peer.send("500 Unknown command\r\n");
        }
    }
}

struct Event
{
    QString name;
    QVariantList args;
};

class TarnwellServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        qputenv("QHS_LANGUAGES_DIR", (testsupport::sourceDir() + QStringLiteral("/languages")).toLocal8Bit());
        qhs::LanguageId = QStringLiteral("Resource.German");
        qhs::component::setProgramFolder(testsupport::binDir());
    }

    QString destination() const { return folder.filePath(QStringLiteral("y.ts")); }
    QString eventFile() const { return folder.filePath(QStringLiteral("y.eit")); }
    QStringList partFiles() const
    {
        return QDir(folder.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
    }
    QVariantList connectArgs(quint16 port) const
    {
        return {QStringLiteral("127.0.0.1"), QStringLiteral("root"), QStringLiteral("dreambox"),
                QString::number(port), 16000};
    }
    QVariantList downloadArgs(qint64 bytes, int count, const QVariantList &partBytes = {},
                              const QVariant &eventBytes = {}) const
    {
        QVariantList args{QStringLiteral("/hdd/movie/x.ts"), destination(), bytes, count, 1};
        if (!partBytes.isEmpty())
            args.append(QVariant(partBytes));
        if (eventBytes.isValid())
            args.append(eventBytes);
        return args;
    }
    void putCopies(const QByteArray &copy)
    {
        for (const QString &path : {destination(), eventFile()}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(copy);
        }
    }

    // Runs one job in the server program and returns its events up to Fertig. `earlierListing`: the
    // folder's listing an earlier row of the queue read, handed to the job.
    QList<Event> download(quint16 port, qint64 bytes, int count, const QVariantList &partBytes = {},
                          const QVariant &eventBytes = {}, const QByteArray &earlierListing = {})
    {
        return run(ComponentObject::createOutOfProcess(QStringLiteral("cTarnwell")), port, bytes, count,
                   partBytes, eventBytes, earlierListing);
    }
    // `whileRunning` is called once the job was asked for, before its events are waited for.
    QList<Event> run(ComponentPtr object, quint16 port, qint64 bytes, int count,
                     const QVariantList &partBytes = {}, const QVariant &eventBytes = {},
                     const QByteArray &earlierListing = {},
                     const std::function<void(ComponentObject &)> &whileRunning = {})
    {
        QList<Event> events;
        QEventLoop loop;
        QObject::connect(object.get(), &ComponentObject::event, &loop,
                         [&](const QString &name, const QVariantList &args) {
                             events.append({name, args});
                             if (name == QLatin1String("Fertig"))
                                 loop.quit();
                         });
        QObject::connect(object.get(), &ComponentObject::failed, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        object->call(QStringLiteral("Connect"), connectArgs(port));
        if (!earlierListing.isEmpty())
            object->call(QStringLiteral("SetFolderListing"), {earlierListing});
        object->call(QStringLiteral("DownLoadFile"), downloadArgs(bytes, count, partBytes, eventBytes));
        if (whileRunning)
            whileRunning(*object);
        loop.exec();
        return events;
    }

    // The text of the last event of that name.
    static QString lastText(const QList<Event> &events, const QString &name)
    {
        QString found;
        for (const Event &e : events)
            if (e.name == name)
                found = e.args[0].toString();
        return found;
    }

    QTemporaryDir dataHome;
    QTemporaryDir folder;
};

} // namespace tarnwelltest
