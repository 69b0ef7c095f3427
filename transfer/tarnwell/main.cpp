// Tarnwell: the recording download server program, one cTarnwell object per process.
#include "platform/component/ServerHost.h"
#include "transfer/tarnwell/cTarnwell.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // A nonzero result from refuseStartByHand ends the process at once, with that value as its
    // exit code, before any application object exists.
    if (const int refused = qhs::component::refuseStartByHand(argc, argv))
        return refused;
    QCoreApplication app(argc, argv);
    // The texts are read once here, before the server runs and before any cTarnwell is made.
    qhs::tarnwell::cTarnwell::ReadTextsAhead();
    // Both registered names map to the same factory, each call making a new cTarnwell; the
    // server's return value becomes the process's exit code.
    return qhs::component::runComponentServer(
        app, {{QStringLiteral("cTarnwell"), [] { return std::make_unique<qhs::tarnwell::cTarnwell>(); }},
              {QStringLiteral("Tarnwell.cTarnwell"),
               [] { return std::make_unique<qhs::tarnwell::cTarnwell>(); }}});
}
