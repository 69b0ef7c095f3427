#pragma once
// The download server's hidden worker: the raw FTP engine, the job of one recording and the two
// timers (Timer1 starts the job, Timer2 reports the status once a second while data flows).
#include "transfer/engine/RawFtpEngine.h"
#include "transfer/tarnwell/DownloadMeasure.h"
#include "transfer/tarnwell/PartFile.h"

#include <QStringList>
#include <QTimer>

#include <memory>

namespace qhs::tarnwell {

class formMain : public qhs::transfer::RawFtpEngine
{
    Q_OBJECT
public:
    explicit formMain(TextLookup texts);
    ~formMain() override;

    // The job.
    qint16 iAction = 0;
    QString aSourceFileName;
    QString aDestinationFileName;
    qint64 aBytes = 0;
    // The listing's size of each part of the recording (part 1 first), where the caller has it.
    QList<qint64> aPartBytes;
    // The listing's size of the event file where the caller has the listing (-1: it lists none),
    // kNotGiven where the caller has no listing.
    static constexpr qint64 kNotGiven = DownloadMeasure::kNotGiven;
    qint64 aEventBytes = kNotGiven;
    // The folder's listing another job of the same queue run read, where the caller has one: the
    // job then reads none of its own.
    QByteArray aFolderListing;
    bool aFolderListingGiven = false;
    // How long the folder listing is waited for at most.
    static constexpr int kListingWaitMs = 3000;
    // How long each of the two logins after a late listing may take (tests shorten it).
    int reloginTimeoutMs = 10000;
    qint16 aCount = 0;
    qint16 iRow = 0;
    // Another job of this worker follows: the row's session ends with NOOP, not QUIT, and stays
    // open for it where the row was received and the session answered in step to the end.
    bool keepSession = false;

    QTimer Timer1;
    QTimer Timer2;

    // True from the first Timer1 tick until Fertig.
    bool isRunning() const { return m_running; }
    // Whether the session kept by the last job serves a new one for this receiver and login.
    bool servesAgain(const QString &ip, const QString &login, const QString &password,
                     const QString &port) const;

    // Runs the whole job: session, then the event file, the recording and its numbered parts.
    void DownLoadFile();

    // The local and remote names of part n of the plan.
    static QString remotePart(const QString &source, int n);
    static QString localEventFile(const QString &destination);
    // The receiver's folder that holds `source`, as its listing is asked for.
    static QString remoteFolder(const QString &source);
    // The file name of a receiver's path, as its listing names it; the name the user reads.
    static QByteArray remoteName(const QString &remote);
    static QString shownName(const QString &remote);

    // Ends the job for good (the client is gone): its part files are removed now and nothing of it
    // is moved into place afterwards.
    void Abandon();
    // What the user reads when writing `target` failed with the errno value `error`.
    QString fileFailure(int error, const QString &target) const;

signals:
    void LogMessage(const QString &sText);
    // The listing of the recording's folder, once read whole, for the queue's next rows.
    void FolderListing(const QString &folder, const QByteArray &listing);
    void DownloadStatus(const QString &aPercent, const QString &aBytes, const QString &aRate,
                        const QString &aTimeRemain, const QString &aTimeElapsed, qint16 iRow);
    void Fertig(bool aCancel, const QString &aDownloadedBytes, const QString &aRate,
                const QString &aTimeElapsed, bool aError, qint16 iRow);
    // What the row says beside its state once the recording is in place: that it grew, that its size
    // could not be checked.
    void Note(const QString &sText);

protected:
    void LogMessageHook(const QString &piece) override;
    void StatusTimerHook(bool enabled) override;

private:
    void Timer1_Timer();
    // The session of an earlier job of this worker where it still answers, else a new login.
    bool OpenSession();
    void Timer2_Timer();
    bool OpenLocalFileHook(QFile &file) override;
    // Asks the receiver's SIZE of every part of the plan; the answers are read ahead of the first
    // part's PORT reply, so the questions cost no wait of their own.
    void askSizes();
    QStringList sizeQuestions() const;
    // Where the row needs no listing of its own first, its questions and the first data
    // connection's PORT go out with the login.
    QStringList LoginBatchHook() override;
    bool EarlierRepliesHook() override;
    qint64 PartSizeHook(qint64 partSize) override;
    // Reads the folder listing into the measure; false when the session it cost could not be
    // replaced.
    bool readListing();
    // Whether the listing an earlier row read still measures this row: only beside this row's own
    // SIZE answers.
    bool givenListingStands() const;
    // A new session after a late listing, within a bound of its own, tried twice.
    bool relogin();
    // Whether the receiver has slice n past the last one known: found (measured by the answer that
    // showed it), none, unknown (it lacks SIZE and the row has no listing of its own: a RETR tells),
    // or failed with the reason. Told by the answer to its SIZE, or without one by the row's listing.
    enum class Next { Found, None, OnChance, Failed };
    void judgeNext(int n, qint16 code, const QString &reply, const QString &line);
    void nextWithoutSize(int n);
    // Judges the first batch's answer for the name after the row's last slice, once.
    void judgeFirstNext();
    // Sends the next data connection's PORT (and the question for the slice after the next) as a
    // part's data ends, where another part follows.
    void DataEndedHook() override;
    // After the last transfer: asks the receiver, in one batch with QUIT, the size of the event file,
    // of every slice that came and of the next name (where it answered no SIZE before, it reads the
    // listing), and confirms the session's pairing by QUIT's reply. False, with the reason, where the
    // session was lost or out of step.
    bool askAfter();
    // Every part in turn, the event file first, then the slices up to the last the receiver has. False,
    // with the reason, where the row failed; a slice that came short on a session still in step ends
    // the transfers for the batch after to tell why.
    bool transferParts(PartFile &eventPart, PartFile &recording, bool &eventReceived, bool &eventBroken);
    // Reads the replies of what went out for a next transfer that does not come.
    bool settleAhead();
    bool receivePart(PartFile &part, const QString &remote, int n);
    QString partFailure(const PartFile &part, const QString &remote) const;
    // Why a file (by its shown name) or, without a name, the whole recording fell short.
    QString shortReason(const QString &name, qint64 received, qint64 expected) const;
    QString shortReason(const DownloadMeasure::Short &found) const;
    // True, with the reason, once the receiver gave a size no recording can have.
    bool outOfRange();
    // The judgement, from the measure's one table: true, with the reason, when the whole recording
    // fails; an event file that fails is told and not received; what the row says beside a recording
    // in place goes to `notes`.
    bool judgeRow(bool &eventReceived, bool &eventBroken, QStringList &notes);
    void finishCancelled(PartFile &eventPart, PartFile &recording, bool eventReceived);
    // The recording into place, then its event file: over the user's only where the event file was
    // measured.
    void finishReceived(PartFile &eventPart, PartFile &recording, bool eventReceived, bool eventMeasured,
                        bool &failed, bool &eventBroken);
    QString discard(std::initializer_list<PartFile *> parts);
    QString rateText() const;

    bool m_running = false;
    bool m_abandoned = false;
    // The part files of the running job, and the one whose data is about to start.
    QList<PartFile *> m_parts;
    PartFile *m_opening = nullptr;
    // The firmware's last slice name is x.ts.999: part 1000.
    static constexpr int kLastPart = 1000;
    // What is known of the part after the last one known (m_nextPart), the SIZE answer that showed it,
    // why the search failed, and whether its SIZE question is still to be read.
    Next m_next = Next::None;
    int m_nextPart = 0;
    QString m_nextAnswer;
    QString m_nextReason;
    bool m_nextAsked = false;
    // The first batch's answer for the name after the row's last slice, until it is judged (-1: none).
    qint16 m_nextCode = -1;
    QString m_nextLine;
    bool m_nextBySize = false;
    // The next transfer's PORT went out with the last part's end.
    bool m_portSent = false;
    // What the part in hand has to reach, -1 when nothing gave a size.
    qint64 m_partSize = -1;
    // The part in hand, and whether the SIZE answers are still to be read.
    int m_partInHand = 0;
    bool m_sizesAsked = false;
    // The next login takes the questions along (the row's first login only).
    bool m_askWithLogin = false;
    // The SIZE answers were read before the transfers; what they said, the event file first.
    bool m_sizesRead = false;
    QList<qint64> m_sizeAnswers;
    // What each file of the running job has to reach.
    std::unique_ptr<DownloadMeasure> m_measure;
    // Why the job failed (the text the client shows with the row), and the engine's last texts.
    QString m_reason;
    QString m_lastMessage;
    QString m_lastError;
};

} // namespace qhs::tarnwell
