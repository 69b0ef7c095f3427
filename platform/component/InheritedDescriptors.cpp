#include "platform/component/InheritedDescriptors.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>

namespace qhs::component {

namespace {

// Memory the child's walk over descriptor numbers needs, made by the parent.
struct DescriptorWalk
{
    int top = 0;                     // no descriptor is marked from here on
    std::vector<unsigned long> bits; // a zeroed descriptor set for numbers up to top
    std::array<pollfd, 256> polled;  // one batch of numbers asked about at once
};

constexpr int BitsPerWord = int(sizeof(unsigned long)) * 8;

std::shared_ptr<DescriptorWalk> prepareWalk()
{
    auto walk = std::make_shared<DescriptorWalk>();
    rlimit limit{};
    walk->top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                    ? int(std::min<rlim_t>(limit.rlim_cur, 1 << 20))
                    : 1 << 16;
    // select reads at least a whole fd_set.
    walk->bits.assign(std::max<size_t>(size_t(walk->top) / BitsPerWord + 1, sizeof(fd_set) / sizeof(long)),
                      0);
    return walk;
}

// Where the kernel lists the open descriptors (/proc), they are read a few entries at a time: no
// directory stream, no large buffer. Marking them changes no entry, so the listing holds. False
// where there is no listing or it broke off.
bool markListed()
{
    const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    alignas(dirent64) char buffer[256];
    ssize_t got;
    while ((got = ::getdents64(dir, buffer, sizeof buffer)) > 0) {
        for (ssize_t offset = 0; offset < got;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + offset);
            offset += entry->d_reclen;
            int fd = 0;
            const char *digit = entry->d_name;
            for (; *digit >= '0' && *digit <= '9'; ++digit)
                fd = fd * 10 + (*digit - '0');
            if (*digit == '\0' && digit != entry->d_name && fd > 2)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    ::close(dir);
    return got == 0;
}

// Every open descriptor lies below the end of the descriptor table, and a child's table is a copy
// sized to the highest open descriptor, rounded up to a power of two. select passes over a number
// past that end but refuses a closed one before it, so the end is found in a few calls, whatever
// the descriptor limit. The walk's top where select tells nothing.
int descriptorTableEnd(DescriptorWalk &walk)
{
    for (int fd = 64; fd < walk.top; fd *= 2) {
        unsigned long &word = walk.bits[size_t(fd / BitsPerWord)];
        word = 1UL << (fd % BitsPerWord);
        timeval now{};
        const int ready =
            ::select(fd + 1, reinterpret_cast<fd_set *>(walk.bits.data()), nullptr, nullptr, &now);
        const bool closedBeforeTheEnd = ready < 0 && errno == EBADF;
        word = 0;
        if (ready < 0 && !closedBeforeTheEnd)
            break;
        if (ready >= 0 && ::fcntl(fd, F_GETFD) < 0)
            return fd;
    }
    return walk.top;
}

// Marks the open descriptors from 3 to `end`, found by poll a batch at a time; a batch poll cannot
// tell about is marked number by number.
void markOpenBelow(int end, DescriptorWalk &walk)
{
    const int batch = int(walk.polled.size());
    for (int first = 3; first < end; first += batch) {
        const int count = std::min(batch, end - first);
        for (int i = 0; i < count; ++i)
            walk.polled[size_t(i)] = {first + i, 0, 0};
        const bool told = ::poll(walk.polled.data(), nfds_t(count), 0) >= 0;
        for (int i = 0; i < count; ++i)
            if (!told || !(walk.polled[size_t(i)].revents & POLLNVAL))
                ::fcntl(first + i, F_SETFD, FD_CLOEXEC);
    }
}

} // namespace

std::function<void()> closeOnExecAllButStandard()
{
    return [walk = prepareWalk()] {
        if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
            return;
        // A kernel without close_range or its flag (before 5.11).
        if (markListed())
            return;
        markOpenBelow(descriptorTableEnd(*walk), *walk);
    };
}

} // namespace qhs::component
