#pragma once
// The recordings list of the recordings view: fetched by the recordings-list server, read, and
// filled into grdMovies with each recording's size, file count and record date (one FTP session
// of file dates per fill). Status texts go out through StatusText (panel 1 of the status bar);
// FetchStarted/FetchEnded show and hide the busy indicator.
#include "recordings/MovieList.h"
#include "servers/movielist/WendmoorClient.h"

#include <QObject>
#include <functional>
#include <memory>

class cStovey;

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

    void GetMovieList();
    void grdMovies_ColumnClick(int column);

    // A fetch or fill runs (lcGetMovieList holds the server).
    bool IsBusy() const { return m_lcGetMovieList != nullptr; }
    // The window may not close while the file-date session is open.
    bool m_bFileDateBusy = false;
    // The directory listing of the last fill.
    const QList<DirectoryEntry> &m_xmlMovieDir() const { return m_movieDir; }

signals:
    void StatusText(const QString &text);
    void FetchStarted();
    void FetchEnded();
    // The file-date session of a fill opened (logged in) or closed.
    void FileDateSession(bool busy);

private:
    void lcGetMovieList_Message(const QString &sText);
    void lcGetMovieList_Fertig(const QString &argXML, const QString &argXMLDir, bool bError);
    void CreateXMLFilmList2(const QString &argXML, const QString &argXMLDir);
    void DisplayNode(const ServicesDocument &nodes);
    QString FtpGetFileDate(const QString &path);

    ui::Grid &m_grid;
    std::unique_ptr<wendmoor::WendmoorClient> m_lcGetMovieList;
    std::unique_ptr<cStovey> m_cFileDate;
    QList<DirectoryEntry> m_movieDir;
};

} // namespace qhs::recordings
