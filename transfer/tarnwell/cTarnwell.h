#pragma once
// cTarnwell: downloads one recording from the receiver by FTP (the event file, the recording and
// its numbered parts) and reports status, progress and the end as events. One object per server
// process, one job per object: Connect, DownLoadFile, then wait for Fertig.
//
// Methods (arguments as variants): Connect(aIP, aLogin, aPassword, aPort, aFTPBUFFERZIFE) -> false,
// GetCurrentRow() -> row, SetCurrentRow(iRow), CancelFTP(), DisConnect(), KeepSession(aKeep),
// DownLoadFile(aSourceFileName, aDestinationFileName, aBytes, aCount, iRow[, aPartBytes[, aEventBytes]]);
// aPartBytes, where given, is the list of the listing's sizes of the parts (the recording's first),
// aEventBytes the listing's size of the event file (-1: not listed). Numbers come as integers (or
// texts of digits); aBytes, a double in the interface, also as a double that holds a whole number
// from 0 to 2^53. A size no recording can have refuses the job with its reason. Where the
// caller gives less, the job reads the folder's listing itself before the transfers; one not answered within
// a few seconds ends its session, and the transfers go on on a new login (two tries of reloginTimeoutMs
// each). SetFolderListing(aListing), called before DownLoadFile, hands it a listing of the folder read
// earlier in the same queue run, which fills in only what the job's own answers leave open: where SIZE gives
// no number for a part it lists, or none at all, the job reads the listing afresh. aCount is where the
// recording's slices begin: after the last, the receiver is asked for the next one, and every slice it has
// is downloaded, up to the firmware's last name (x.ts.999). After the last transfer the job asks the
// receiver again, in one batch with QUIT, about every slice that came and the next name: what each file
// has to reach before it replaces anything is told in DownloadMeasure.h; the recording reaches at least
// aBytes. A 4xx or 5xx reply is the refusal of the command it answers; a positive reply that does not fit
// its command, or any reply before QUIT's own, ends the session and the job. aCount is 0 (the event file
// alone) to 32767.
// KeepSession(true), between Connect and DownLoadFile, tells that the client gives this object the next row
// of the same receiver: the job confirms its answers by NOOP in QUIT's place, and where the row was received
// and its session answered in step to the end, that session stays open, told by SessionKept() just
// before Fertig. A Connect after Fertig with
// the same receiver and login goes on in it (NOOP with the questions, no login); one that no longer
// answers (NOOP within a few seconds), or anything else, logs in afresh, and so does every other
// Connect. A kept session closes with the object.
// Events: Fertig(aCancel, aDownloadedBytes, aRate, aTimeElapsed, aError, iRow), LogMessage(sText),
// Message(sText), ErrorMessage(sText), FolderListing(folder, listing) once it read one, Note(sText) for
// what the row says beside its state once the recording is in place,
// DownloadStatus(aPercent, aBytes, aRate, aTimeRemain, aTimeElapsed, iRow). aBytes is a 64-bit count.
#include "platform/component/ServerObject.h"

#include <memory>

namespace qhs::tarnwell {

class formMain;

class cTarnwell : public qhs::component::ServerObject
{
    Q_OBJECT
public:
    cTarnwell();
    ~cTarnwell() override;

    // Reads the user's language and its texts before any call: a spare server does it while it
    // waits, so a job's first message costs no reading of the texts.
    static void ReadTextsAhead();

    QVariant call(const QString &method, const QVariantList &args) override;
    void clientGone() override;
    // The job's texts and figures speak the language of the window that created it.
    void callerSettings(const QVariantList &settings) override;

    bool Connect(const QString &aIP, const QString &aLogin, const QString &aPassword, const QString &aPort,
                 const QVariant &aFTPBUFFERZIFE);
    qint16 GetCurrentRow();
    void SetCurrentRow(qint16 iRow);
    void CancelFTP();
    void DisConnect() {}
    void KeepSession(bool aKeep) { m_keepSession = aKeep; }
    void SetFolderListing(const QByteArray &aListing);
    void DownLoadFile(const QString &aSourceFileName, const QString &aDestinationFileName, qint64 aBytes,
                      qint16 aCount, qint16 iRow, const QList<qint64> &aPartBytes = {},
                      qint64 aEventBytes = -2 /* not given */);

    // Time-outs of the worker's connections (tests shorten them).
    int controlTimeoutMs = 60000;
    int dataTimeoutMs = 60000;
    // How long each login after a late folder listing may take.
    int reloginTimeoutMs = 10000;

private:
    formMain &worker(const char *method);
    // The worker, refused while a download runs.
    formMain &idleWorker(const char *method);
    void gFrmMain_Fertig(bool aCancel, const QString &aDownloadedBytes, const QString &aRate,
                         const QString &aTimeElapsed, bool aError, qint16 iRow);

    std::unique_ptr<formMain> gFrmMain;
    bool m_keepSession = false;
};

} // namespace qhs::tarnwell
