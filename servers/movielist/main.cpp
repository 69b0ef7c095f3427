// The recordings-list server program: serves cWendmoor to the main program over its standard
// channels.
#include "platform/component/ServerHost.h"
#include "platform/messagebox/HelperMessageBox.h"
#include "servers/movielist/cWendmoor.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    if (const int refused = qhs::component::refuseStartByHand(argc, argv))
        return refused;
    QCoreApplication app(argc, argv);
    const auto create = [] {
        return std::make_unique<qhs::wendmoor::cWendmoor>(qhs::platform::ShowMessageBoxInHelper);
    };
    return qhs::component::runComponentServer(
        app, {{QStringLiteral("GetMovieList.cWendmoor"), create}, {QStringLiteral("cWendmoor"), create}});
}
