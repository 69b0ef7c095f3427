/*
 * Turns a client's call into a method registered by name, owns the one worker and passes its
 * events on through workerEvent, and reads call arguments with type and range checks. A subclass
 * fills m_methods in its constructor and sets or drops the worker from those methods. Each worker
 * event reaches workerEvent through the connection that setWorker makes. Argument readers treat a
 * missing or invalid argument as absent and throw ComponentError for one they cannot read,
 * numbering arguments from 1.
 */
#include "servers/common/QueryServer.h"

#include "core/helpers/ServerLanguage.h"
#include "platform/component/ComponentError.h"

#include <limits>

namespace qhs::servers {

using component::ComponentError;

QueryServer::QueryServer(const QString &className, QObject *parent)
    : component::ServerObject(parent), m_className(className)
{
}

QueryServer::~QueryServer() = default;

QVariant QueryServer::call(const QString &method, const QVariantList &args)
{
    // Lookup is by exact name; an unknown name throws and nothing runs.
    const auto found = m_methods.constFind(method);
    if (found == m_methods.constEnd())
        throw ComponentError(QStringLiteral("%1 has no method %2").arg(m_className, method));
    (*found)(args);
    // Methods answer only through events, so the call's value is always an invalid QVariant.
    return {};
}

void QueryServer::callerSettings(const QVariantList &settings)
{
    mdLanguage::TakeWindowLanguage(settings);
}

void QueryServer::addMethod(const QString &name, Method method)
{
    // QHash::insert replaces an earlier method of the same name, so the last registration wins.
    m_methods.insert(name, std::move(method));
}

void QueryServer::setWorker(std::unique_ptr<QueryWorker> worker)
{
    // The old worker is disconnected and stopped before the new one is connected, so only one
    // worker's events ever reach workerEvent.
    dropWorker();
    m_worker = std::move(worker);
    connect(m_worker.get(), &QueryWorker::raised, this, &QueryServer::workerEvent);
}

void QueryServer::dropWorker()
{
    if (!m_worker)
        return;
    // Disconnecting and stopping the timer first means a dropped worker neither raises events nor
    // starts a pending job before its deferred deletion.
    m_worker->disconnect(this);
    m_worker->TimerAction().stop();
    // The worker may be inside a job further up the stack (Destroy from an event handler).
    m_worker.release()->deleteLater();
}

QueryWorker &QueryServer::workerBase() const
{
    if (!m_worker)
        throw ComponentError(
            QStringLiteral("%1 has no worker: it was not initialised or was destroyed").arg(m_className));
    return *m_worker;
}

namespace {

const QVariant *argAt(const QVariantList &args, int index)
{
    // Both an index past the end and an invalid QVariant count as absent, so the caller's fallback
    // applies.
    if (index >= args.size() || !args[index].isValid())
        return nullptr;
    return &args[index];
}

[[noreturn]] void badArgument(int index, const char *what)
{
    // Messages count arguments from 1: index 0 gives "Argument 1 is not a text".
    throw ComponentError(QStringLiteral("Argument %1 is not %2").arg(index + 1).arg(QLatin1String(what)));
}

} // namespace

QString argText(const QVariantList &args, int index, const QString &fallback)
{
    const QVariant *arg = argAt(args, index);
    if (!arg)
        return fallback;
    if (!arg->canConvert<QString>())
        badArgument(index, "a text");
    return arg->toString();
}

bool argBool(const QVariantList &args, int index, bool fallback)
{
    const QVariant *arg = argAt(args, index);
    if (!arg)
        return fallback;
    // Text is parsed here: " TRUE " gives true, "0" gives false, "2.5" gives true, "yes" throws.
    if (arg->metaType() == QMetaType::fromType<QString>()) {
        const QString text = arg->toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok)
            badArgument(index, "a boolean");
        return number != 0;
    }
    if (!arg->canConvert<bool>())
        badArgument(index, "a boolean");
    return arg->toBool();
}

qint32 argInt32(const QVariantList &args, int index, qint32 fallback)
{
    const QVariant *arg = argAt(args, index);
    if (!arg)
        return fallback;
    bool ok = false;
    // The value is read as 64 bits and then range-checked, so 3000000000 throws here instead of
    // wrapping.
    const qlonglong value = arg->toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        badArgument(index, "a 32-bit number");
    return qint32(value);
}

qint16 argInt16(const QVariantList &args, int index, qint16 fallback)
{
    const QVariant *arg = argAt(args, index);
    if (!arg)
        return fallback;
    bool ok = false;
    // Same check for 16 bits: 40000 or -40000 throws, while 32767 passes.
    const qlonglong value = arg->toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        badArgument(index, "a 16-bit number");
    return qint16(value);
}

} // namespace qhs::servers
