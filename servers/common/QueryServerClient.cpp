/*
 * Holds the component object of a query server, sends calls to it by name and relays its signals
 * to this client's own. Events go to the subclass's handleEvent, failures become language-file
 * texts through FailureText, and refused calls pass on unchanged. The static text helpers name the
 * server program and are shared with other code. The object is released on release() or
 * destruction, with its deletion deferred so a handler of its own signal may trigger it.
 */
#include "servers/common/QueryServerClient.h"

#include "core/helpers/mdLanguage.h"
#include "platform/component/ClassRegistry.h"
#include "platform/component/Wire.h"

#include <QDir>
#include <QHash>

namespace qhs::servers {

QueryServerClient::QueryServerClient(component::ComponentPtr object, QObject *parent)
    : QObject(parent), m_object(std::move(object))
{
    connect(m_object.get(), &component::ComponentObject::event, this, &QueryServerClient::handleEvent);
    // The component's own message is replaced by the user's text whenever FailureText finds a
    // reason.
    connect(m_object.get(), &component::ComponentObject::failed, this,
            [this](const QString &message) { emit serverFailed(FailureText(*m_object, message)); });
    connect(m_object.get(), &component::ComponentObject::callFailed, this, &QueryServerClient::callFailed);
}

namespace {

QString text(qint16 id)
{
    return mdLanguage::LoadLanguageString(id);
}

// The server program as the user reads it.
QString ServerName(const QString &program)
{
    static const QHash<QString, qint16> names = {
        {QStringLiteral("fernlow"), 3790},  {QStringLiteral("kestrine"), 3791},
        {QStringLiteral("corvath"), 3792},  {QStringLiteral("wendmoor"), 3793},
        {QStringLiteral("tarnwell"), 3794}, {QStringLiteral("brackwater"), 3795}};
    // A program missing from the table uses the general text with its name filled in, e.g. "foo".
    return names.contains(program) ? text(names.value(program)) : text(3796).arg(program);
}

} // namespace

QString QueryServerClient::RefusedCallText(const QString &program, const QString &detail)
{
    // The server's detail is appended after the filled text, not passed as an argument.
    return text(3861).arg(ServerName(program)) + detail;
}

QString QueryServerClient::WaitingText(const QString &program, int silentMs, int limitMs)
{
    // Integer division gives whole seconds: 45500 ms shows as 45, and 999 ms as 0.
    return text(4520).arg(ServerName(program)).arg(silentMs / 1000).arg(limitMs / 1000);
}

QString QueryServerClient::GivenUpText(const QString &program, int limitMs)
{
    return text(4521).arg(ServerName(program)).arg(limitMs / 1000);
}

QString QueryServerClient::FailureText(const component::ComponentObject &object, const QString &message)
{
    using Failure = component::ComponentObject::Failure;
    const QString program = object.serverProgram();
    const QString name = ServerName(program);
    // Nothing is wrong with its program: the program is ending.
    if (object.refusedAsEnding())
        return text(3788).arg(name);
    switch (object.failure()) {
    case Failure::Crashed:
        return text(3783).arg(name);
    case Failure::Ended:
        return text(3784).arg(name);
    case Failure::NotStarted:
        // Only this text also gets the program name and the program folder in native separators.
        return text(3785).arg(name, program, QDir::toNativeSeparators(component::programFolder()));
    case Failure::Lost:
        return text(3786).arg(name);
    case Failure::TooLarge:
        // The frame limit is shown in whole MiB, truncated.
        return text(3787).arg(name).arg(component::MaxFramePayload / (1024 * 1024));
    case Failure::None:
        break;
    }
    // Failure::None, or any value the switch does not return for, keeps the component's message.
    return message;
}

QueryServerClient::~QueryServerClient()
{
    release();
}

void QueryServerClient::release()
{
    // A second release, or the destructor after release, does nothing because m_object is already
    // empty.
    if (!m_object)
        return;
    // Disconnecting first keeps signals of the ending object from reaching this client.
    m_object->disconnect(this);
    m_object->release();
    // An event handler may release the object it is being called from.
    m_object.release()->deleteLater();
}

void QueryServerClient::call(const QString &method, const QVariantList &args)
{
    // Calls after release are dropped silently.
    if (m_object)
        m_object->call(method, args);
}

} // namespace qhs::servers
