/*
 * Creates the Kestrine client with its server out of process or in process, sends GetEITInfo as a
 * call by name and turns the server's Message and Fertig events into signals.
 */
#include "servers/eventinfo/KestrineClient.h"

#include "servers/eventinfo/cKestrine.h"

namespace qhs::kestrine {

std::unique_ptr<KestrineClient> KestrineClient::create(QObject *parent)
{
    return std::make_unique<KestrineClient>(
        component::ComponentObject::createOutOfProcess(QStringLiteral("cKestrine")), parent);
}

std::unique_ptr<KestrineClient> KestrineClient::createInProcess(QObject *parent)
{
    return std::make_unique<KestrineClient>(
        component::ComponentObject::createInProcess(std::make_unique<cKestrine>()), parent);
}

KestrineClient::KestrineClient(component::ComponentPtr object, QObject *parent)
    : QueryServerClient(std::move(object), parent)
{
}

void KestrineClient::GetEITInfo(qint16 aType, const QString &aIP, const QString &aLogin,
                                const QString &aPassword, const QString &aPort, const QString &sEIT,
                                const QString &sRef)
{
    // The order must match the argument indexes cKestrine reads: type 0, address 1, login 2,
    // password 3, port 4, event file 5, reference 6.
    call(QStringLiteral("GetEITInfo"), {aType, aIP, aLogin, aPassword, aPort, sEIT, sRef});
}

void KestrineClient::handleEvent(const QString &name, const QVariantList &args)
{
    // Missing arguments read as empty text or false through QVariantList::value; other event names
    // are ignored.
    if (name == QLatin1String("Message"))
        emit Message(args.value(0).toString());
    else if (name == QLatin1String("Fertig"))
        emit Fertig(args.value(0).toString(), args.value(1).toString(), args.value(2).toString(),
                    args.value(3).toBool(), args.value(4).toBool());
}

} // namespace qhs::kestrine
