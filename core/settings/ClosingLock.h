#pragma once
// A close writes its files into the program data folder after its window is gone. While it does, it
// holds the data folder's lock (DataFolderLock), and a start of another copy waits for it before it
// reads them: it reads what that close wrote, not the files that close replaces. A copy that ends,
// however, releases it.
#include "core/settings/DataFolderLock.h"

#include <functional>

namespace qhs {

class ClosingLock
{
public:
    // Takes the data folder's lock where that needs no wait.
    ClosingLock();
    ~ClosingLock() = default;
    ClosingLock(const ClosingLock &) = delete;
    ClosingLock &operator=(const ClosingLock &) = delete;

    // Takes the lock unless held already, waiting at most DataFolderLock's bound while another copy
    // holds it; after that, or where the folder can't be locked (a file system without locks), the
    // close goes on without it.
    void take();
    void release();

    // True while a copy's close (or another holder of the data folder's lock) holds it.
    static bool Held();
    // Waits until no close holds it, calling `tick` meanwhile; false when `boundMs` passed first.
    static bool WaitUntilFree(int boundMs, const std::function<void()> &tick);

    // A step of this process on the data folder's files (the key's steps, a stored file read and
    // written back with this run's changes): while it stands no other copy's close or step runs, and
    // this process's close does not give it up. Steps of this process run one at a time (one inside
    // another on the same thread shares its hold); another copy is waited for within the lock's bound.
    class Step
    {
    public:
        Step();
        ~Step();
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;

    private:
        DataFolderLock m_lock;
    };

private:
    DataFolderLock m_lock;
};

} // namespace qhs
