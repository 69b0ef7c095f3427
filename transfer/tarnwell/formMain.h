#pragma once
// The download server's hidden worker: the raw FTP engine, the job of one recording and the two
// timers (Timer1 starts the job, Timer2 reports the status once a second while data flows).
#include "transfer/engine/RawFtpEngine.h"
#include "transfer/tarnwell/PartFile.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTimer>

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
    static constexpr qint64 kNotGiven = -2;
    qint64 aEventBytes = kNotGiven;
    // How long the folder listing is waited for before the job goes on without it.
    static constexpr int kListingWaitMs = 3000;
    qint16 aCount = 0;
    qint16 iRow = 0;

    QTimer Timer1;
    QTimer Timer2;

    // True from the first Timer1 tick until Fertig.
    bool isRunning() const { return m_running; }

    // Runs the whole job: session, then the event file, the recording and its numbered parts.
    void DownLoadFile();

    // The local and remote names of part n of the plan.
    static QString remotePart(const QString &source, int n);
    static QString localEventFile(const QString &destination);

    // Ends the job for good (the client is gone): its part files are removed now and nothing of it
    // is moved into place afterwards.
    void Abandon();
    // What the user reads when writing `target` failed with the errno value `error`.
    QString fileFailure(int error, const QString &target) const;

signals:
    void LogMessage(const QString &sText);
    void DownloadStatus(const QString &aPercent, const QString &aBytes, const QString &aRate,
                        const QString &aTimeRemain, const QString &aTimeElapsed, qint16 iRow);
    void Fertig(bool aCancel, const QString &aDownloadedBytes, const QString &aRate,
                const QString &aTimeElapsed, bool aError, qint16 iRow);

protected:
    void LogMessageHook(const QString &piece) override;
    void StatusTimerHook(bool enabled) override;

private:
    void Timer1_Timer();
    void Timer2_Timer();
    bool OpenLocalFileHook(QFile &file) override;
    // Reads the sizes of the files beside the recording from the receiver's folder listing, once
    // a job and only where the caller did not give what it lists.
    void readListing();
    bool callerListed() const;
    // Asks the receiver's SIZE of every part of the plan before the first is received.
    void askSizes();
    // The size listed before the job began for part n (the larger of the caller's and the
    // folder listing's), -1 when neither lists it.
    qint64 listedSize(int n, const QString &remote) const;
    bool receivePart(PartFile &part, const QString &remote, int n);
    QString partFailure(const PartFile &part, const QString &remote) const;
    // The reason of a part or recording that ended before all its bytes had come.
    QString shortReason(const QString &name, qint64 received, qint64 expected) const;
    // True (with the reason) when the recording is shorter than the caller's total, or one of its
    // slices shorter than a later one.
    bool recordingShort();
    void finishCancelled(PartFile &eventPart, PartFile &recording, bool eventReceived);
    void finishReceived(PartFile &eventPart, PartFile &recording, bool eventReceived, bool &failed,
                        bool &eventBroken);
    QString discard(std::initializer_list<PartFile *> parts);
    QString rateText() const;

    bool m_running = false;
    bool m_abandoned = false;
    // The part files of the running job, and the one whose data is about to start.
    QList<PartFile *> m_parts;
    PartFile *m_opening = nullptr;
    // What the part in hand has to reach, -1 when nothing gave a size.
    qint64 m_partSize = -1;
    // The folder listing's size of each plain file beside the recording, by name (bytes); a name
    // listed twice is left out.
    QHash<QByteArray, qint64> m_listed;
    // The receiver's SIZE of each part (the event file first), -1 where it gave no number.
    QList<qint64> m_sizeAnswers;
    // The bytes received of each slice of the recording (part 1 first).
    QList<qint64> m_sliceBytes;
    // Whether the caller or the listing gave the event file a size.
    bool m_eventMeasured = false;
    // Why the job failed (the text the client shows with the row), and the engine's last texts.
    QString m_reason;
    QString m_lastMessage;
    QString m_lastError;
};

} // namespace qhs::tarnwell
