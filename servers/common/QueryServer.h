#pragma once
// The public class of a query server: start methods by name, events passed on from its worker.
//
// A server class derives from QueryServer, registers each method with addMethod in its
// constructor, creates its worker with setWorker (in Fernlow: in Initialisieren) and drops it with
// dropWorker (Destroy). Each worker event is raised to the client unchanged, in order; a server
// that must adjust an event overrides workerEvent. A start method called when there is no worker
// fails with an error returned to the client (callFailed). Releasing the object ends the server
// process (the component host does that), also in the middle of a job.
#include "platform/component/ServerObject.h"
#include "servers/common/QueryWorker.h"

#include <QHash>
#include <functional>
#include <memory>

namespace qhs::servers {

class QueryServer : public component::ServerObject
{
    Q_OBJECT
public:
    using Method = std::function<void(const QVariantList &args)>;

    explicit QueryServer(const QString &className, QObject *parent = nullptr);
    ~QueryServer() override;

    QVariant call(const QString &method, const QVariantList &args) override;
    // The texts of its jobs speak the language of the window that created it.
    void callerSettings(const QVariantList &settings) override;
    QString className() const { return m_className; }
    bool hasWorker() const { return m_worker != nullptr; }

protected:
    void addMethod(const QString &name, Method method);
    void setWorker(std::unique_ptr<QueryWorker> worker);
    void dropWorker();
    // The worker, or a ComponentError when there is none (not initialised, or destroyed).
    QueryWorker &workerBase() const;
    template <class Worker>
    Worker &worker() const
    {
        return static_cast<Worker &>(workerBase());
    }
    // Passes a worker event on; the default raises it unchanged.
    virtual void workerEvent(const QString &event, const QVariantList &args) { raise(event, args); }

private:
    QString m_className;
    QHash<QString, Method> m_methods;
    std::unique_ptr<QueryWorker> m_worker;
};

// Reading the arguments of a call: a missing optional argument takes the default; a text or number
// that cannot be read is a ComponentError.
QString argText(const QVariantList &args, int index, const QString &fallback = {});
bool argBool(const QVariantList &args, int index, bool fallback = false);
qint16 argInt16(const QVariantList &args, int index, qint16 fallback = 0);
qint32 argInt32(const QVariantList &args, int index, qint32 fallback = 0);

} // namespace qhs::servers
