/*
 * The constructor starts one thread that writes the files in order into a failures vector sized
 * beforehand, one slot per file, and only that thread fills it; wait joins the thread before
 * handing the vector out.
 */
#include "core/settings/StoredFileWorker.h"

namespace qhs {

StoredFileWorker::StoredFileWorker(std::vector<File> files, std::function<void()> first,
                                   std::function<void()> last)
    : m_files(std::move(files)), m_failures(m_files.size())
{
    m_thread = std::thread([this, first = std::move(first), last = std::move(last)] {
        if (first)
            first();
        for (std::size_t i = 0; i < m_files.size(); ++i)
            m_failures[i] = StoredFile::TryWrite(m_files[i].path, m_files[i].bytes, m_files[i].options);
        if (last)
            last();
    });
}

StoredFileWorker::~StoredFileWorker()
{
    wait();
}

const std::vector<StoredFileError> &StoredFileWorker::wait()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_failures;
}

} // namespace qhs
