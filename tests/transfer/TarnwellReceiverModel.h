#pragma once
// A receiver drawn from a seed for the download server's generated test: a recording of one to four
// slices (and an event file or none) as a row knew it and as the receiver holds it while the row runs,
// and how its FTP daemon answers. The receiver plays the sessions on the peer's threads; what it holds
// at the row's end is what a received row must have stored.
#include "tests/transfer/TarnwellFixture.h"

#include <poll.h>

#include <mutex>
#include <random>

namespace tarnwelltest {

// What the receiver does with one command's reply (counted over the whole row, the greeting not).
enum class ReplyQuirk { None, Late, Doubled, Stray, Exchanged, MultiLine, NeverEnds, SessionLost };
enum class QuitAnswer { Goodbye, Closing, Unknown, Twice, Never };
enum class Greeting { OneLine, Two220Lines, MultiLine };

// One file of the recording on the receiver: the bytes it can ever have, its size when the row was
// made (what the row's sizes say), before its RETR, what that RETR sends (226 all the same) and its
// size from that RETR on; a file begun during the row is there from the RETR of `bornAt` on.
struct RemoteFile
{
    QByteArray name;
    QByteArray bytes;
    qint64 listed = 0;
    qint64 before = 0;
    qint64 sent = 0;
    qint64 after = 0;
    int bornAt = -1;
};

struct Scenario
{
    quint64 seed = 0;
    // The event file first (empty name: none), then the slices.
    QList<RemoteFile> files;
    int rowCount = 0;        // the slices the row knows
    bool fromList = false;   // the row carries the list's sizes
    bool userHasCopy = true; // the user's older copy of the recording, of its event file
    bool userHasEvent = true;
    QByteArray sizeRefusal; // every SIZE answered so (empty: with the size)
    int oddSize = -1;       // the file whose SIZE is low, high or 0
    int oddSizeKind = 0;
    Listing shape = Listing::AsListed;
    int lateFirstListingMs = 0; // the first LIST's answer comes that late, every later one:
    int lateLaterListingMs = 0;
    ReplyQuirk quirk = ReplyQuirk::None;
    int quirkAt = -1; // the command's number (0 first)
    QuitAnswer quit = QuitAnswer::Goodbye;
    Greeting greeting = Greeting::OneLine;
    int cancelAt = -1; // the user cancels while the receiver answers this command (0: the first RETR)

    // A listing later than this is given up.
    static constexpr int kListingBoundMs = 3000;

    qint64 rowBytes() const
    {
        qint64 total = 0;
        for (int n = 1; n <= rowCount; ++n)
            total += files[n].listed;
        return total;
    }
    // What the receiver holds at the row's end (every RETR done): the slices back to back.
    QByteArray recordingAtEnd() const
    {
        QByteArray whole;
        for (int n = 1; n < files.size(); ++n)
            whole += files[n].bytes.left(files[n].after);
        return whole;
    }
    // Whether SIZE gives file n a size that measures it (0 measures nothing) at the row's end.
    bool sizeMeasures(int n) const
    {
        if (n != oddSize)
            return sizeRefusal.isEmpty();
        return oddSizeKind == 1 || (oddSizeKind == 0 && files[n].after / 2 > 0);
    }
    // Nothing after the transfers can measure a slice: no SIZE gives it one and no listing then does.
    bool nothingMeasuresAfter() const
    {
        const bool noListing = shape != Listing::AsListed && shape != Listing::Halved;
        // A row from the list reads no listing before its transfers: its first is the one after them.
        const int late = fromList ? lateFirstListingMs : lateLaterListingMs;
        if (!noListing && late <= kListingBoundMs)
            return false;
        for (int n = 1; n < files.size(); ++n)
            if (!sizeMeasures(n))
                return true;
        return false;
    }
    // The slices back to back as the receiver sent them: what a cancelled row may keep the start of.
    QByteArray recordingSent() const
    {
        QByteArray sent;
        for (int n = 1; n < files.size(); ++n)
            sent += files[n].bytes.left(files[n].sent);
        return sent;
    }
    // The receiver's answers after the transfers are true and confirmed as its session ends.
    bool confirmsAfter() const
    {
        const bool truthful = oddSize < 0 && (sizeRefusal.isEmpty() || shape == Listing::AsListed);
        return truthful && quirk == ReplyQuirk::None && quit != QuitAnswer::Never &&
               quit != QuitAnswer::Twice;
    }
    QString describe() const;
};

inline QString Scenario::describe() const
{
    QStringList parts;
    for (int n = 0; n < files.size(); ++n) {
        const RemoteFile &f = files[n];
        if (f.name.isEmpty())
            continue;
        parts.append(
            QStringLiteral("%1 listed %2 before %3 sent %4 after %5%6")
                .arg(QString::fromLatin1(f.name.mid(f.name.lastIndexOf('/') + 1)))
                .arg(f.listed)
                .arg(f.before)
                .arg(f.sent)
                .arg(f.after)
                .arg(f.bornAt >= 0 ? QStringLiteral(" born at RETR of %1").arg(f.bornAt) : QString()));
    }
    parts.append(
        QStringLiteral("row: %1 slices, %2").arg(rowCount).arg(fromList ? "from the list" : "queue file"));
    parts.append(
        QStringLiteral("SIZE %1, odd %2/%3; LIST shape %4 late %5/%6 ms")
            .arg(sizeRefusal.isEmpty() ? QStringLiteral("answered") : QString::fromLatin1(sizeRefusal))
            .arg(oddSize)
            .arg(oddSizeKind)
            .arg(int(shape))
            .arg(lateFirstListingMs)
            .arg(lateLaterListingMs));
    parts.append(QStringLiteral("quirk %1 at command %2, QUIT %3, greeting %4, user copy %5/%6, cancel at %7")
                     .arg(int(quirk))
                     .arg(quirkAt)
                     .arg(int(quit))
                     .arg(int(greeting))
                     .arg(userHasCopy)
                     .arg(userHasEvent)
                     .arg(cancelAt));
    return parts.join(QStringLiteral("; "));
}

inline Scenario drawScenario(quint64 seed)
{
    std::mt19937_64 random(seed);
    const auto pick = [&random](int below) { return int(random() % quint64(below)); };
    const auto chance = [&](int percent) { return pick(100) < percent; };
    Scenario s;
    s.seed = seed;
    const int slices = 1 + pick(4);
    const qint64 split = 188 * (4 + pick(12));
    s.files.append(RemoteFile{});
    if (chance(60)) {
        const qint64 size = 60 + pick(200);
        s.files[0] = RemoteFile{"/hdd/movie/x.eit", pattern(size + 100, 'E'), size, size, size, size};
    }
    for (int n = 1; n <= slices; ++n) {
        const QByteArray name = n == 1
                                    ? QByteArray("/hdd/movie/x.ts")
                                    : "/hdd/movie/x.ts." + QByteArray::number(n - 1).rightJustified(3, '0');
        const qint64 size = n < slices ? split : 1 + pick(int(split));
        s.files.append(RemoteFile{name, pattern(split + 400, char('a' + n)), size, size, size, size});
    }
    s.rowCount = slices;
    RemoteFile &last = s.files.last();
    switch (pick(8)) {
    case 0: // grew after the row was made
        last.listed = std::max<qint64>(1, last.before - 1 - pick(100));
        break;
    case 1: // grows during its transfer
        last.sent = last.after = last.before + 1 + pick(300);
        break;
    case 2: // grows right after its transfer
        last.after = last.sent + 1 + pick(300);
        break;
    case 3: { // the recorder begins the next slice meanwhile
        last.listed = last.before;
        last.sent = last.after = split;
        if (chance(50))
            last.before = split;
        const int born = int(s.files.size()) - 1;
        const qint64 size = 1 + pick(int(split) - 1);
        RemoteFile next{"/hdd/movie/x.ts." + QByteArray::number(born).rightJustified(3, '0'),
                        pattern(split + 400, 'z'),
                        0,
                        size,
                        size,
                        size,
                        born};
        s.files.append(next);
        break;
    }
    case 4: { // a slice cut short on the receiver since the row was made
        RemoteFile &f = s.files[1 + pick(slices)];
        f.before = f.sent = f.after = std::max<qint64>(1, f.listed - 1 - pick(int(f.listed / 2 + 1)));
        break;
    }
    default:
        break;
    }
    if (!s.files[0].name.isEmpty() && chance(15)) { // an event file rewritten since the row was made
        RemoteFile &eit = s.files[0];
        eit.before = eit.sent = eit.after = eit.listed + 1 + pick(80);
        // Its data connection closed after exactly the row's size, with 226.
        if (chance(50))
            eit.sent = eit.listed;
    }
    if (chance(15)) { // a data connection closed early with 226
        const int n = pick(int(s.files.size()));
        RemoteFile &f = s.files[n];
        if (!f.name.isEmpty() && f.sent > 1)
            f.sent = n == 0 && chance(50) ? std::min(f.sent - 1, f.listed) : 1 + pick(int(f.sent - 1));
    }
    s.fromList = chance(50);
    s.userHasCopy = chance(85);
    s.userHasEvent = chance(60);
    static const QByteArray refusals[] = {"500 Unknown command", "502 Command not implemented",
                                          "550 Not a plain file"};
    if (chance(45))
        s.sizeRefusal = refusals[pick(3)];
    if (chance(15)) {
        s.oddSize = pick(int(s.files.size()));
        s.oddSizeKind = pick(3); // low, high, 0
    }
    static const Listing shapes[] = {Listing::AsListed, Listing::AsListed, Listing::AsListed,
                                     Listing::Refused,  Listing::Halved,   Listing::TwoBlanks,
                                     Listing::NoGroup,  Listing::Twice};
    s.shape = shapes[pick(8)];
    // Late, but never about the bound: what either side of it does is the rule's.
    const auto late = [&] { return chance(50) ? pick(2000) : 3800 + pick(1200); };
    if (chance(12))
        s.lateFirstListingMs = late();
    if (chance(12))
        s.lateLaterListingMs = late();
    if (chance(35)) {
        static const ReplyQuirk quirks[] = {
            ReplyQuirk::Late,      ReplyQuirk::Doubled,     ReplyQuirk::Stray,
            ReplyQuirk::Exchanged, ReplyQuirk::MultiLine,   ReplyQuirk::MultiLine,
            ReplyQuirk::Exchanged, ReplyQuirk::SessionLost, ReplyQuirk::NeverEnds};
        s.quirk = quirks[pick(9)];
        s.quirkAt = pick(6 + 3 * int(s.files.size()));
    }
    static const QuitAnswer quits[] = {QuitAnswer::Goodbye, QuitAnswer::Goodbye, QuitAnswer::Goodbye,
                                       QuitAnswer::Closing, QuitAnswer::Unknown, QuitAnswer::Twice,
                                       QuitAnswer::Never};
    s.quit = quits[pick(7)];
    if (chance(10))
        s.greeting = chance(50) ? Greeting::Two220Lines : Greeting::MultiLine;
    // The user cancels while the receiver answers a command, mostly where the user has no copy that
    // what arrived could be kept beside.
    if (chance(10)) {
        s.cancelAt = pick(3 * int(s.files.size()) + 2);
        s.userHasCopy = chance(30);
    }
    return s;
}

// The receiver of a scenario, over all the sessions of one row.
class DrawnReceiver
{
public:
    explicit DrawnReceiver(Scenario scenario) : m_s(std::move(scenario)) {}

    // True once a reply that never ends has begun, or the command the user cancels at came: the row
    // is cancelled then.
    std::atomic<bool> neverEnding{false};
    std::atomic<bool> cancelNow{false};
    std::atomic<bool> stop{false};

    void session(ScriptedPeer &peer);

private:
    const RemoteFile *file(const QByteArray &name) const
    {
        for (const RemoteFile &f : m_s.files)
            if (!f.name.isEmpty() && f.name == name)
                return &f;
        return nullptr;
    }
    int index(const RemoteFile *f) const { return int(f - m_s.files.constData()); }
    bool present(const RemoteFile &f) const { return f.bornAt < 0 || m_retrieved.contains(f.bornAt); }
    qint64 sizeNow(const RemoteFile &f) const { return m_retrieved.contains(index(&f)) ? f.after : f.before; }
    QByteArray sizeReply(const QByteArray &name) const;
    QByteArray listingNow(const QByteArray &folder) const;
    // The reply of a command answered with one reply.
    QByteArray simpleReply(const QByteArray &verb, const QByteArray &argument) const;

    Scenario m_s;
    mutable std::mutex m_lock;
    QSet<int> m_retrieved;
    int m_commands = 0;
    int m_sinceRetr = -1; // commands since the first RETR, that one 0
    int m_lists = 0;
};

inline QByteArray DrawnReceiver::sizeReply(const QByteArray &name) const
{
    const RemoteFile *f = file(name);
    if (!f || !present(*f))
        return "550 No such file";
    if (!m_s.sizeRefusal.isEmpty() && index(f) != m_s.oddSize)
        return m_s.sizeRefusal;
    const qint64 size = sizeNow(*f);
    if (index(f) == m_s.oddSize)
        return "213 " + QByteArray::number(m_s.oddSizeKind == 0   ? size / 2
                                           : m_s.oddSizeKind == 1 ? size * 2 + 7
                                                                  : 0);
    return "213 " + QByteArray::number(size);
}

inline QByteArray DrawnReceiver::listingNow(const QByteArray &folder) const
{
    QMap<QByteArray, Served> now;
    for (const RemoteFile &f : m_s.files)
        if (!f.name.isEmpty() && present(f))
            now.insert(f.name, {.content = f.bytes.left(sizeNow(f))});
    return listing(now, folder, m_s.shape);
}

inline QByteArray DrawnReceiver::simpleReply(const QByteArray &verb, const QByteArray &argument) const
{
    if (verb == "USER")
        return "331 Password required";
    if (verb == "PASS")
        return "230 Logged in";
    if (verb == "TYPE")
        return "200 Type set to I";
    if (verb == "NOOP")
        return "200 NOOP ok";
    if (verb == "PORT")
        return "200 PORT command successful";
    if (verb == "SIZE")
        return sizeReply(argument);
    return "500 Unknown command";
}

inline void DrawnReceiver::session(ScriptedPeer &peer)
{
    switch (m_s.greeting) {
    case Greeting::OneLine:
        peer.send("220 ready\r\n");
        break;
    case Greeting::Two220Lines:
        peer.send("220 Welcome\r\n220 ready\r\n");
        break;
    case Greeting::MultiLine:
        peer.send("220-Welcome to the receiver\r\n please log in\r\n220 ready\r\n");
        break;
    }
    QByteArray port;
    QList<QByteArray> ahead; // commands read ahead for an exchanged reply
    const auto verbOf = [](const QByteArray &line) {
        const qsizetype space = line.indexOf(' ');
        return (space < 0 ? line : line.left(space)).toUpper();
    };
    const auto argumentOf = [](const QByteArray &line) {
        const qsizetype space = line.indexOf(' ');
        return space < 0 ? QByteArray() : line.mid(space + 1);
    };
    for (;;) {
        const QByteArray line = ahead.isEmpty() ? peer.command() : ahead.takeFirst();
        if (line.isEmpty() || stop)
            return;
        const QByteArray verb = verbOf(line);
        const QByteArray argument = argumentOf(line);
        std::unique_lock lock(m_lock);
        const int number = m_commands++;
        const ReplyQuirk quirk = number == m_s.quirkAt ? m_s.quirk : ReplyQuirk::None;
        if (m_sinceRetr >= 0 || verb == "RETR")
            ++m_sinceRetr;
        const bool cancelHere = m_sinceRetr == m_s.cancelAt;
        lock.unlock();
        // The cancel reaches the row while it waits for this reply.
        if (cancelHere) {
            cancelNow = true;
            if (!clientStays(peer, 300))
                return;
        }
        if (quirk == ReplyQuirk::SessionLost)
            return;
        if (quirk == ReplyQuirk::NeverEnds) {
            peer.send("213-Here it comes\r\n");
            neverEnding = true;
            while (!stop && clientStays(peer, 100))
                peer.send(" and more\r\n");
            return;
        }
        // The final reply of the command, as the quirk gives it.
        const auto answer = [&](const QByteArray &reply) {
            switch (quirk) {
            case ReplyQuirk::Late:
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                peer.send(reply + "\r\n");
                break;
            case ReplyQuirk::Doubled:
                peer.send(reply + "\r\n" + reply + "\r\n");
                break;
            case ReplyQuirk::Stray:
                peer.send("200 Stray reply\r\n" + reply + "\r\n");
                break;
            case ReplyQuirk::MultiLine:
                peer.send(reply.left(3) + "-Reply follows\r\n  continued\r\n" + reply + "\r\n");
                break;
            default:
                peer.send(reply + "\r\n");
            }
        };
        if (verb == "QUIT") {
            // By QuitAnswer; none where it is never answered.
            static const char *const replies[] = {"221 Goodbye", "421 Service closing", "500 Unknown command",
                                                  "221 Goodbye\r\n221 Goodbye", nullptr};
            if (const char *reply = replies[int(m_s.quit)])
                answer(reply);
            return;
        }
        if (verb == "LIST") {
            lock.lock();
            const int late = m_lists++ == 0 ? m_s.lateFirstListingMs : m_s.lateLaterListingMs;
            lock.unlock();
            if (m_s.shape == Listing::Refused) {
                answer("550 Permission denied");
                continue;
            }
            if (late > 0 && !clientStays(peer, late))
                return;
            peer.send("150 Here comes the directory listing\r\n");
            lock.lock();
            const QByteArray lines = listingNow(argument);
            lock.unlock();
            ScriptedPeer::connectAndSend(port, "127.0.0.1", lines);
            answer("226 Directory send OK");
            continue;
        }
        if (verb == "RETR") {
            lock.lock();
            const RemoteFile *f = file(argument);
            const bool there = f && present(*f);
            QByteArray data;
            if (there) {
                data = f->bytes.left(f->sent);
                m_retrieved.insert(index(f));
            }
            lock.unlock();
            if (!there) {
                answer("550 No such file");
                continue;
            }
            peer.send("150 Opening BINARY mode data connection\r\n");
            ScriptedPeer::connectAndSend(port, "127.0.0.1", data);
            answer("226 Transfer complete");
            continue;
        }
        if (verb == "PORT")
            port = argument;
        lock.lock();
        const QByteArray reply = simpleReply(verb, argument);
        lock.unlock();
        if (quirk == ReplyQuirk::Exchanged) {
            // The next command's reply first, where that command is there already and has one reply.
            pollfd waiting{peer.socket(), POLLIN, 0};
            if (::poll(&waiting, 1, 150) == 1) {
                const QByteArray next = peer.command();
                const QByteArray nextVerb = verbOf(next);
                if (nextVerb == "SIZE" || nextVerb == "TYPE" || nextVerb == "PORT" || nextVerb == "PASS" ||
                    nextVerb == "NOOP") {
                    if (nextVerb == "PORT")
                        port = argumentOf(next);
                    lock.lock();
                    ++m_commands;
                    const QByteArray nextReply = simpleReply(nextVerb, argumentOf(next));
                    lock.unlock();
                    peer.send(nextReply + "\r\n" + reply + "\r\n");
                    continue;
                }
                if (!next.isEmpty())
                    ahead.append(next);
            }
        }
        answer(reply);
    }
}

} // namespace tarnwelltest
