#pragma once
// Stored files written by a thread of their own, so that a slow disk's flushes hold no window: the
// caller makes the bytes, the worker writes each file whole (as StoredFile::Write does) in the
// order given, one failure costing no other file, and hands back each file's failure as a value.
#include "core/settings/StoredFile.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <thread>
#include <vector>

namespace qhs {

class StoredFileWorker
{
public:
    struct File
    {
        QString path;
        QByteArray bytes;
        StoredFile::Options options;
    };

    // Starts writing at once; `first` runs on the worker's thread before the first file, `last`
    // after the last one.
    explicit StoredFileWorker(std::vector<File> files, std::function<void()> first = {},
                              std::function<void()> last = {});
    // Waits for the files still being written.
    ~StoredFileWorker();
    StoredFileWorker(const StoredFileWorker &) = delete;
    StoredFileWorker &operator=(const StoredFileWorker &) = delete;

    // Waits until every file is written or failed: the failure of each file, in the order given
    // (none where it was written).
    const std::vector<StoredFileError> &wait();

private:
    std::vector<File> m_files;
    std::vector<StoredFileError> m_failures;
    std::thread m_thread;
};

} // namespace qhs
