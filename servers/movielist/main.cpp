// The recordings-list server program: serves cWendmoor to the main program over its standard
// channels.
#include "platform/component/ServerHost.h"
#include "servers/movielist/cWendmoor.h"

#include <QApplication>

int main(int argc, char **argv)
{
    if (const int refused = qhs::component::refuseStartByHand(argc, argv))
        return refused;
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const auto create = [] { return std::make_unique<qhs::wendmoor::cWendmoor>(); };
    return qhs::component::runComponentServer(
        app, {{QStringLiteral("GetMovieList.cWendmoor"), create}, {QStringLiteral("cWendmoor"), create}});
}
