#include "recordings/QueueFileOpening.h"

#include "core/settings/StoredFileWriteQueue.h"

#include "core/helpers/WorkerCall.h"
#include "core/helpers/mdLanguage.h"
#include "recordings/DownloadQueue.h"
#include "recordings/QueueFile.h"

#include <QDir>
#include <QPointer>

namespace qhs::recordings {

QueueFileOpening::~QueueFileOpening()
{
    if (m_stop)
        *m_stop = true;
}

void QueueFileOpening::Open()
{
    const auto text = [](qint16 number) { return mdLanguage::LoadLanguageString(number); };
    DownloadQueue &queue = m_queue;
    // The server reports by row index: replacing the rows under it would send its events elsewhere.
    if (queue.lcTarnwell()) {
        queue.Critical(text(1774));
        return;
    }
    if (!m_path.isEmpty()) {
        queue.Critical(text(4242) + QDir::toNativeSeparators(m_path));
        return;
    }
    const QString path = queue.ChooseQueueFile(false);
    if (path.isEmpty())
        return;
    // Read and judged on a worker, however large the file, and the grid's rows made there too: the
    // window goes on meanwhile, and the queue is replaced only by a file that is taken.
    m_path = path;
    const QPointer<DownloadQueue> self(&queue);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stop = stop;
    QueueFileRows read = CallInWorker(
        [path, form = QueueRowForm(queue.m_grid), stop] {
            // A save of this file may still wait for the disk: it is read as saved.
            StoredFileWriteQueue::WaitUntilWritten();
            return ReadQueueFile(path, form, stop.get());
        },
        [stop] { *stop = true; });
    // The queue, and this with it, may have ended meanwhile.
    if (!self)
        return;
    m_path.clear();
    m_stop.reset();
    // Ending meanwhile: nothing more to say.
    if (*stop)
        return;
    // A download begun while the file was read keeps the rows it reports to.
    if (queue.lcTarnwell()) {
        queue.Critical(text(1774));
        return;
    }
    const bool refused = read.refusal != QueueFileRows::Refusal::None;
    QString error;
    const bool whole = TakeQueueFile(queue.m_grid, std::move(read), path, error);
    if (refused) {
        queue.Critical(error);
        return;
    }
    queue.KeepQueueFileFolder(path);
    if (whole)
        return;
    // The file was taken, some of its rows were not: the status bar keeps saying so once the
    // message is closed.
    emit queue.StatusText(QString(error).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    queue.Warning(error);
}

} // namespace qhs::recordings
