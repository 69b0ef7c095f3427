// The event-information server program: serves cKestrine to the main program over its standard
// channels.
#include "platform/component/ServerHost.h"
#include "servers/eventinfo/cKestrine.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    if (const int refused = qhs::component::refuseStartByHand(argc, argv))
        return refused;
    QCoreApplication app(argc, argv);
    const auto create = [] { return std::make_unique<qhs::kestrine::cKestrine>(); };
    return qhs::component::runComponentServer(
        app, {{QStringLiteral("cKestrine"), create}, {QStringLiteral("Kestrine.cKestrine"), create}});
}
