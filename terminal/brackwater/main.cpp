// Brackwater: the telnet window server, created by "Brackwater.cBrackwater".
#include "platform/component/ServerHost.h"
#include "terminal/brackwater/cBrackwater.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // A start by hand is refused. Otherwise both names serve an out-of-process cBrackwater, and
    // closing the last window does not quit, which leaves ending to EndProgram.
    if (const int refused = qhs::component::refuseStartByHand(argc, argv))
        return refused;
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const auto make = [] { return std::make_unique<cBrackwater>(true); };
    return qhs::component::runComponentServer(
        app, {{QStringLiteral("cBrackwater"), make}, {QStringLiteral("Brackwater.cBrackwater"), make}});
}
