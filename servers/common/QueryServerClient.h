#pragma once
// Base of the client-side classes the main window holds for a query server (cFernlow, ...).
//
// The typed subclass offers the server's methods as C++ functions (each one call()s the method by
// name) and its events as Qt signals (handleEvent turns each event into its signal). The object is
// hosted out of process (the real server program) or in process (tests); both behave the same.
// serverFailed reports a lost server (ended, killed, garbage) in the user's words, callFailed a
// method the server rejected. Destroying the client or release() ends the server.
#include "platform/component/ComponentObject.h"

#include <QObject>

namespace qhs::servers {

class QueryServerClient : public QObject
{
    Q_OBJECT
public:
    ~QueryServerClient() override;

    void release();
    bool isAlive() const { return m_object && m_object->isAlive(); }
    component::ComponentObject *object() const { return m_object.get(); }
    // What the user reads about a lost server: which one and what happened, from the language
    // files (the component layer's own message when it gives no reason).
    static QString FailureText(const component::ComponentObject &object, const QString &message);
    // What the user reads about a call the server program (e.g. "wendmoor") refused: which server,
    // from the language files, with the server's own detail after it.
    static QString RefusedCallText(const QString &program, const QString &detail);
    // What the status bar says while the program waits for a server at work that sends nothing more
    // of its answer (whole seconds), and once it gave the server up.
    static QString WaitingText(const QString &program, int silentMs, int limitMs);
    static QString GivenUpText(const QString &program, int limitMs);

signals:
    void serverFailed(const QString &message);
    void callFailed(const QString &method, const QString &message);

protected:
    QueryServerClient(component::ComponentPtr object, QObject *parent);
    void call(const QString &method, const QVariantList &args = {});
    virtual void handleEvent(const QString &name, const QVariantList &args) = 0;

private:
    component::ComponentPtr m_object;
};

} // namespace qhs::servers
