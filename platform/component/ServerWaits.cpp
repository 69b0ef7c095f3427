/*
 * Keeps one record, keyed by handle, of the servers being waited on. waiting adds or replaces an
 * entry, ended and gaveUp drop it, and changed tells readers to ask longest again.
 */
#include "platform/component/ServerWaits.h"

namespace qhs::component {

ServerWaits &ServerWaits::instance()
{
    // Never destroyed: handles released during the program's end still report to it.
    static ServerWaits *waits = new ServerWaits;
    return *waits;
}

ServerWaits::Wait ServerWaits::longest() const
{
    Wait found;
    // An empty found takes the first wait; on equal silence the earlier one in the hash's
    // unspecified order stays.
    for (const Wait &wait : m_waits)
        if (found.program.isEmpty() || wait.silentMs > found.silentMs)
            found = wait;
    return found;
}

void ServerWaits::waiting(const void *server, const Wait &wait)
{
    m_waits.insert(server, wait);
    emit changed();
}

void ServerWaits::ended(const void *server)
{
    // Only a real removal emits, so a repeated ended is silent.
    if (m_waits.remove(server) > 0)
        emit changed();
}

void ServerWaits::gaveUp(const void *server, const Wait &wait)
{
    emit gaveUpOn(wait.program, wait.limitMs);
    ended(server);
}

} // namespace qhs::component
