#pragma once
// The object a component server program hosts (one per process).
//
// A server class derives from ServerObject, answers the client's method calls in call() and raises
// its events with raise(). A start method stores its arguments, starts a timer and returns at once;
// the timer does the work and raises the events. The same object runs in-process
// (ComponentObject::createInProcess) or in its own program (runComponentServer).
#include "platform/component/ComponentError.h"

#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>

namespace qhs::component {

class ServerObject : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ServerObject() override;

    // Runs the method of the client. Arguments are variants; automation objects handed over arrive
    // as AutomationRef (see automationFrom). Throws ComponentError for an unknown method or
    // unusable arguments; out of process the client then gets callFailed. The result is unused.
    virtual QVariant call(const QString &method, const QVariantList &args) = 0;

    // The client released the object or is gone; the process ends right after. Removes what must
    // not outlive the object. May run inside one of its own calls that yields to the event loop.
    virtual void clientGone() {}

    // What the client's program hands every object it creates out of process, before any call
    // (setCallerSettings, ComponentObject.h): in process the object shares them already.
    virtual void callerSettings(const QVariantList &) {}

signals:
    // Every event of the object, in the order raised; the layer passes it to the client.
    void raised(const QString &event, const QVariantList &args);

protected:
    void raise(const QString &event, const QVariantList &args = {}) { emit raised(event, args); }
};

using ServerFactory = std::function<std::unique_ptr<ServerObject>()>;

} // namespace qhs::component
