#pragma once
// The download queue of the recordings view: rows of grdDownloadQueue copied one at a time from
// the receiver by the recording download server, the next row starting by itself when one ends. A
// received row's server, with its session to the receiver, goes on to the next row; any other end
// gives the next row a new server. Status texts go out through StatusText (panel 1 of the status bar).
#include "recordings/DownloadRun.h"
#include "recordings/QueueFileOpening.h"
#include "recordings/RecordingsQueueing.h"
#include "recordings/TarnwellClient.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace qhs::ui {
class Grid;
}

namespace qhs::recordings {

class DownloadQueue : public QObject
{
    Q_OBJECT
public:
    // `grid` is grdDownloadQueue with its columns; `window` owns the dialogs and message boxes.
    DownloadQueue(ui::Grid &grid, QWidget *window);
    ~DownloadQueue() override;

    // The server of each row; tests host it in process.
    std::function<std::unique_ptr<TarnwellClient>()> CreateServer = [] { return TarnwellClient::create(); };

    // The file name proposed for a recording: its name and ".ts", with every "\", "/", ":" and
    // control character made "-" and NUL removed, so it always names a file inside the chosen folder
    // and fits in one queue-file cell. Wildcards stay: a recording downloaded before keeps its name.
    static QString ProposedFileName(const QString &recordingName);

    void cToolbarDownloadMovie_ButtonClick(const QString &key);
    // Queues the selected recordings of the recordings grid, asking for the destination.
    void DownloadMovie(const ui::Grid &grdMovies, bool fromDrag);
    // The right button on a selected recording starts dragging it (the large recording icon).
    static void grdMovies_MouseDown(ui::Grid &grdMovies, int button);
    // A drop of the recordings grid queues its selection into a chosen folder; others are ignored.
    void grdDownloadQueue_DragDrop(QObject *source, const ui::Grid &grdMovies);
    // False when the queue is full (32,767 rows). partSizes: the listed size of each file, as
    // PartSizes gives them.
    bool AddDownloadQueue(const QString &name, const QString &sizeText, const QString &reference,
                          const QString &destination, qint16 filesCount, qint64 bytes,
                          const QString &partSizes = {});
    // The user's start: the rows it runs, one after another, are read from the receiver of the
    // profile active now; after a profile change the run stops before its next row, saying so.
    void StartMovieDownload(int fromRow);
    void CancelCurrentDownload();
    void DeleteMovieFromQueue();
    void CleanUpQueue();
    void DeleteRowFromQueue(int row);
    void SaveQueueFile();
    void OpenQueueFile();

    // A failed or cancelled row's status text (the reason included), else empty.
    QString RowToolTip(int row) const;

    // The running server (lcTarnwell), or null.
    TarnwellClient *lcTarnwell() const { return m_lcTarnwell.get(); }
    // Asked by the window's unload: with a download running, ask text 466 and cancel it.
    // False when the user keeps the download (the window stays open).
    bool CloseRunningDownload(bool ask);

    QString LastDownloadFolder;

signals:
    void StatusText(const QString &text);

private:
    // Opening a queue file replaces the queue's waiting rows, and queueing recordings adds rows; both
    // ask and tell the user in the queue's dialogs.
    friend class QueueFileOpening;
    friend class RecordingsQueueing;

    void lcTarnwell_DownloadStatus(const QString &aPercent, const QString &aBytes, const QString &aRate,
                                   const QString &aTimeRemain, const QString &aTimeElapsed, qint16 iRow);
    void lcTarnwell_Fertig(bool aCancel, const QString &aDownloadedBytes, const QString &aRate,
                           const QString &aTimeElapsed, bool aError, qint16 iRow);
    void lcTarnwell_ErrorMessage(const QString &sText);
    void lcTarnwell_serverFailed(const QString &message);
    // Starts the first row from `fromRow` on that is not complete, for the running run's receiver.
    void StartNextDownload(int fromRow);
    // Gives `row` to `server` (`fresh`: a server of its own, not the last row's).
    void StartRow(TarnwellClient &server, int row, const QString &source, const QString &destination,
                  bool fresh);
    // Whether a row from `fromRow` on is not complete yet.
    bool HasPendingRow(int fromRow) const;

    // Releases the running server and removes the part files its job left.
    void ReleaseServer();
    // Ends the running row's server as ReleaseServer does, or, behind a row received whose server
    // kept its session to the receiver, keeps it for the run's next row.
    void EndRowServer(bool keep);
    void ReleaseParked();
    // False when the row came from a queue file and the user keeps the file it would replace.
    bool MayReplace(int row, const QString &destination);
    // Asks before a download replaces those of `paths` that exist (texts 3120/3131, then `one` or
    // `several` for the question); true when none exists or the user agrees.
    bool AskReplace(const QStringList &paths, qint16 one, qint16 several);
    // Sets a row's state; a final one (with `status`) is told in the status bar as well.
    void SetRowState(int row, int action, const QString &status, int icon);
    void SetText(int row, int column, const QVariant &value);
    bool Ask(const QString &text);
    void Critical(const QString &text);
    void Warning(const QString &text);
    QString ChooseQueueFile(bool save);
    // The queue file dialogs start next time, also in a later run, in this file's folder.
    void KeepQueueFileFolder(const QString &path);
    int RunningRow() const;

    ui::Grid &m_grid;
    QWidget *m_window;
    std::unique_ptr<TarnwellClient> m_lcTarnwell;
    // The server of the row just received, between its end and the next row's start only.
    std::unique_ptr<TarnwellClient> m_parked;
    // The running row went to the last row's server.
    bool m_onParked = false;
    // The run of rows the user's last start began.
    DownloadRun m_run;
    // Counts the servers started: tells whether the download a question was about still runs.
    quint64 m_serverSerial = 0;
    QueueFileOpening m_queueFileOpening{*this};
};

} // namespace qhs::recordings
