// The raw FTP engine's control connection: connect and login, commands and their replies. The
// data connection, its transfers and their progress are in RawFtpEngineData.cpp.
#include "transfer/engine/RawFtpEngine.h"

#include "core/helpers/ByteText.h"
#include "transfer/engine/RawFtpEngineSupport.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <utility>

namespace qhs::transfer {

using namespace ftpengine;

namespace {

// Reads the reply code the way the receiver's lines start: leading blanks skipped, digits up to
// the first other character, 0 when there are none.
qint16 replyCode(const QString &line)
{
    const QString head = line.left(3).trimmed();
    int value = 0;
    for (const QChar c : head) {
        if (!c.isDigit())
            break;
        value = value * 10 + c.digitValue();
    }
    return qint16(value);
}

// The longest reply line that is read.
constexpr qsizetype kMaxReplyLine = 64 * 1024;
// The longest reply, its continuation lines included.
constexpr qsizetype kMaxReply = 1024 * 1024;

} // namespace

RawFtpEngine::RawFtpEngine(TextLookup texts, QObject *parent) : QObject(parent), m_texts(std::move(texts)) {}

RawFtpEngine::~RawFtpEngine() = default;

qint16 RawFtpEngine::FtpGetResult(QString &strResult)
{
    strResult.clear();
    // The whole reply, continuation lines included, has one bound: a server that trickles its lines
    // holds the session no longer than a silent one.
    const bool cancelledBefore = gBoolFTPCancel;
    // A cancel that came before the wait began (while an event was handed out, say) cannot end it:
    // the reply gets only the moment a cancelled transfer's last reply gets.
    int limit = sockCmd.timeout();
    if (cancelledBefore && (limit <= 0 || limit > kCancelReplyMs))
        limit = kCancelReplyMs;
    const QDeadlineTimer whole(limit > 0 ? QDeadlineTimer(limit) : QDeadlineTimer(QDeadlineTimer::Forever));
    // Where the search for the next line end goes on: only bytes that came since the last search
    // (and the one before them, which may be the line end's CR) are looked at again.
    qsizetype searchFrom = 0;
    // The characters of this reply's lines handled so far.
    qsizetype replySize = 0;
    // A reply whose first line is "ddd-" runs to a line that begins with "ddd " (RFC 959); the
    // lines between may hold any text.
    QString multiLine;
    for (;;) {
        // Lines already read are handled first. A reply ends with its final line; what follows it
        // belongs to the next reply (a quick server sends the end of a transfer together with
        // its start) and waits in m_pending for the next call.
        qsizetype lineEnd;
        while ((lineEnd = m_pending.indexOf(QLatin1String("\r\n"), searchFrom)) >= 0) {
            searchFrom = 0;
            const QString line = m_pending.left(lineEnd);
            m_pending.remove(0, lineEnd + 2);
            replySize += lineEnd + 2;
            m_lastReplyLine = line;
            const bool first = multiLine.isEmpty();
            const bool coded = first || line.startsWith(multiLine + QLatin1Char(' ')) ||
                               line.startsWith(multiLine + QLatin1Char('-'));
            const QString lineText = coded ? line.mid(4) : line;
            if (!strResult.isEmpty() && !lineText.isEmpty())
                strResult += QLatin1Char(' ');
            strResult += lineText;
            if (first && line.size() >= 4 && line.at(3) == QLatin1Char('-')) {
                multiLine = line.left(3);
                continue;
            }
            if (first || line == multiLine || line.startsWith(multiLine + QLatin1Char(' '))) {
                const qint16 code = replyCode(line);
                m_turnedAway = m_turnedAway || code == 421;
                return code;
            }
        }
        searchFrom = qMax<qsizetype>(0, m_pending.size() - 1);
        // No server has a reply line or a reply this long: the connection is given up.
        if (m_pending.size() > kMaxReplyLine)
            return giveUpReply(QStringLiteral("The server's reply line is too long"));
        if (replySize + m_pending.size() > kMaxReply)
            return giveUpReply(QStringLiteral("The server's reply is too long"));
        QByteArray piece;
        if (!readReplyPiece(piece, whole, cancelledBefore)) {
            // A wait with a deadline of its own keeps the connection and what came of the reply.
            if (m_keepOnTimeout && m_replyTimedOut)
                return 0;
            sockCmd.setAction(qhs::socket::BlockingSocket::ActionClose);
            m_pending.clear();
            return 0;
        }
        const QString text = qhs::ByteText::FromBytes(piece);
        LogMessageHook(text);
        m_pending += text;
        processMessages();
    }
}

bool RawFtpEngine::ReplyFits(ReplyTo to, qint16 code)
{
    // A refusal, transient or not, is the answer of whatever command it follows.
    if (code >= 400 && code <= 599)
        return true;
    switch (to) {
    case ReplyTo::Type:
    case ReplyTo::Port:
        return code == 200;
    case ReplyTo::Size:
        return code == 213;
    case ReplyTo::TransferStart:
        return code == 125 || code == 150;
    case ReplyTo::TransferEnd:
        return code == 226 || code == 250;
    case ReplyTo::Quit:
        return code == 221;
    case ReplyTo::Noop:
        return code == 200;
    }
    return false;
}

qint16 RawFtpEngine::FtpGetResultTo(ReplyTo to, QString &strResult)
{
    const qint16 code = FtpGetResult(strResult);
    if (code == 0 || ReplyFits(to, code))
        return code;
    m_outOfStep = true;
    sockCmd.abort();
    m_pending.clear();
    return 0;
}

bool RawFtpEngine::confirmPairing(ReplyTo to, bool sent)
{
    m_kept = false;
    const QString command = to == ReplyTo::Quit ? QStringLiteral("QUIT") : QStringLiteral("NOOP");
    if (!sent && !FtpSendCommands({command}))
        return false;
    QString reply;
    const qint16 code = FtpGetResult(reply);
    // A refusal (421, 500) answers the command as well: the pairing holds all the same.
    if (!ReplyFits(to, code) || !m_pending.isEmpty()) {
        // A reply of an earlier command, or one left behind the last one's: the pairing was off.
        if (code != 0)
            m_outOfStep = true;
        sockCmd.abort();
        m_pending.clear();
        return false;
    }
    // Only a session that answered NOOP as asked, with nothing unread, serves another job.
    m_kept = to == ReplyTo::Noop && code == 200 && !sockCmd.hasInput();
    if (!m_kept)
        sockCmd.setAction(qhs::socket::BlockingSocket::ActionClose);
    return true;
}

bool RawFtpEngine::FtpQuit(bool sent)
{
    return confirmPairing(ReplyTo::Quit, sent);
}

bool RawFtpEngine::FtpKeep(bool sent)
{
    return confirmPairing(ReplyTo::Noop, sent);
}

qint16 RawFtpEngine::giveUpReply(const QString &reason)
{
    sockCmd.setAction(qhs::socket::BlockingSocket::ActionClose);
    m_pending.clear();
    ShowErrorHook(reason);
    return 0;
}

bool RawFtpEngine::readReplyPiece(QByteArray &piece, const QDeadlineTimer &whole, bool cancelledBefore)
{
    // The control connection is read in short slices, so messages (a cancel, and StopWaits from
    // another thread) are served while a server keeps silent; only the reply's whole bound is a
    // failure.
    const int limit = sockCmd.timeout();
    const auto restore = qScopeGuard([&] { sockCmd.setTimeout(limit); });
    m_replyTimedOut = false;
    for (;;) {
        if (m_stopWaits || cancelArrived(cancelledBefore))
            return false;
        const qint64 left = whole.remainingTime();
        sockCmd.setTimeout(left < 0 ? kReadSliceMs : int(qBound(qint64(1), left, qint64(kReadSliceMs))));
        // Replies of commands sent together come one after another without the peer's delay.
        sockCmd.acknowledgeAtOnce();
        const int count = sockCmd.readText(piece, 512);
        if (count >= 1)
            return true;
        // Closed by the server: an earlier slice's time-out must not read as this one's.
        if (count == 0 || !isTimeout(sockCmd))
            return false;
        if (whole.hasExpired()) {
            m_replyTimedOut = true;
            return false;
        }
        processMessages();
    }
}

bool RawFtpEngine::IsSafeCommand(const QString &strCommand)
{
    for (const QChar c : strCommand) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    }
    return true;
}

bool RawFtpEngine::FtpSendCommands(const QStringList &commands)
{
    // A line end inside an argument would start a command of its own: nothing is sent then.
    QString lines;
    for (const QString &command : commands) {
        if (!IsSafeCommand(command)) {
            emit ErrorMessage(text(3200));
            return false;
        }
        lines += command + QLatin1String("\r\n");
    }
    const QByteArray bytes = qhs::ByteText::ToBytes(lines);
    const int written = sockCmd.write(bytes);
    if (written == bytes.size())
        return true;
    if (written == -1) {
        sockCmd.abort();
        // One message per lost connection; the commands after it fail quietly.
        if (!m_lossShown)
            ShowErrorHook(QStringLiteral("Connection with the server has been terminated"));
        m_lossShown = true;
    }
    return false;
}

qint16 RawFtpEngine::FtpCommandEx(const QString &strCommand, QString &strResult)
{
    strResult.clear();
    if (!FtpSendCommands({strCommand}))
        return 0;
    return FtpGetResult(strResult);
}

qint16 RawFtpEngine::FtpCommand(const QString &strCommand)
{
    QString ignored;
    return FtpCommandEx(strCommand, ignored);
}

bool RawFtpEngine::FtpConnect(const QString &strHostName, int nRemotePort)
{
    m_connectionMade = false;
    const QString host = strHostName.trimmed();
    if (host.isEmpty())
        return false;
    if (nRemotePort == 0)
        nRemotePort = 21;
    sockCmd.setBufferSize(giBufferSize);
    sockCmd.setLocalPort(0);
    sockCmd.setHostName(host);
    sockCmd.setRemotePort(quint16(nRemotePort));
    sockCmd.setTimeout(controlTimeoutMs);
    BeginJob();
    // The connect's wait serves messages too, so a cancel ends it as it ends a reply's wait.
    const bool cancelledBefore = gBoolFTPCancel;
    sockCmd.setBetweenSlices([this, cancelledBefore] {
        processMessages();
        return cancelArrived(cancelledBefore);
    });
    m_connectionMade = sockCmd.connect() == 0;
    sockCmd.setBetweenSlices({});
    m_userSent = false;
    if (!m_connectionMade)
        return false;
    // The user name needs no greeting to be sent: its reply comes in the greeting's wait.
    if (const QString user = std::exchange(m_userAhead, QString()); !user.isEmpty() && IsSafeCommand(user))
        m_userSent = FtpSendCommands({user});
    QString greeting;
    if (FtpGetResult(greeting) == 220)
        return true;
    sockCmd.abort();
    return false;
}

qint16 RawFtpEngine::userReply(QString &reply)
{
    // No server answers USER with 220: such a line is the rest of a greeting sent as several replies.
    constexpr int kMostGreetingLines = 64;
    qint16 code = 0;
    for (int line = 0; line < kMostGreetingLines; ++line) {
        code = FtpGetResult(reply);
        if (code != 220)
            return code;
    }
    return code;
}

bool RawFtpEngine::FtpLogin(const QString &strUserName, const QString &strPassword)
{
    const QString user = QStringLiteral("USER ") + strUserName.trimmed();
    const QString pass = QStringLiteral("PASS ") + strPassword.trimmed();
    QString reply;
    if (!std::exchange(m_userSent, false) && !FtpSendCommands({user}))
        return false;
    const qint16 code = userReply(reply);
    if (code == 230) {
        // Logged in without a password: the owner's batch goes out alone.
        const QStringList batch = loginInOneWrite ? LoginBatchHook() : QStringList();
        return batch.isEmpty() || FtpSendCommands(batch);
    }
    // The password goes only to a server that asked for it.
    if (code != 331)
        return false;
    if (!FtpSendCommands(QStringList{pass} + (loginInOneWrite ? LoginBatchHook() : QStringList())))
        return false;
    return FtpGetResult(reply) == 230;
}

bool RawFtpEngine::SockConnect()
{
    emit Message(text(2300) + aIP + QStringLiteral("..."));
    LogClearHook();
    if (loginInOneWrite)
        m_userAhead = QStringLiteral("USER ") + aLogin.trimmed();
    // Ports run up to 65535: read as an unsigned 16-bit number.
    if (!FtpConnect(aIP, aPort.trimmed().toUShort())) {
        if (gBoolFTPCancel) {
            emit Message(text(2304));
            return false;
        }
        // A greeting of 421 turns every session away for now: the receiver is there, but busy.
        if (m_connectionMade && m_lastReplyLine.startsWith(QLatin1String("421"))) {
            emit Message(text(4421));
            return false;
        }
        emit Message(text(2005) + aIP);
        return false;
    }
    if (!FtpLogin(aLogin, aPassword)) {
        // A reply that never came closed the connection already; a refusal leaves it open. No
        // answer is no refusal: the user name and the password were never checked. 421 turns the
        // session away whatever the user name: the receiver serves no further one now.
        const bool busy = m_lastReplyLine.startsWith(QLatin1String("421"));
        const bool refused = sockCmd.isConnected();
        sockCmd.setAction(qhs::socket::BlockingSocket::ActionClose);
        // A port opened for the commands sent with the login has no use.
        if (std::exchange(m_portAhead, false))
            sockData.abort();
        emit Message(text(gBoolFTPCancel ? 2304 : busy ? 4421 : refused ? 2004 : 4280));
        return false;
    }
    return true;
}

void RawFtpEngine::BeginJob()
{
    m_pending.clear();
    m_lossShown = false;
    m_outOfStep = false;
    m_turnedAway = false;
    m_kept = false;
    m_lastReplyLine.clear();
    // A port opened ahead on an earlier session or job has no PORT on this one.
    if (std::exchange(m_portAhead, false))
        sockData.abort();
}

bool RawFtpEngine::ResumeSession()
{
    const bool kept = std::exchange(m_kept, false);
    // The receiver may have ended the session while it waited, or sent what nobody asked for.
    if (!kept || !sockCmd.isConnected() || !m_pending.isEmpty() || sockCmd.hasInput()) {
        sockCmd.abort();
        m_pending.clear();
        return false;
    }
    BeginJob();
    const QStringList batch =
        QStringList{QStringLiteral("NOOP")} + (loginInOneWrite ? LoginBatchHook() : QStringList());
    QString reply;
    // A session dropped without a close keeps silent: it is not given the control time-out.
    sockCmd.setTimeout(controlTimeoutMs > 0 ? qMin(kResumeReplyMs, controlTimeoutMs) : kResumeReplyMs);
    const bool answered = FtpSendCommands(batch) && FtpGetResult(reply) == 200;
    sockCmd.setTimeout(controlTimeoutMs);
    if (answered)
        return true;
    // Nothing of the job was asked yet: its questions go out again with the new login.
    sockCmd.abort();
    m_pending.clear();
    m_outOfStep = false;
    m_turnedAway = false;
    if (std::exchange(m_portAhead, false))
        sockData.abort();
    return false;
}

qint16 RawFtpEngine::replyBefore(const QDeadlineTimer &deadline, ReplyTo to, QString &reply)
{
    const int limit = sockCmd.timeout();
    sockCmd.setTimeout(int(qMax<qint64>(1, deadline.remainingTime())));
    m_keepOnTimeout = true;
    const qint16 code = FtpGetResultTo(to, reply);
    m_keepOnTimeout = false;
    sockCmd.setTimeout(limit);
    return code;
}

void RawFtpEngine::SockDisconnect()
{
    if (sockCmd.isConnected())
        sockCmd.close();
    if (sockData.isListening() || sockData.isConnected())
        sockData.close();
}

} // namespace qhs::transfer
