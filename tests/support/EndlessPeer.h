#pragma once
// A loopback HTTP peer that answers every request with a status line and a body without end, until
// the client closes the connection. It stops with the object.
#include "tests/support/LoopbackListen.h"

#include <atomic>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace testsupport {

class EndlessPeer
{
public:
    EndlessPeer()
    {
        m_listen = ListenOnLoopback(8, port);
        if (m_listen >= 0)
            m_thread = std::thread([this] { serve(); });
    }
    ~EndlessPeer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    EndlessPeer(const EndlessPeer &) = delete;
    EndlessPeer &operator=(const EndlessPeer &) = delete;

    quint16 port = 0;
    std::atomic<qint64> sent{0}; // body bytes the clients took

private:
    void serve()
    {
        while (!m_stop) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            // The request is read up to its empty line, then the body flows.
            char buffer[4096];
            std::string request;
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            const char head[] = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n";
            bool open = ::send(fd, head, sizeof head - 1, MSG_NOSIGNAL) > 0;
            const std::vector<char> block(65536, 'x');
            while (open && !m_stop) {
                const ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
                open = n > 0;
                if (open)
                    sent += n;
            }
            ::close(fd);
        }
    }

    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace testsupport
