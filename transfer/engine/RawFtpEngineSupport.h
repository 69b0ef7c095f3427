#pragma once
// What the control and the data side of the raw FTP engine share: how long a read waits before
// messages are served again, and how such a read tells that its time ran out.
#include "platform/socket/BlockingSocket.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstring>

namespace qhs::transfer::ftpengine {

// A read of either connection waits this long at most before messages (and a cancel) are served again.
inline constexpr int kReadSliceMs = 200;

// A read that ended because its time ran out (the socket words it so).
inline bool isTimeout(const qhs::socket::BlockingSocket &socket)
{
    return socket.lastError() == QStringLiteral("recv: ") + QString::fromLocal8Bit(std::strerror(ETIMEDOUT));
}

inline void processMessages()
{
    QCoreApplication::processEvents();
}

} // namespace qhs::transfer::ftpengine
