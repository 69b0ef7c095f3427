#pragma once
// Automation objects: client objects that a component server may call back by member name.
//
// A client hands such an object to a server as a call argument (toVariant). In-process the server
// receives the same object; out of process it receives a proxy whose invoke() travels back to the
// client over the pipe, runs there on the client's event loop and waits for the reply (the value of a
// property read, or the error). Every call waits for its reply, so a server sees failures at once.
#include <QMetaType>
#include <QVariant>
#include <memory>

namespace qhs::component {

class AutomationObject
{
public:
    virtual ~AutomationObject() = default;
    // A method call or a property read by name. Throws ComponentError for an unknown member or bad
    // arguments; a proxy also throws when the client cannot be reached.
    virtual QVariant invoke(const QString &member, const QVariantList &args = {}) = 0;
};

using AutomationPtr = std::shared_ptr<AutomationObject>;

struct AutomationRef
{
    AutomationPtr object;
};

// Wraps an automation object so it can travel as a call argument.
QVariant toVariant(AutomationPtr object);
// The automation object inside an argument, or null when the argument holds none.
AutomationPtr automationFrom(const QVariant &value);

} // namespace qhs::component

Q_DECLARE_METATYPE(qhs::component::AutomationRef)
