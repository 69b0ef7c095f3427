/*
 * Implements the shared refusal path: once the program is ending, a client object records
 * NotStarted and reports failed() instead of starting a server.
 */
#include "platform/component/ComponentObject.h"

#include "platform/component/ServerProcesses.h"

namespace qhs::component {

ComponentObject::~ComponentObject() = default;

bool ComponentObject::refusedWhileEnding(const QString &what)
{
    if (!programEnding())
        return false;
    reportRefusedAsEnding(what);
    return true;
}

void ComponentObject::reportRefusedAsEnding(const QString &what)
{
    // Both flags are set before the queued emit, so a handler sees them when failed() arrives.
    m_failure = Failure::NotStarted;
    m_refusedAsEnding = true;
    const QString message =
        QStringLiteral("The server of %1 was not started: the program is ending").arg(what);
    // Queued, as every failure: handlers are connected after creation.
    QMetaObject::invokeMethod(
        this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
}

} // namespace qhs::component
