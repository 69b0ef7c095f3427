#pragma once
// Opening a queue file, from the queue's command to the rows shown: the file the user chooses is
// read and its rows made on a worker while the window goes on (ReadQueueFile), then they take the
// place of the queue's waiting rows in one step (TakeQueueFile).
#include <QString>

#include <atomic>
#include <memory>

namespace qhs::recordings {

class DownloadQueue;

class QueueFileOpening
{
public:
    explicit QueueFileOpening(DownloadQueue &queue) : m_queue(queue) {}
    // A queue file being read is not waited for.
    ~QueueFileOpening();
    QueueFileOpening(const QueueFileOpening &) = delete;
    QueueFileOpening &operator=(const QueueFileOpening &) = delete;

    void Open();

private:
    DownloadQueue &m_queue;
    // The queue file being read (empty: none), and what ends its read.
    QString m_path;
    std::shared_ptr<std::atomic<bool>> m_stop;
};

} // namespace qhs::recordings
