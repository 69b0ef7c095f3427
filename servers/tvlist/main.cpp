// The TV-list server program: serves cFernlow to the main program over its standard channels.
#include "platform/component/ServerHost.h"
#include "platform/messagebox/HelperMessageBox.h"
#include "servers/tvlist/cFernlow.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    if (const int refused = qhs::component::refuseStartByHand(argc, argv))
        return refused;
    QCoreApplication app(argc, argv);
    const auto create = [] {
        return std::make_unique<qhs::fernlow::cFernlow>(qhs::platform::ShowMessageBoxInHelper);
    };
    return qhs::component::runComponentServer(
        app, {{QStringLiteral("cFernlow"), create}, {QStringLiteral("Fernlow.cFernlow"), create}});
}
