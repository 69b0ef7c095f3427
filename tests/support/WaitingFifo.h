#pragma once
// A FIFO in the place of a file, for readers that must report it instead of waiting for a writer.
// As long as the object lives, a thread opens the FIFO for writing whenever someone waits on it,
// writes `bytes` and closes it, so a reader that does wait reads them instead of hanging the test.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

class WaitingFifo
{
public:
    explicit WaitingFifo(const QString &path, const QByteArray &bytes = {})
        : m_path(QFile::encodeName(path)), m_bytes(bytes)
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        m_thread = std::thread([this] {
            // A reader that only looked closes before the bytes go: no signal for that.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            while (!m_stop) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    if (!m_bytes.isEmpty())
                        (void)!::write(fd, m_bytes.constData(), size_t(m_bytes.size()));
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~WaitingFifo()
    {
        m_stop = true;
        m_thread.join();
    }
    WaitingFifo(const WaitingFifo &) = delete;
    WaitingFifo &operator=(const WaitingFifo &) = delete;

    bool made() const { return m_made; }

private:
    QByteArray m_path;
    QByteArray m_bytes;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace testsupport
