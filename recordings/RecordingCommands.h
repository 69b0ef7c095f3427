#pragma once
// The recordings toolbar's commands: reload, rename, delete, recover, queue for download and the
// order dialog. Rename, delete and recover are single requests to the receiver's web interface at
// the profile's HTTP port; the list is fetched again after each. A command sends to the receiver
// it began with and stops, saying so, once the user has chosen another profile.
#include "tv/RequestGate.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace qhs::ui {
class Grid;
}

namespace qhs::recordings {

class RecordingsList;
class DownloadQueue;

class RecordingCommands : public QObject
{
    Q_OBJECT
public:
    RecordingCommands(ui::Grid &grdMovies, RecordingsList &list, DownloadQueue &queue, QWidget *window);

    // The request addresses (after the profile's address), every value encoded; the receiver
    // decodes references twice, so they are encoded twice.
    static QString RenameRequest(const QString &reference, const QString &newName);
    // The name a rename sends for what the user typed.
    static QString SentName(const QString &newName);
    static QString DeleteRequest(const QString &reference);

    void cToolbarVideoManager_ButtonClick(const QString &key);
    void RenameMovie();
    void DeleteMovie();
    void DeleteMovieOnBox(const QString &reference, const cProfiles &profile);
    void RecoverMovies();
    void SortMovies();

signals:
    void StatusText(const QString &text);

private:
    // One GET at the profile's HTTP port. Returns the body; `status` the HTTP status (0: no answer).
    QString Send(const cProfiles &profile, const QString &path, long &status);
    // The status text of a command's answer: `success` for 2xx, else why it failed.
    QString AnswerText(const cProfiles &profile, long status, const QString &success) const;
    // Selects the recordings of these references (else the first of this name) when the running or
    // next fetch has filled the grid.
    void SelectAfterReload(const QStringList &references, const QString &name);
    QStringList SelectedReferences() const;

    ui::Grid &m_grid;
    RecordingsList &m_list;
    DownloadQueue &m_queue;
    QWidget *m_window;
};

} // namespace qhs::recordings
