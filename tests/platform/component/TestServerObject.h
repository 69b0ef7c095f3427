#pragma once
// The test class of the component layer: echoes, bursts of events, a large event, timed jobs, calls
// back into a client object, and a crash on request.
#include "platform/component/Automation.h"
#include "platform/component/ServerObject.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cstdlib>

namespace qhs::component::testserver {

class QhsTestServer : public ServerObject
{
public:
    // A server that takes a while to end once released.
    void clientGone() override { QThread::msleep(m_endDelayMs); }

    QVariant call(const QString &method, const QVariantList &args) override
    {
        if (method == "Echo") {
            raise("Echoed", args);
        } else if (method == "Seq") {
            raise("Seq", args);
        } else if (method == "Large") {
            raise("Large", {QString(args.value(0).toInt(), QChar('x'))});
        } else if (method == "Burst") {
            for (int i = 0; i < args.value(0).toInt(); ++i)
                raise("Tick", {i});
        } else if (method == "StartJob") {
            QTimer::singleShot(args.value(0).toInt(), this, [this] { raise("JobDone"); });
        } else if (method == "CallClient") {
            const AutomationPtr client = automationFrom(args.value(0));
            if (!client)
                throw ComponentError("no client object");
            try {
                const QVariant value = client->invoke(args.value(1).toString(), args.value(2).toList());
                raise("ClientAnswered", {value});
            } catch (const ComponentError &error) {
                raise("ClientFailed", {error.message()});
            }
        } else if (method == "Pid") {
            raise("Pid", {QCoreApplication::applicationPid()});
        } else if (method == "EndSlowly") {
            m_endDelayMs = args.value(0).toInt();
        } else if (method == "Crash") {
            std::abort();
        } else {
            throw ComponentError("Unknown method " + method);
        }
        return {};
    }

private:
    unsigned long m_endDelayMs = 0;
};

} // namespace qhs::component::testserver
