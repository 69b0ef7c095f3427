// Preloaded by a test: every flush (fsync, fdatasync) first waits QHS_SLOW_FLUSH_MS, as on a slow
// disk, and as it starts appends one byte to the file QHS_SLOW_FLUSH_LOG, so that the test sees
// when the program's flushes begin.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void slowDown(void)
{
    const char *ms = getenv("QHS_SLOW_FLUSH_MS");
    const char *log = getenv("QHS_SLOW_FLUSH_LOG");
    if (!ms)
        return;
    if (log) {
        const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)!write(fd, "f", 1);
            close(fd);
        }
    }
    const long delay = atol(ms);
    struct timespec left = {delay / 1000, (delay % 1000) * 1000000L};
    // A signal handled meanwhile cuts no flush short.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    slowDown();
    return real(fd);
}

int fdatasync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    slowDown();
    return real(fd);
}
