// Preloaded by a test: the file system acts as one without unnamed files (an unnamed file fails with
// EOPNOTSUPP, as on vfat). QHS_FS_SHIM chooses more: "no-links" makes every hard link fail with
// EPERM (vfat), "no-links-no-rename" makes an exclusive rename or an exchange fail with EINVAL as
// well (a file system that does not offer them), "no-exclusive-rename" takes only those away,
// "kill-at-copy-removal" kills the process where it removes the
// named new copy (".qhs-...") of a stored file, "kill-at-rename" where it renames that copy into
// the file's place, and "no-locks" makes every file lock fail with ENOLCK (a file system that locks
// nothing).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static int noLinks = 0;
static int noRename = 0;
static int killAtRemoval = 0;
static int killAtRename = 0;
static int noLocks = 0;

__attribute__((constructor)) static void chooseFailures(void)
{
    const char *mode = getenv("QHS_FS_SHIM");
    if (!mode)
        return;
    noLinks = strncmp(mode, "no-links", 8) == 0;
    noRename = strcmp(mode, "no-links-no-rename") == 0 || strcmp(mode, "no-exclusive-rename") == 0;
    killAtRemoval = strcmp(mode, "kill-at-copy-removal") == 0;
    killAtRename = strcmp(mode, "kill-at-rename") == 0;
    noLocks = strcmp(mode, "no-locks") == 0;
}

static int openWith(const char *name, int folder, const char *path, int flags, mode_t mode)
{
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    int (*real)(int, const char *, int, ...) = (int (*)(int, const char *, int, ...))dlsym(RTLD_NEXT, name);
    return real(folder, path, flags, mode);
}

int openat(int folder, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return openWith("openat", folder, path, flags, mode);
}

int openat64(int folder, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return openWith("openat64", folder, path, flags, mode);
}

int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    if (noLinks) {
        errno = EPERM;
        return -1;
    }
    int (*real)(int, const char *, int, const char *, int) =
        (int (*)(int, const char *, int, const char *, int))dlsym(RTLD_NEXT, "linkat");
    return real(fromFolder, from, toFolder, to, flags);
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    if (noRename && (flags & (RENAME_NOREPLACE | RENAME_EXCHANGE))) {
        errno = EINVAL;
        return -1;
    }
    int (*real)(int, const char *, int, const char *, unsigned int) =
        (int (*)(int, const char *, int, const char *, unsigned int))dlsym(RTLD_NEXT, "renameat2");
    return real(fromFolder, from, toFolder, to, flags);
}

int flock(int fd, int operation)
{
    if (noLocks) {
        errno = ENOLCK;
        return -1;
    }
    int (*real)(int, int) = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    return real(fd, operation);
}

int unlinkat(int folder, const char *path, int flags)
{
    if (killAtRemoval && strncmp(path, ".qhs-", 5) == 0)
        raise(SIGKILL);
    int (*real)(int, const char *, int) = (int (*)(int, const char *, int))dlsym(RTLD_NEXT, "unlinkat");
    return real(folder, path, flags);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    if (killAtRename && strncmp(from, ".qhs-", 5) == 0)
        raise(SIGKILL);
    int (*real)(int, const char *, int, const char *) =
        (int (*)(int, const char *, int, const char *))dlsym(RTLD_NEXT, "renameat");
    return real(fromFolder, from, toFolder, to);
}
