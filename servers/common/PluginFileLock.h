#pragma once
// The receiver plugin's command and result files (/tmp/quillhavenConfig, /tmp/quillhaven) are
// shared by every plugin road of the suite. This lock lets one job at a time use them per
// receiver address, across the suite's processes (an advisory file lock that the system drops when
// a process ends).
#include <QString>

namespace qhs::servers {

class PluginFileLock
{
public:
    // Waits up to timeoutMs for the lock of the receiver at `host`, yielding to the event loop.
    PluginFileLock(const QString &host, int timeoutMs = 60000);
    ~PluginFileLock();
    PluginFileLock(const PluginFileLock &) = delete;
    PluginFileLock &operator=(const PluginFileLock &) = delete;

    bool isLocked() const { return m_locked; }
    // The lock file used for a receiver address: in the runtime folder when it is private to the
    // user, else in a private folder (0700) of the user's cache folder; empty when there is none.
    static QString lockFilePath(const QString &host);

private:
    int m_fd = -1;
    bool m_locked = false;
};

} // namespace qhs::servers
