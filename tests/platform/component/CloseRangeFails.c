// Preloaded by a test: close_range fails as on a kernel that lacks it (ENOSYS, before Linux 5.9) or
// lacks its close-on-exec flag (EINVAL, Linux 5.9 and 5.10); QHS_CLOSE_RANGE_ERRNO names which.
// With QHS_CLOSE_RANGE_NO_PROC set, /proc/self/fd cannot be opened either, as without /proc.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

static int failure = ENOSYS;
static int noProc = 0;
static int (*realOpen)(const char *, int, ...);

// Chosen when loaded: the calls may come from a vfork child, which must not read the environment.
__attribute__((constructor)) static void chooseFailure(void)
{
    const char *name = getenv("QHS_CLOSE_RANGE_ERRNO");
    if (name && strcmp(name, "EINVAL") == 0)
        failure = EINVAL;
    noProc = getenv("QHS_CLOSE_RANGE_NO_PROC") != NULL;
    realOpen = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, "open");
}

int close_range(unsigned int first, unsigned int last, int flags)
{
    (void)first;
    (void)last;
    (void)flags;
    errno = failure;
    return -1;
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
    if (noProc && strcmp(path, "/proc/self/fd") == 0) {
        errno = ENOENT;
        return -1;
    }
    return realOpen(path, flags, mode);
}
