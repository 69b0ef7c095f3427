/*
 * Gives the main window a typed handle on the recordings-list server. The factories wrap either
 * the out-of-process object or a cWendmoor made in this process. GetMovieList forwards the four
 * request texts as one call, and handleEvent turns the server's Message and Fertig events back
 * into Qt signals.
 */
#include "servers/movielist/WendmoorClient.h"

#include "platform/messagebox/WidgetMessageBox.h"
#include "servers/movielist/cWendmoor.h"

namespace qhs::wendmoor {

std::unique_ptr<WendmoorClient> WendmoorClient::create(QObject *parent)
{
    return std::make_unique<WendmoorClient>(
        component::ComponentObject::createOutOfProcess(QStringLiteral("GetMovieList.cWendmoor")), parent);
}

std::unique_ptr<WendmoorClient> WendmoorClient::createInProcess(QObject *parent)
{
    // A server made in process shows its message boxes in this process through
    // platform::ShowMessageBoxHere.
    return std::make_unique<WendmoorClient>(component::ComponentObject::createInProcess(
                                                std::make_unique<cWendmoor>(platform::ShowMessageBoxHere)),
                                            parent);
}

WendmoorClient::WendmoorClient(component::ComponentPtr object, QObject *parent)
    : QueryServerClient(std::move(object), parent)
{
}

void WendmoorClient::GetMovieList(const QString &aIP, const QString &aLogin, const QString &aPassword,
                                  const QString &aPort)
{
    call(QStringLiteral("GetMovieList"), {aIP, aLogin, aPassword, aPort});
}

void WendmoorClient::handleEvent(const QString &name, const QVariantList &args)
{
    // Missing arguments become empty text or false through value(), and any other event name is
    // ignored.
    if (name == QLatin1String("Message"))
        emit Message(args.value(0).toString());
    else if (name == QLatin1String("Fertig"))
        emit Fertig(args.value(0).toString(), args.value(1).toString(), args.value(2).toBool());
}

} // namespace qhs::wendmoor
