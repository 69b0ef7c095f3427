#include "core/settings/ClosingLock.h"

#include <mutex>

namespace qhs {

namespace {

// This process's steps, one at a time: each reads a file and writes it back.
std::recursive_mutex steps;

} // namespace

ClosingLock::Step::Step()
{
    steps.lock();
    m_lock.take();
}

ClosingLock::Step::~Step()
{
    m_lock.release();
    steps.unlock();
}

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
