// The screenshot server program: serves cCorvath to the main program over its standard channels.
#include "platform/component/ServerHost.h"
#include "servers/screenshot/cCorvath.h"

#include <QApplication>

int main(int argc, char **argv)
{
    if (const int refused = qhs::component::refuseStartByHand(argc, argv))
        return refused;
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const auto create = [] { return std::make_unique<qhs::corvath::cCorvath>(); };
    return qhs::component::runComponentServer(
        app, {{QStringLiteral("cCorvath"), create}, {QStringLiteral("Corvath.cCorvath"), create}});
}
