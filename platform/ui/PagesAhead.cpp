#include "platform/ui/PagesAhead.h"

#include <sys/mman.h>
#include <unistd.h>

namespace qhs::ui {

PagesAhead::PagesAhead(const void *data, qsizetype bytes)
{
    if (!data || bytes <= 0)
        return;
    // Whole pages: the memory's first and last may be shared with other data, which keeps its
    // content too.
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr first = quintptr(data) & ~(page - 1);
    const quintptr end = (quintptr(data) + quintptr(bytes) + page - 1) & ~(page - 1);
    m_worker = std::thread([this, first, end] {
        m_made = madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE) == 0;
    });
}

PagesAhead::~PagesAhead()
{
    Wait();
}

bool PagesAhead::Wait()
{
    if (m_worker.joinable())
        m_worker.join();
    return m_made;
}

} // namespace qhs::ui
