#pragma once
// A loopback listener whose accept queue is full: one more connect to its port waits for ever, as
// to a host that does not answer. It stops with the object.
#include "tests/support/LoopbackListen.h"
#include "tests/support/WaitFor.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

class FullListener
{
public:
    FullListener()
    {
        m_fds[0] = ListenOnLoopback(0, port);
        if (m_fds[0] < 0)
            return;
        sockaddr_in address = LoopbackAddress(port);
        for (int i = 1; i < 3; ++i) {
            m_fds[i] = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)::connect(m_fds[i], reinterpret_cast<sockaddr *>(&address), sizeof address);
        }
        testsupport::settle(200);
    }
    ~FullListener()
    {
        for (int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    FullListener(const FullListener &) = delete;
    FullListener &operator=(const FullListener &) = delete;
    quint16 port = 0;

private:
    int m_fds[3] = {-1, -1, -1};
};

} // namespace testsupport
