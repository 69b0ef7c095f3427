#pragma once
// A close writes its files into the program data folder after its window is gone. While it does, it
// holds this lock on the folder, and a start of another copy waits for it before it reads them: it
// reads what that close wrote, not the files that close replaces. The lock is the folder's own (no
// file is made for it), and a copy that ends, however, releases it.
#include <functional>
#include <mutex>

namespace qhs {

class ClosingLock
{
public:
    // Opens the data folder and takes its lock where no other copy's close holds it.
    ClosingLock();
    ~ClosingLock();
    ClosingLock(const ClosingLock &) = delete;
    ClosingLock &operator=(const ClosingLock &) = delete;

    // Takes the lock unless held already, waiting while another copy's close holds it. Where the
    // folder can't be locked (a file system without locks), nothing is waited for.
    void take();
    void release();

    // True while a close holds the data folder's lock.
    static bool Held();
    // True while this process's close holds it: the folder's lock then keeps other copies out
    // already, and a second lock on the folder here would wait for this one.
    static bool HeldHere();
    // Waits until no close holds it, calling `tick` meanwhile; false when `boundMs` passed first.
    static bool WaitUntilFree(int boundMs, const std::function<void()> &tick);
    // For this process's other locks on the folder (the key file's steps, also on the write queue's
    // thread): while the returned lock is held, this process's close neither takes the folder's
    // lock nor gives it up, so that HeldHere stays true or false until then.
    static std::unique_lock<std::mutex> KeepOut();

    // A step of this process on the data folder's files (the key's steps, a stored file read and
    // written back with this run's changes): while it stands no other copy's close or step runs, and
    // this process's close neither takes the folder's lock nor gives it up. Under this process's
    // close's lock, or inside another step on the same thread, it takes nothing more.
    class Step
    {
    public:
        // `folder`: the data folder as a stored file's walk holds it; -1 opens it here.
        explicit Step(int folder = -1);
        ~Step();
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;

    private:
        bool m_outer = false;
        std::unique_lock<std::mutex> m_here;
        int m_fd = -1;
    };

private:
    int m_fd = -1;
    bool m_held = false;
};

} // namespace qhs
