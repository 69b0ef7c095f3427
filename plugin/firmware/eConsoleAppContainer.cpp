/*
 * Runs a shell command as a child process, captures its standard output and error through two
 * pipes, and drives it from a loop that polls every registered container. The constructor
 * registers the container with the one eMainloop and spawns /bin/sh -c, with standard input from
 * /dev/null, in the root folder when one is set. eWidget::exec calls processOneEvent until close
 * is called. Each round reads from the pipes and emits dataAvail per chunk. Once both pipes are
 * closed, finish reaps the child, removes the container from the set and emits appClosed.
 */
#include "plugin/firmware/eConsoleAppContainer.h"

#include "plugin/firmware/HostFirmware.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn so the shell gets this process's environment.
extern char **environ;

// The host stand-in for the firmware's main loop: it serves the running console containers.
class eMainloop
{
public:
    // A function-local static, so every container and every exec share one loop.
    static eMainloop &instance()
    {
        static eMainloop loop;
        return loop;
    }
    // Filled by the constructor and emptied by finish, by poll's failed-start path or by the
    // destructor; only members are polled.
    std::set<eConsoleAppContainer *> containers;

    void processOneEvent()
    {
        if (containers.empty()) {
            // Nothing can end the loop any more; give other sources (none on the host) a moment.
            ::poll(nullptr, 0, 10);
            return;
        }
        // Copy: a handler may destroy a container.
        const std::vector<eConsoleAppContainer *> current(containers.begin(), containers.end());
        // One container may block up to 100 ms; with several, each waits at most 10 ms, so three
        // silent children delay a round by about 30 ms.
        const int timeout = current.size() == 1 ? 100 : 10;
        for (eConsoleAppContainer *c : current) {
            // Checked again because a handler run for an earlier container may have destroyed or
            // finished this one.
            if (containers.count(c))
                c->poll(timeout);
        }
    }
};

eConsoleAppContainer::eConsoleAppContainer(const eString &command)
{
    // Registered before any failure path, so a failed start still reaches poll and reports
    // appClosed.
    eMainloop::instance().containers.insert(this);
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        // A failed start is reported on the next poll as appClosed(-1), since exitCode is still
        // -1.
        closedPending = true;
        return;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        closedPending = true;
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The command reads end of file at once if it asks for input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string workDir = hostfirmware::root();
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    const char *argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The write ends are closed in the parent, so a read returns 0 once the child side has closed
    // them.
    outFd = out[0];
    errFd = err[0];
    if (rc != 0) {
        pid = -1;
        ::close(outFd);
        ::close(errFd);
        outFd = errFd = -1;
        closedPending = true;
    }
}

eConsoleAppContainer::~eConsoleAppContainer()
{
    // Removed first so the loop never polls a destroyed object.
    eMainloop::instance().containers.erase(this);
    if (outFd >= 0)
        ::close(outFd);
    if (errFd >= 0)
        ::close(errFd);
    // A child still running is killed and reaped; after finish pid is -1 and this is skipped.
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

void eConsoleAppContainer::poll(int timeoutMs)
{
    // Removed from the set before emitting, so the loop does not report it twice.
    if (closedPending) {
        closedPending = false;
        eMainloop::instance().containers.erase(this);
        appClosed(exitCode);
        return;
    }
    pollfd fds[2];
    int count = 0;
    for (int fd : {outFd, errFd}) {
        if (fd >= 0)
            fds[count++] = pollfd{fd, POLLIN, 0};
    }
    if (count == 0) {
        finish();
        return;
    }
    if (::poll(fds, count, timeoutMs) <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        // POLLHUP and POLLERR also lead to a read, whose 0 or error result closes that pipe.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            // Chunks of at most 4096 bytes are emitted as read, so one line of output can arrive
            // in two pieces.
            dataAvail(eString(buffer, static_cast<std::size_t>(n)));
            return; // the handler may have ended the run
        }
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            // Refers to the member that matches the polled descriptor, so setting it to -1 drops
            // it from later polls.
            int &fd = fds[i].fd == outFd ? outFd : errFd;
            ::close(fd);
            fd = -1;
        }
    }
    if (outFd < 0 && errFd < 0)
        finish();
}

void eConsoleAppContainer::finish()
{
    int status = 0;
    // Blocks until the child ends; the exit code is its exit status, or -1 when it ended by a
    // signal.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid = -1;
    eMainloop::instance().containers.erase(this);
    appClosed(exitCode);
}

// Only close or accept on this widget, called from a handler, ends the loop.
int eWidget::exec()
{
    inLoop = true;
    while (inLoop)
        eMainloop::instance().processOneEvent();
    return result;
}

void eWidget::close(int code)
{
    result = code;
    inLoop = false;
}
