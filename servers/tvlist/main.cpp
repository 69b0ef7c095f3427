// The TV-list server program: serves cFernlow to the main program over its standard channels.
#include "platform/component/ServerHost.h"
#include "servers/tvlist/cFernlow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    if (const int refused = qhs::component::refuseStartByHand(argc, argv))
        return refused;
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const auto create = [] { return std::make_unique<qhs::fernlow::cFernlow>(); };
    return qhs::component::runComponentServer(
        app, {{QStringLiteral("cFernlow"), create}, {QStringLiteral("Fernlow.cFernlow"), create}});
}
