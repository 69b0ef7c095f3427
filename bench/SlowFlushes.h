#pragma once
// A disk whose every flush takes FlushDelayMs (a USB stick, a network home), for the benches that
// time saves. Included by one source file of a bench: it defines the process's fsync and fdatasync.
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <thread>

inline std::atomic<int> FlushDelayMs{0};
// The program's own flushes (fsync), and the toolkit's (fdatasync: its file dialog's settings file,
// written as the dialog goes), counted apart.
inline std::atomic<int> Flushes{0};
inline std::atomic<int> ToolkitFlushes{0};

namespace slowflushes {

inline int Flush(int fd, const char *name, std::atomic<int> &count)
{
    const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, name));
    if (const int delay = FlushDelayMs.load()) {
        ++count;
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    return real(fd);
}

} // namespace slowflushes

extern "C" int fsync(int fd)
{
    return slowflushes::Flush(fd, "fsync", Flushes);
}

extern "C" int fdatasync(int fd)
{
    return slowflushes::Flush(fd, "fdatasync", ToolkitFlushes);
}
