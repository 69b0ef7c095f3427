#pragma once
// What the download queue holds for the recording download server (lcTarnwell): its methods as C++
// functions, its events as Qt signals.
//
//   auto server = TarnwellClient::create();            // starts build/bin/tarnwell
//   connect(server.get(), &TarnwellClient::Fertig, ...);
//   server->Connect(ip, login, password, port, 16000);
//   server->DownLoadFile(source, destination, bytes, count, row);
//
// Calls to a component return no value, so the client keeps the running row itself: DownLoadFile
// sets it, SetCurrentRow lowers it (and tells the server), GetCurrentRow reads it. Events carry
// this row, so an event already on its way when a row above was removed still names the right row.
#include "servers/common/QueryServerClient.h"

#include <memory>

namespace qhs::recordings {

class TarnwellClient : public servers::QueryServerClient
{
    Q_OBJECT
public:
    static std::unique_ptr<TarnwellClient> create(QObject *parent = nullptr);
    static std::unique_ptr<TarnwellClient> createInProcess(QObject *parent = nullptr);
    explicit TarnwellClient(component::ComponentPtr object, QObject *parent = nullptr);

    void Connect(const QString &aIP, const QString &aLogin, const QString &aPassword, const QString &aPort,
                 qint16 aFTPBUFFERZIFE);
    // aPartBytes: the listing's size of each file of the recording, where known; aEventBytes: the
    // listing's size of its event file (-1: not listed), given only with aPartBytes (-2: not known).
    void DownLoadFile(const QString &aSourceFileName, const QString &aDestinationFileName, qint64 aBytes,
                      qint16 aCount, qint16 iRow, const QList<qint64> &aPartBytes = {},
                      qint64 aEventBytes = -2);
    // A listing of the row's folder read by an earlier row of the run: the row reads none itself.
    void SetFolderListing(const QByteArray &aListing);
    void CancelFTP();
    // The next row of the receiver may go to this server as well: its session may serve it.
    void KeepSession(bool aKeep);
    // The last row's job ended with its session to the receiver open for the next (SessionKept).
    bool SessionKept() const { return m_sessionKept; }
    // Since the last row was given: the server said something (the row's work began there), or the
    // row was cancelled.
    bool RowTouched() const { return m_rowTouched; }
    qint16 GetCurrentRow() const { return m_row; }
    void SetCurrentRow(qint16 iRow);

signals:
    void DownloadStatus(const QString &aPercent, const QString &aBytes, const QString &aRate,
                        const QString &aTimeRemain, const QString &aTimeElapsed, qint16 iRow);
    void Fertig(bool aCancel, const QString &aDownloadedBytes, const QString &aRate,
                const QString &aTimeElapsed, bool aError, qint16 iRow);
    void ErrorMessage(const QString &sText);
    void LogMessage(const QString &sText);
    void Message(const QString &sText);
    void FolderListing(const QString &folder, const QByteArray &listing);
    // What the row says beside its state once the recording is in place (it grew, its size could
    // not be checked).
    void Note(const QString &sText);

protected:
    void handleEvent(const QString &name, const QVariantList &args) override;

private:
    qint16 m_row = 0;
    bool m_sessionKept = false;
    bool m_rowTouched = false;
};

} // namespace qhs::recordings
