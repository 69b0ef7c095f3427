/*
 * Hosts a ServerObject directly. Calls run synchronously on it, its raised signal is forwarded as
 * event(), and exceptions become callFailed. A null server pointer means the object was released
 * or refused.
 */
#include "platform/component/InProcessObject.h"

namespace qhs::component {

InProcessObject::InProcessObject(std::unique_ptr<ServerObject> server) : m_server(std::move(server))
{
    // When refused while ending, the server is dropped, so isAlive is false and later calls are
    // ignored.
    if (refusedWhileEnding(QString::fromLatin1(m_server->metaObject()->className()))) {
        m_server.reset();
        return;
    }
    connect(m_server.get(), &ServerObject::raised, this, &ComponentObject::event);
}

InProcessObject::~InProcessObject()
{
    release();
}

void InProcessObject::call(const QString &method, const QVariantList &args)
{
    if (!m_server)
        return;
    try {
        m_server->call(method, args);
    } catch (const std::exception &error) {
        emit callFailed(method, QString::fromStdString(error.what()));
    }
}

void InProcessObject::release()
{
    if (!m_server)
        return;
    // Disconnecting first keeps any later raised signal from reaching event() after release.
    m_server->disconnect(this);
    // A job may be running further up the stack (the object released from its own event).
    m_server.release()->deleteLater();
}

std::unique_ptr<ComponentObject> ComponentObject::createInProcess(std::unique_ptr<ServerObject> server)
{
    return std::make_unique<InProcessObject>(std::move(server));
}

} // namespace qhs::component
