#pragma once
// A TCP proxy on 127.0.0.1 that holds every piece of data a fixed time in each direction, as a LAN
// box a few milliseconds away does, and counts the command lines the client sends (CR LF ended).
// One connection at a time; it ends with the object.
#include "tests/support/LoopbackListen.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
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
        for (std::thread &t : m_pumps)
            t.join();
        for (const int fd : m_sockets)
            ::close(fd);
        ::close(m_listen);
    }

    quint16 port() const { return m_port; }
    // Command lines the clients sent so far.
    long commands() const { return m_commands; }
    void resetCommands() { m_commands = 0; }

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

    void acceptLoop()
    {
        while (!m_stop) {
            pollfd entry{m_listen, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in target = testsupport::LoopbackAddress(m_target);
            if (::connect(server, reinterpret_cast<sockaddr *>(&target), sizeof target) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            const int on = 1;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            m_sockets.push_back(client);
            m_sockets.push_back(server);
            m_pumps.emplace_back([this, client, server] { pump(client, server, true); });
            m_pumps.emplace_back([this, server, client] { pump(server, client, false); });
        }
    }

    // Reads `from` and writes to `to` each piece `m_delay` after it came.
    void pump(int from, int to, bool countCommands)
    {
        auto direction = std::make_shared<Direction>();
        std::thread writer([this, direction, to] {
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
        std::vector<char> buffer(65536);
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
            std::string bytes(buffer.data(), size_t(count));
            if (countCommands) {
                for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
                    ++m_commands;
            }
            std::lock_guard lock(direction->mutex);
            direction->pieces.push_back({std::chrono::steady_clock::now() + m_delay, std::move(bytes)});
            direction->wake.notify_one();
        }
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
    std::atomic<long> m_commands{0};
    std::thread m_acceptor;
    std::vector<std::thread> m_pumps;
    std::vector<int> m_sockets;
};

} // namespace bench
