#include "core/settings/ClosingLock.h"

namespace qhs {

ClosingLock::ClosingLock()
{
    m_lock.tryTake();
}

void ClosingLock::take()
{
    m_lock.take();
}

void ClosingLock::release()
{
    m_lock.release();
}

bool ClosingLock::Held()
{
    return DataFolderLock::Held();
}

bool ClosingLock::WaitUntilFree(int boundMs, const std::function<void()> &tick)
{
    return DataFolderLock::WaitUntilFree(boundMs, tick);
}

} // namespace qhs
