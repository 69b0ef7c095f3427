#pragma once
// A TCP proxy on 127.0.0.1 that holds every piece of data a fixed time in each direction, as a LAN
// box a few milliseconds away does, and counts the command lines the client sends (CR LF ended).
// An FTP client's active-mode data connections (PORT, EPRT) go through it as well: each such command
// is rewritten to name a port of the proxy, which passes the server's connection on to the client's
// port with the same delay. (Passive mode is not rewritten: its data connections go direct.) With
// holdConnects, a new connection reaches its far end only after a round trip and a half, as TCP's
// handshake takes. It ends with the object.
#include "tests/support/LoopbackListen.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

class LatencyProxy
{
public:
    // Listens on `listenPort`, or on a port the system chooses when it is 0 (one above 32767, which
    // the programs' 16-bit port fields cannot hold).
    LatencyProxy(quint16 targetPort, std::chrono::milliseconds delay, quint16 listenPort = 0)
        : m_target(targetPort), m_delay(delay)
    {
        m_listen = listenPort ? ListenOn(listenPort) : testsupport::ListenOnLoopback(4, m_port);
        if (m_listen < 0)
            throw std::runtime_error("latency proxy cannot listen");
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~LatencyProxy()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        m_acceptor.join();
        // A task that is ending may still start another (a data port): joined until none is left.
        for (;;) {
            std::list<Task> tasks;
            {
                std::lock_guard lock(m_tasksMutex);
                tasks.swap(m_tasks);
            }
            if (tasks.empty())
                break;
            for (Task &task : tasks)
                task.thread.join();
        }
        ::close(m_listen);
    }

    quint16 port() const { return m_port; }
    // Command lines the clients sent so far.
    long commands() const { return m_commands; }
    void resetCommands() { m_commands = 0; }
    // Whether a new connection waits out the handshake's round trip and a half (off by default).
    void holdConnects(bool hold) { m_holdConnects = hold; }

private:
    int ListenOn(quint16 port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = testsupport::LoopbackAddress(port);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        m_port = port;
        return fd;
    }

    struct Piece
    {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };
    struct Direction
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Piece> pieces;
        bool closed = false;
    };
    struct Task
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Runs `work` on a thread of its own; threads that have ended are joined on the way.
    void spawn(std::function<void()> work)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(m_tasksMutex);
        for (auto it = m_tasks.begin(); it != m_tasks.end();) {
            if (*it->done) {
                it->thread.join();
                it = m_tasks.erase(it);
            } else {
                ++it;
            }
        }
        m_tasks.push_back({std::thread([work = std::move(work), done] {
                               work();
                               *done = true;
                           }),
                           done});
    }

    // The next connection on `listener`, or -1 once the proxy stops or `limit` passed.
    int acceptOne(int listener, std::chrono::steady_clock::time_point limit)
    {
        while (!m_stop && std::chrono::steady_clock::now() < limit) {
            pollfd entry{listener, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            const int client = ::accept(listener, nullptr, nullptr);
            if (client >= 0)
                return client;
        }
        return -1;
    }

    void acceptLoop()
    {
        for (;;) {
            const int client = acceptOne(m_listen, std::chrono::steady_clock::time_point::max());
            if (client < 0)
                return;
            spawn([this, client] { relay(client, m_target, true); });
        }
    }

    // Connects `accepted` to `port` on 127.0.0.1 and pumps both ways until both ends closed.
    void relay(int accepted, quint16 port, bool control)
    {
        if (m_holdConnects)
            std::this_thread::sleep_for(3 * m_delay);
        const int onward = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in target = testsupport::LoopbackAddress(port);
        if (onward < 0 || ::connect(onward, reinterpret_cast<sockaddr *>(&target), sizeof target) != 0) {
            ::close(accepted);
            if (onward >= 0)
                ::close(onward);
            return;
        }
        const int on = 1;
        setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        setsockopt(onward, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::thread back([this, onward, accepted] { pump(onward, accepted, false); });
        pump(accepted, onward, control);
        back.join();
        ::close(accepted);
        ::close(onward);
    }

    // A data port of the proxy for an active-mode data connection to the client's `port`; 0 when
    // none could be opened. Its one connection is taken within a minute.
    quint16 openDataPort(quint16 clientPort)
    {
        quint16 port = 0;
        const int listener = testsupport::ListenOnLoopback(1, port);
        if (listener < 0)
            return 0;
        spawn([this, listener, clientPort] {
            const int server =
                acceptOne(listener, std::chrono::steady_clock::now() + std::chrono::minutes(1));
            ::close(listener);
            if (server >= 0)
                relay(server, clientPort, false);
        });
        return port;
    }

    // A client's command line as the server gets it: PORT and EPRT name a data port of the proxy.
    std::string rewrite(const std::string &line)
    {
        const std::string verb = line.substr(0, 5);
        unsigned h[4], p[2], port = 0;
        char address[64];
        if ((verb == "PORT " || verb == "port ") && std::sscanf(line.c_str() + 5, "%u,%u,%u,%u,%u,%u", &h[0],
                                                                &h[1], &h[2], &h[3], &p[0], &p[1]) == 6) {
            const quint16 proxied = openDataPort(quint16(p[0] * 256 + p[1]));
            return "PORT 127,0,0,1," + std::to_string(proxied / 256) + ',' + std::to_string(proxied % 256) +
                   "\r\n";
        }
        if ((verb == "EPRT " || verb == "eprt ") &&
            std::sscanf(line.c_str() + 5, "|1|%63[^|]|%u|", address, &port) == 2) {
            const quint16 proxied = openDataPort(quint16(port));
            return "EPRT |1|127.0.0.1|" + std::to_string(proxied) + "|\r\n";
        }
        return line;
    }

    // Reads `from` and writes to `to` each piece `m_delay` after it came; a control connection's
    // client lines are counted and their data ports rewritten, each whole line in one piece.
    void pump(int from, int to, bool control)
    {
        auto direction = std::make_shared<Direction>();
        std::thread writer([direction, to] {
            for (;;) {
                std::unique_lock lock(direction->mutex);
                direction->wake.wait(lock, [&] { return !direction->pieces.empty() || direction->closed; });
                if (direction->pieces.empty())
                    break;
                Piece piece = std::move(direction->pieces.front());
                direction->pieces.pop_front();
                lock.unlock();
                std::this_thread::sleep_until(piece.due);
                ::send(to, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL);
            }
            ::shutdown(to, SHUT_WR);
        });
        const auto queue = [&](std::string bytes) {
            if (bytes.empty())
                return;
            std::lock_guard lock(direction->mutex);
            direction->pieces.push_back({std::chrono::steady_clock::now() + m_delay, std::move(bytes)});
            direction->wake.notify_one();
        };
        std::vector<char> buffer(65536);
        std::string partial;
        for (;;) {
            pollfd entry{from, POLLIN, 0};
            const int ready = ::poll(&entry, 1, 50);
            if (m_stop)
                break;
            if (ready <= 0)
                continue;
            const ssize_t count = ::recv(from, buffer.data(), buffer.size(), 0);
            if (count <= 0)
                break;
            if (!control) {
                queue(std::string(buffer.data(), size_t(count)));
                continue;
            }
            partial.append(buffer.data(), size_t(count));
            std::string lines;
            for (size_t end = partial.find('\n'); end != std::string::npos; end = partial.find('\n')) {
                const std::string line = partial.substr(0, end + 1);
                partial.erase(0, end + 1);
                if (line.size() >= 2 && line[line.size() - 2] == '\r')
                    ++m_commands;
                lines += rewrite(line);
            }
            queue(std::move(lines));
        }
        queue(std::move(partial));
        {
            std::lock_guard lock(direction->mutex);
            direction->closed = true;
            direction->wake.notify_one();
        }
        writer.join();
    }

    quint16 m_target;
    std::chrono::milliseconds m_delay;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_holdConnects{false};
    std::atomic<long> m_commands{0};
    std::thread m_acceptor;
    std::mutex m_tasksMutex;
    std::list<Task> m_tasks;
};

} // namespace bench
