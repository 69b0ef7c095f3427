#pragma once
// The download server's hidden worker: the raw FTP engine, the job of one recording and the two
// timers (Timer1 starts the job, Timer2 reports the status once a second while data flows).
#include "transfer/engine/RawFtpEngine.h"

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
    // Where a local file grows until the receiver has confirmed all of it.
    static QString partFile(const QString &target);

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
    bool openLocal(QFile &file, const QString &target);
    QString partFailure(int writeErrno, const QString &target, const QString &remote) const;
    bool commit(const QString &target);
    QString discard(const QStringList &targets);
    QString rateText() const;

    bool m_running = false;
    // Why the job failed (the text the client shows with the row), and the engine's last texts.
    QString m_reason;
    QString m_lastMessage;
    QString m_lastError;
};

} // namespace qhs::tarnwell
