#pragma once
// The client's handle on a component server object: the stand-in for a COM object reference.
//
// Client use:
//   auto object = ComponentObject::createOutOfProcess("cFernlow");   // starts build/bin/fernlow
//   connect(object.get(), &ComponentObject::event, ...);             // events, in raise order
//   connect(object.get(), &ComponentObject::failed, ...);            // server died / sent garbage
//   object->call("Initialisieren", {ip, login, password, port, toVariant(comboAdapter), ...});
//   object->call("GetTVList", {0, true, -1});                         // returns at once
//   object.reset();                                                  // release: the server ends
//
// Calls return at once and never throw: a method the server rejects comes back as callFailed, a
// lost connection (server ended, killed, garbage on the channel, a frame stuck for a second, or
// for noProgressLimitMs while its server runs) as failed, emitted once; after that calls are ignored. Events,
// callFailed and failed arrive on the client's event loop in the order the server produced them. Automation
// objects among the arguments (toVariant of an AutomationPtr) are kept alive until release and called back on
// the client's event loop.
//
// createInProcess runs a ServerObject in this process behind the same interface (tests): calls go
// straight to the object, its events come back as event(), rejected calls as callFailed.
#include "platform/component/ServerObject.h"

#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>

namespace qhs::component {

// What createOutOfProcess hands every server object it creates (ServerObject::callerSettings): the
// settings of this program that the server's answers follow (its language). Nothing unless set.
void setCallerSettings(std::function<QVariantList()> settings);

class ComponentObject : public QObject
{
    Q_OBJECT
public:
    ~ComponentObject() override;

    // Starts the program that serves classId (ClassRegistry) from programFolder(), or takes its
    // waiting spare (SpareProcesses.h), and creates the object there. Never returns null; a program
    // that cannot start is reported by failed().
    // Once the program is ending (programEnding, ServerProcesses.h) neither creation starts a server:
    // the object is not alive, ignores its calls and reports failed() with Failure::NotStarted and
    // refusedAsEnding(); so too when a server of the object would start later.
    static std::unique_ptr<ComponentObject> createOutOfProcess(const QString &classId);
    // Hosts the server object in this process.
    static std::unique_ptr<ComponentObject> createInProcess(std::unique_ptr<ServerObject> server);

    // Calls a method of the server object; returns at once.
    virtual void call(const QString &method, const QVariantList &args = {}) = 0;
    // Releases the server object: out of process the server program ends (unless its class lives on
    // its own, see outlivesRelease); no event follows.
    // The destructor releases too.
    virtual void release() = 0;
    // False once released or failed.
    virtual bool isAlive() const = 0;
    // The server process id, or 0 (in-process, or not running).
    virtual qint64 serverProcessId() const { return 0; }
    // The program file that serves the object; empty in process.
    virtual QString serverProgram() const { return {}; }
    // Tells that another object of this class follows soon: out of process, its program's spare
    // starts now, so that the next object's server is running when it is created.
    virtual void expectAnother() {}

    // What failed() reported, so that a client can tell the user in the user's own language (the
    // message of failed() is for the developer).
    enum class Failure {
        None,
        NotStarted, // the program could not be started
        Crashed,    // the program ended by a signal
        Ended,      // the program ended by itself before it was released
        Lost,       // the connection broke or carried no message
        TooLarge,   // the program sent a message larger than MaxFramePayload
    };
    Failure failure() const { return m_failure; }
    // Whether the server was not started because the program is ending (failure() is NotStarted):
    // nothing is wrong with its program.
    bool refusedAsEnding() const { return m_refusedAsEnding; }

signals:
    void event(const QString &name, const QVariantList &args);
    void callFailed(const QString &method, const QString &message);
    void failed(const QString &message);

protected:
    ComponentObject() = default;
    // True, with the failure reported, when the program is ending: the caller then starts nothing.
    bool refusedWhileEnding(const QString &what);
    // Reports that the server of `what` was not started because the program is ending.
    void reportRefusedAsEnding(const QString &what);
    Failure m_failure = Failure::None;
    bool m_refusedAsEnding = false;
};

using ComponentPtr = std::unique_ptr<ComponentObject>;

} // namespace qhs::component
