// Preloaded by a test: close_range fails as on a kernel that lacks it (ENOSYS, before Linux 5.9) or
// lacks its close-on-exec flag (EINVAL, Linux 5.9 and 5.10); QHS_CLOSE_RANGE_ERRNO names which.
// With QHS_CLOSE_RANGE_NO_PROC set, /proc/self/fd and a process's stat file cannot be opened
// either, as without /proc; with QHS_CLOSE_RANGE_NO_PROBES set, select and poll fail in a child as
// well. The descriptor limit is raised as high as this process may raise it, where a walk up to the
// limit costs most; the calls a child makes on descriptor numbers are counted
// (qhsChildDescriptorCalls), in the memory a vfork child shares with its parent.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/types.h>
#include <unistd.h>

static int failure = ENOSYS;
static int noProc = 0;
static int noProbes = 0;
static pid_t parent = 0;
static long childCalls = 0;
static void *realOpen;
static void *realFcntl;
static void *realSelect;
static void *realPoll;

// The definition this one hides, found when first needed (a library's constructor may call it
// before this one's has run) and in the constructor, so that a vfork child never looks it up.
static void *next(void **found, const char *name)
{
    if (!*found)
        *found = dlsym(RTLD_NEXT, name);
    return *found;
}

static void raiseDescriptorLimit(void)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    struct rlimit highest = {1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_NOFILE, &highest) == 0)
        return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Chosen when loaded: the calls may come from a vfork child, which must not read the environment.
__attribute__((constructor)) static void chooseFailure(void)
{
    const char *name = getenv("QHS_CLOSE_RANGE_ERRNO");
    if (name && strcmp(name, "EINVAL") == 0)
        failure = EINVAL;
    noProc = getenv("QHS_CLOSE_RANGE_NO_PROC") != NULL;
    noProbes = getenv("QHS_CLOSE_RANGE_NO_PROBES") != NULL;
    parent = getpid();
    next(&realOpen, "open");
    next(&realFcntl, "fcntl");
    next(&realSelect, "select");
    next(&realPoll, "poll");
    raiseDescriptorLimit();
}

// Counts a call made in a child; true when it is to fail as a probe.
static int childCall(void)
{
    if (getpid() == parent)
        return 0;
    __atomic_fetch_add(&childCalls, 1, __ATOMIC_RELAXED);
    return 1;
}

long qhsChildDescriptorCalls(void)
{
    return __atomic_load_n(&childCalls, __ATOMIC_RELAXED);
}

int close_range(unsigned int first, unsigned int last, int flags)
{
    (void)first;
    (void)last;
    (void)flags;
    errno = failure;
    return -1;
}

// "/proc/<pid>/stat", read by open (Qt's files open with open64).
static int isProcessStatus(const char *path)
{
    if (strncmp(path, "/proc/", 6) != 0)
        return 0;
    const char *digit = path + 6;
    while (*digit >= '0' && *digit <= '9')
        ++digit;
    return digit != path + 6 && strcmp(digit, "/stat") == 0;
}

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (noProc && (strcmp(path, "/proc/self/fd") == 0 || isProcessStatus(path))) {
        errno = ENOENT;
        return -1;
    }
    return ((int (*)(const char *, int, ...))next(&realOpen, "open"))(path, flags, mode);
}

int fcntl(int fd, int command, ...)
{
    if (command == F_GETFD || command == F_SETFD)
        childCall();
    // Every command takes an int, a pointer or nothing; a pointer-sized argument carries each.
    va_list args;
    va_start(args, command);
    void *argument = va_arg(args, void *);
    va_end(args);
    return ((int (*)(int, int, ...))next(&realFcntl, "fcntl"))(fd, command, argument);
}

// The name that code built with 64-bit file offsets calls.
int fcntl64(int fd, int command, ...) __attribute__((alias("fcntl")));

int select(int count, fd_set *read, fd_set *write, fd_set *except, struct timeval *timeout)
{
    if (childCall() && noProbes) {
        errno = ENOSYS;
        return -1;
    }
    return ((int (*)(int, fd_set *, fd_set *, fd_set *, struct timeval *))next(&realSelect, "select"))(
        count, read, write, except, timeout);
}

int poll(struct pollfd *fds, nfds_t count, int timeout)
{
    if (childCall() && noProbes) {
        errno = ENOSYS;
        return -1;
    }
    return ((int (*)(struct pollfd *, nfds_t, int))next(&realPoll, "poll"))(fds, count, timeout);
}
