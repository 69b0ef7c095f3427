#pragma once
// The recordings list of the recordings view: fetched by the recordings-list server, read, and
// filled into grdMovies with each recording's size, file count and record date. The rows appear at
// once; their dates follow as the file-date session (one per fill, on the library's own thread)
// answers, so the window never waits on the receiver's FTP server. Status texts go out through
// StatusText (panel 1 of the status bar); FetchStarted/FetchEnded show and hide the busy indicator
// for the whole fetch and fill.
#include "recordings/MovieList.h"
#include "servers/movielist/WendmoorClient.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class cStovey;

namespace qhs::stovey {
enum class DateFault;
}

namespace qhs::ui {
class Grid;
}

namespace qhs::recordings {

class RecordingsList : public QObject
{
    Q_OBJECT
public:
    explicit RecordingsList(ui::Grid &grdMovies, QObject *parent = nullptr);
    ~RecordingsList() override;

    // The recordings-list server of each fetch; tests host it in process.
    std::function<std::unique_ptr<wendmoor::WendmoorClient>()> CreateServer = [] {
        return wendmoor::WendmoorClient::create();
    };
    // The record dates are local times of this zone.
    QTimeZone TimeZone = QTimeZone::systemTimeZone();
    // How long the file-date session's connect and each reply may take.
    int FileDateTimeoutMs = 60000;

    // Starts a fetch. While one runs for the same receiver the call changes nothing; a fetch for
    // another receiver (the profile changed) or a running date lookup is abandoned first.
    void GetMovieList();
    void grdMovies_ColumnClick(int column);
    // Ends a running fetch or date lookup at once; its answers are dropped (closing, profile change).
    void CancelGetMovieList();

    // A fetch or fill runs (lcGetMovieList holds the server, its answer is read, or m_cFileDate
    // looks up dates).
    bool IsBusy() const
    {
        return m_lcGetMovieList != nullptr || m_readingDocuments || m_cFileDate != nullptr;
    }
    // The file-date session of a fill is open.
    bool m_bFileDateBusy = false;
    // The directory listing of the last fill.
    const QList<DirectoryEntry> &m_xmlMovieDir() const { return m_movieDir; }

signals:
    void StatusText(const QString &text);
    void FetchStarted();
    void FetchEnded();
    // The file-date session of a fill opened or closed.
    void FileDateSession(bool busy);

private:
    // One row's date lookup, in document order; its grid row is kept apart (sorting moves it).
    struct PendingDate
    {
        QString reference;
        QString name;
        QString path;
        QString eventDate;
        QString recordingDate;
        bool eventKnown = false;
        bool recordingKnown = false;
        bool recordingAsked = false;
    };

    void lcGetMovieList_Message(const QString &sText);
    void lcGetMovieList_Fertig(const QString &argXML, const QString &argXMLDir, bool bError);
    // False when the fetch was abandoned while its answer was read: no fill started.
    bool CreateXMLFilmList2(const QString &argXML, const QString &argXMLDir);
    void DisplayNode(const ServicesDocument &nodes);
    void FtpGetFileDate(qint64 key, const QString &path);
    void FileDateArrived(qint64 key, const QString &date);
    void FileDatesFailed(stovey::DateFault fault);
    // "Done.", or why dates are missing.
    QString FillEndText() const;
    void AskLikelyRecordingDates();
    void ApplyDates();
    void FindRows();
    // Writes the dates known in document order; true once every row has its date.
    bool WriteReadyDates();
    void EndFill();
    void ReleaseServer();
    void EndFetch();

    ui::Grid &m_grid;
    std::unique_ptr<wendmoor::WendmoorClient> m_lcGetMovieList;
    std::unique_ptr<cStovey> m_cFileDate;
    QList<DirectoryEntry> m_movieDir;
    DirectorySizes m_movieSizes;     // the listing summed by recording, read with it
    bool m_readingDocuments = false; // a worker reads the fetch's answer

    // The receiver of the running fetch: a profile change makes its answer another receiver's.
    QString m_fetchReceiver;
    // Counts fetches, so that one abandoned while the window's events ran stops its work.
    quint64 m_fetch = 0;
    quint64 m_gridClears = 0;
    std::vector<PendingDate> m_pending;
    std::vector<int> m_rowOf;
    size_t m_nextDate = 0;
    size_t m_eventDatesKnown = 0;
    bool m_allRowsAdded = false;
    bool m_likelyAsked = false;
    bool m_datesToWiden = false;     // dates written since the columns were last widened
    bool m_widenedAfterRows = false; // the first dates after the rows widened the columns
    int m_unreadable = 0;
    std::unique_ptr<RecordDateRule> m_dates;
    QString m_lookupText;
    // Why the session's dates stay empty, when they do.
    std::optional<stovey::DateFault> m_dateFault;
    // The row whose date the status says is being read, so it is said once.
    size_t m_waitShown = size_t(-1);
    QString m_ftpAddress;
};

} // namespace qhs::recordings
