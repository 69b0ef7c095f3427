#include "servers/common/QueryServerClient.h"

namespace qhs::servers {

QueryServerClient::QueryServerClient(component::ComponentPtr object, QObject *parent)
    : QObject(parent), m_object(std::move(object))
{
    connect(m_object.get(), &component::ComponentObject::event, this, &QueryServerClient::handleEvent);
    connect(m_object.get(), &component::ComponentObject::failed, this, &QueryServerClient::serverFailed);
    connect(m_object.get(), &component::ComponentObject::callFailed, this, &QueryServerClient::callFailed);
}

QueryServerClient::~QueryServerClient()
{
    release();
}

void QueryServerClient::release()
{
    if (!m_object)
        return;
    m_object->disconnect(this);
    m_object->release();
    // An event handler may release the object it is being called from.
    m_object.release()->deleteLater();
}

void QueryServerClient::call(const QString &method, const QVariantList &args)
{
    if (m_object)
        m_object->call(method, args);
}

} // namespace qhs::servers
