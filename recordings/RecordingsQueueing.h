#pragma once
// Queueing the recordings selected in the recordings grid: the user chooses where they go (a file
// for one, a folder for several or a drop), and each gets a row of the download queue.
namespace qhs::ui {
class Grid;
}

namespace qhs::recordings {

class DownloadQueue;

class RecordingsQueueing
{
public:
    explicit RecordingsQueueing(DownloadQueue &queue) : m_queue(queue) {}

    void Queue(const ui::Grid &grdMovies, bool fromDrag);

private:
    DownloadQueue &m_queue;
};

} // namespace qhs::recordings
