#pragma once
// A server object hosted in the client's process behind the ComponentObject interface.
#include "platform/component/ComponentObject.h"

namespace qhs::component {

class InProcessObject : public ComponentObject
{
    Q_OBJECT
public:
    explicit InProcessObject(std::unique_ptr<ServerObject> server);
    ~InProcessObject() override;

    void call(const QString &method, const QVariantList &args = {}) override;
    void release() override;
    bool isAlive() const override { return m_server != nullptr; }
    // The hosted object, for tests that look inside it.
    ServerObject *server() const { return m_server.get(); }

private:
    std::unique_ptr<ServerObject> m_server;
};

} // namespace qhs::component
