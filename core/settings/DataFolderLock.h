#pragma once
// The data folder's lock, which a copy of the program holds while it writes the folder's files (its
// close, the key's steps), so that another copy neither reads them half written nor writes them at
// the same time. It is held on the file `folder.lock` in the folder, opened for writing (a network
// file system locks only such a file), and only where that is a regular file of the user's own:
// otherwise, as where the file can't be made or the file system locks nothing, nothing is locked nor
// waited for, and the user is told once. Within one process it is shared: a holder on one thread never
// waits for a holder on another (the close's worker holds it while it waits for the write queue,
// whose saves take it too). Waiting for another copy has a bound, after which the caller goes on
// without the lock, as it does where the folder can't be locked at all (a file system without locks).
#include <QString>
#include <functional>

namespace qhs {

class DataFolderLock
{
public:
    // The longest a copy waits for another one to let the lock go (one stopped or hung in its close).
    static constexpr int kBoundMs = 10000;

    DataFolderLock() = default;
    // Lets the lock go where it is held.
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    // Takes the lock, waiting at most `boundMs` while another copy holds it: true where it is held.
    bool take(int boundMs = kBoundMs);
    // Takes the lock where that needs no wait, neither for another copy nor for this process's own
    // taking or letting go on another thread.
    bool tryTake();
    void release();
    bool held() const { return m_held; }

    // True while a copy of the program holds the lock (this process too).
    static bool Held();
    // Waits until no copy holds it, calling `tick` meanwhile; false when `boundMs` passed first.
    static bool WaitUntilFree(int boundMs, const std::function<void()> &tick);
    // Whether the lock can keep copies out, making its file where missing (the start asks).
    static bool Usable();
    // Once the lock was found unusable: the user's text that says so, the first time it is asked;
    // empty otherwise. Asked on the window's thread.
    static QString Notice();

private:
    bool takeWith(int boundMs, bool wait);

    bool m_held = false;
};

} // namespace qhs
