#pragma once
// The raw FTP command engine shared by the recording download server and the file-date library:
// control connection, login, one command and its reply, an active-mode data connection (PORT,
// TYPE I), RETR into a local file that is already open, with the job's progress values, and LIST.
//
// The owner derives from it to give the hooks their effect (log, clear log, error, status timer).
// Every socket call blocks; window messages are processed between reply pieces and data blocks and
// while the server keeps silent, so a cancel request and the status timer are served during a
// transfer. A reply may be 1 MiB long at most, continuation lines included.
#include "platform/socket/BlockingSocket.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class QFile;

namespace qhs::transfer {

class RawFtpEngine : public QObject
{
    Q_OBJECT
public:
    // Looks up a numbered text of the language component.
    using TextLookup = std::function<QString(int)>;

    // A data read takes up to this many buffer sizes at once.
    static constexpr int kBuffersPerRead = 8;
    // How long a reply is waited for once the job is cancelled (the final reply to a cancelled
    // transfer, or any a wait begun after the cancel still reads).
    static constexpr int kCancelReplyMs = 1000;
    // How long a kept session's NOOP is waited for before the job logs in afresh. NOOP asks nothing
    // of the receiver's disk: a daemon that still serves the session answers it in milliseconds, as
    // it greets a new one. Giving up costs a login and nothing else (nothing of the job was asked
    // yet), where the control time-out would hold the job still for a minute. The job's listing
    // before its transfers gets the same bound.
    static constexpr int kResumeReplyMs = 3000;

    // Part numbers of FTPGetFile: the event file, the main file; 2 and up are numbered parts.
    enum : int { PartEventFile = 0, PartMainFile = 1 };

    explicit RawFtpEngine(TextLookup texts, QObject *parent = nullptr);
    ~RawFtpEngine() override;

    // Session fields.
    QString aIP;
    QString aLogin;
    QString aPassword;
    QString aPort;
    bool gBoolFTPCancel = false;
    bool gboolFTPError = false;

    // Transfer progress of the job; bytes only ever grow.
    int giBufferSize = 16000;
    qint64 gdblBytesDone = 0;
    qint64 gdblBytesTotal = 0;
    QString gstrPercent;
    QString gstrBytes;
    double sngRate = 0;
    QString strTimeElapsed;
    QString strTimeRemain;

    // Time-out of the control connection's connect and reads.
    int controlTimeoutMs = 60000;
    // USER goes out with the connection, so that the greeting and USER's reply come in one wait, and
    // the owner's LoginBatchHook in the password's write (or alone, where USER was answered with 230),
    // so that its replies come in the login's last wait. PASS goes only to a server that asked for it
    // (331): a refused user name never gets the password.
    bool loginInOneWrite = false;
    // How long the data connection may wait for the server's connection and for each block.
    int dataTimeoutMs = 60000;

    bool SockConnect();
    // Goes on with the session an earlier job of this engine kept open (FtpKeep) in place of a new
    // login: NOOP and the owner's LoginBatchHook go out in one write, and NOOP's 200 is waited for
    // (kResumeReplyMs at most). False, the session closed, where it is gone, sent anything unasked
    // meanwhile, answers otherwise or keeps silent: the owner then logs in afresh on a new
    // connection, which no late reply of the old one reaches.
    bool ResumeSession();
    bool FtpConnect(const QString &strHostName, int nRemotePort);
    bool FtpLogin(const QString &strUserName, const QString &strPassword);
    qint16 FtpCommand(const QString &strCommand);
    // Writes the commands back to back without reading a reply (their replies come in order).
    // False, and nothing written, when one holds CR, LF or NUL; false when the write failed.
    bool FtpSendCommands(const QStringList &commands);
    // A command line without CR, LF and NUL: what can be sent as one command.
    static bool IsSafeCommand(const QString &strCommand);
    qint16 FtpCommandEx(const QString &strCommand, QString &strResult);
    qint16 FtpGetResult(QString &strResult);
    // The command a reply answers, as far as the replies it may have tell them apart.
    enum class ReplyTo { Type, Port, Size, TransferStart, TransferEnd, Quit, Noop };
    // Whether a command of that kind can be answered with `code`: every 4xx and 5xx (a refusal of
    // it), and the positive replies it can get.
    static bool ReplyFits(ReplyTo to, qint16 code);
    // The next reply, read as the answer to `to`. One that does not fit it is out of step (a reply
    // doubled or lost on the way): every later reply would be paired with the wrong command, so the
    // session ends there and 0 is returned (answeredOutOfStep).
    qint16 FtpGetResultTo(ReplyTo to, QString &strResult);
    bool answeredOutOfStep() const { return m_outOfStep; }
    // Confirms that the session's replies were paired with their commands: the reply read after
    // every earlier one is QUIT's own (221, or a refusal of it), with nothing left behind it. Where another
    // reply comes first, the session was out of step (answeredOutOfStep); false without any answer as well.
    // The QUIT went out already where `sent`.
    bool FtpQuit(bool sent = false);
    // As FtpQuit, with NOOP in QUIT's place (sent already where `sent`): the session stays open for
    // the next job (sessionKept) where NOOP's own 200 came with nothing behind it; a refusal confirms
    // the pairing too, but such a session is closed.
    bool FtpKeep(bool sent = false);
    bool sessionKept() const { return m_kept && sockCmd.isConnected(); }
    bool FtpListen();
    // Opens the next data connection's port and sends its PORT and TYPE I without waiting for their
    // replies: the next FtpListen (a transfer's or a listing's) reads them and uses that port.
    // `before`: commands that go out in the same write, ahead of PORT; their replies come first.
    bool FtpListenAhead(const QStringList &before = {});
    // Opens the next data connection's port and gives its PORT and TYPE I for the owner to send in
    // a batch of its own; the next FtpListen reads their replies and uses that port. Empty where no
    // port could be opened.
    QStringList FtpPortAhead();
    // Receives strRemoteFile into fWriteHandle (opened by OpenLocalFileHook when the data starts,
    // if it is not open). False when the file was not received
    // whole: gboolFTPError tells a failure from a file the server does not have (no error).
    // With a partSize (>= 0, the server's size of the file), a shorter part fails; a longer one
    // (a file that grew meanwhile) is received whole.
    bool FTPGetFile(const QString &strLocalFile, const QString &strRemoteFile, QFile &fWriteHandle,
                    qint64 dblByteToDownload, int iCount, qint64 partSize = -1);
    // The server's LIST answer for strFolder (its current folder when empty), read whole over a data
    // connection of its own within waitMs. False, and listing empty, when it was refused or did not
    // arrive whole in time; a listing not answered in time ends the session (ListingTimedOut), as
    // its late replies could only be taken for another command's.
    bool FtpList(const QString &strFolder, QByteArray &listing, int waitMs = 60000);
    bool ListingTimedOut() const { return m_listingTimedOut; }
    void FtpCancel();
    // Ends every wait of the control connection at once (its connect and each wait for a reply),
    // from any thread; the replies then fail (code 0).
    void StopWaits()
    {
        m_stopWaits = true;
        sockCmd.interrupt();
    }
    void SockDisconnect();

    static QString FormatByteSize(const QString &text);
    static QString FormatByteSize(qint64 bytes);
    static QString FormatSeconds(qint64 s);

    // The last FtpConnect got its connection made (whatever the greeting was).
    bool connectionMade() const { return m_connectionMade; }
    // A reply of the session was 421: the server serves it no further (busy, or going down).
    bool turnedAway() const { return m_turnedAway; }
    // The last complete reply line handled, code included.
    QString lastReplyLine() const { return m_lastReplyLine; }
    void clearLastReplyLine() { m_lastReplyLine.clear(); }
    // The code of the last RETR, so the owner can tell a file the server lacks.
    qint16 lastRetrCode() const { return m_lastRetrCode; }
    // The bytes the last FTPGetFile received, and whether they fell short of its partSize.
    qint64 lastPartBytes() const { return m_partBytes; }
    bool lastPartShort() const { return m_partShort; }
    // The last FTPGetFile's data connection kept silent for its whole time-out.
    bool dataTimedOut() const { return m_dataTimedOut; }

    qhs::socket::BlockingSocket sockCmd;
    qhs::socket::BlockingSocket sockData;

signals:
    void Message(const QString &sText);
    void ErrorMessage(const QString &sText);

protected:
    // Every piece of text read from the control connection.
    virtual void LogMessageHook(const QString &piece) { Q_UNUSED(piece); }
    virtual void LogClearHook() {}
    // The text of a lost control connection.
    virtual void ShowErrorHook(const QString &strError) { Q_UNUSED(strError); }
    // The owner's once-a-second status timer, on while a part's data flows.
    virtual void StatusTimerHook(bool enabled) { Q_UNUSED(enabled); }
    // Opens the local file of FTPGetFile once the part's data starts, when it was not open yet.
    virtual bool OpenLocalFileHook(QFile &file)
    {
        Q_UNUSED(file);
        return false;
    }

    // Commands that go out in the login's write, behind PASS (loginInOneWrite): their replies come
    // after the login's, for the owner to read; a login that fails leaves them unread.
    virtual QStringList LoginBatchHook() { return {}; }
    // Reads the replies of commands the owner sent ahead of a data connection's PORT, before PORT's
    // own; false when they could not be read.
    virtual bool EarlierRepliesHook() { return true; }
    // A part's data ended as the server closed it, before its final reply is read: the owner may send
    // what comes next (the next data connection's PORT) so that its replies come in the same wait.
    virtual void DataEndedHook() {}
    // What a part has to reach, asked once its data ended: the owner may have learnt it meanwhile.
    virtual qint64 PartSizeHook(qint64 partSize) { return partSize; }

    QString text(int number) const { return m_texts ? m_texts(number) : QString(); }

private:
    // What a job learnt of its session's replies is forgotten: a new connection's, or a kept one's.
    void BeginJob();
    // How a data connection's reading ended.
    enum class DataEnd { Closed, Cancelled, ReadFailed, NotTaken };
    // Reads the data connection until the server closes it, handing every block to `take` (false
    // there stops the reading).
    DataEnd readData(const std::function<bool(const char *data, int count)> &take,
                     const QDeadlineTimer &deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // The server's reply at the end of a transfer; after a cancel it gets a moment only.
    qint16 transferReply(QString &reply);
    qint16 giveUpReply(const QString &reason);
    // A piece of the reply whose wait began at `whole`'s start; false when none came within it, the
    // connection failed, or a cancel arrived that was not there when the wait began (cancelledBefore).
    bool readReplyPiece(QByteArray &piece, const QDeadlineTimer &whole, bool cancelledBefore);
    // A cancel the wait did not know when it began ends it.
    bool cancelArrived(bool cancelledBefore) const { return gBoolFTPCancel && !cancelledBefore; }
    // Sends the batch's last command (QUIT or NOOP, unless `sent`) and reads its reply after every
    // earlier one: true where it is that command's own or its refusal with nothing behind it, else
    // the session was out of step. Only NOOP's own 200 keeps the session open.
    bool confirmPairing(ReplyTo to, bool sent);
    // USER's reply; further 220 lines of a greeting given in several replies are passed over.
    qint16 userReply(QString &reply);
    // Listens for the data connection and sends PORT and TYPE I; false, the port closed, where
    // either failed.
    bool openDataPort(const QStringList &before = {});
    // Listens for the next data connection; false, the port closed, where it could not.
    bool listenForData();
    QStringList portCommands() const;
    bool acceptDataConnection(const QDeadlineTimer &deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // A reply that has to come before the deadline; 0 when it did not, the connection kept.
    qint16 replyBefore(const QDeadlineTimer &deadline, ReplyTo to, QString &reply);
    void updateProgress(qint64 dblByteToDownload);
    void formatProgress();
    void processMessagesDuringTransfer(bool now);

    TextLookup m_texts;
    QElapsedTimer m_startTick;
    QString m_lastReplyLine;
    bool m_lossShown = false; // the lost control connection has been reported
    QString m_pending;
    QElapsedTimer m_messageClock;
    QString m_ofText;
    bool m_progressDirty = false;
    bool m_remainKnown = false;
    qint64 m_progressTotal = 0;
    qint64 m_elapsedMs = 0;
    double m_remainSeconds = 0;
    qint16 m_lastRetrCode = 0;
    bool m_connectionMade = false;
    qint64 m_partBytes = 0;
    bool m_partShort = false;
    std::atomic<bool> m_stopWaits{false};
    // A reply wait that runs out of time leaves the connection as it is (replyBefore).
    bool m_keepOnTimeout = false;
    bool m_replyTimedOut = false;
    bool m_listingTimedOut = false;
    // The data connection kept silent for its whole time-out: its final reply is not waited for too.
    bool m_dataTimedOut = false;
    // FtpListenAhead sent a PORT whose replies are still to be read.
    bool m_portAhead = false;
    // The session ended on a reply that did not fit its command.
    bool m_outOfStep = false;
    bool m_turnedAway = false;
    // The session stays open for the next job (FtpKeep).
    bool m_kept = false;
    // USER to send as soon as the connection is made (loginInOneWrite), and whether it went.
    QString m_userAhead;
    bool m_userSent = false;
};

} // namespace qhs::transfer
