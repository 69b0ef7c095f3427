/*
 * Gives the main program a typed front to the screenshot server. create starts it out of process
 * under the name cCorvath, and createInProcess wraps a cCorvath built here with the local message
 * box. GetScreenShot sends its six values as one call, and handleEvent turns the server's event
 * names back into signals.
 */
#include "servers/screenshot/CorvathClient.h"

#include "platform/messagebox/WidgetMessageBox.h"
#include "servers/screenshot/cCorvath.h"

namespace qhs::corvath {

std::unique_ptr<CorvathClient> CorvathClient::create(QObject *parent)
{
    return std::make_unique<CorvathClient>(
        component::ComponentObject::createOutOfProcess(QStringLiteral("cCorvath")), parent);
}

std::unique_ptr<CorvathClient> CorvathClient::createInProcess(QObject *parent)
{
    return std::make_unique<CorvathClient>(
        component::ComponentObject::createInProcess(std::make_unique<cCorvath>(platform::ShowMessageBoxHere)),
        parent);
}

CorvathClient::CorvathClient(component::ComponentPtr object, QObject *parent)
    : QueryServerClient(std::move(object), parent)
{
}

void CorvathClient::GetScreenShot(qint16 aType, const QString &aIP, const QString &aLogin,
                                  const QString &aPassword, const QString &aPort, qint32 aWidth)
{
    // The list order is what cCorvath::GetScreenShot reads by position: type, IP, login, password,
    // port, width.
    call(QStringLiteral("GetScreenShot"), {aType, aIP, aLogin, aPassword, aPort, aWidth});
}

void CorvathClient::handleEvent(const QString &name, const QVariantList &args)
{
    // Unknown event names are dropped; a missing argument reads as empty text or 0 through
    // value().
    if (name == QLatin1String("ConnectionError"))
        emit ConnectionError(args.value(0).toString());
    else if (name == QLatin1String("Message"))
        emit Message(args.value(0).toString());
    else if (name == QLatin1String("FileTransferProgress"))
        emit FileTransferProgress(args.value(0).toString());
    else if (name == QLatin1String("Fertig"))
        emit Fertig(args.value(0).toInt(), args.value(1).toInt(), args.value(2).toString());
}

} // namespace qhs::corvath
