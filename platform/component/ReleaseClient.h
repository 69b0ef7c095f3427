#pragma once

#include <QObject>

#include <memory>

namespace qhs::component {

// Ends a server object that a view holds: stops its events reaching the listener, releases the
// server and deletes the client once control is back in the event loop, since the caller may be
// running inside one of the client's own signals.
template <typename Client>
void ReleaseClient(std::unique_ptr<Client> &holder, const QObject *listener)
{
    if (!holder)
        return;
    Client *server = holder.release();
    server->disconnect(listener);
    server->release();
    server->deleteLater();
}

} // namespace qhs::component
