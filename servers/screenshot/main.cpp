// The screenshot server program: serves cCorvath to the main program over its standard channels.
#include "platform/component/ServerHost.h"
#include "platform/messagebox/HelperMessageBox.h"
#include "servers/screenshot/cCorvath.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    if (const int refused = qhs::component::refuseStartByHand(argc, argv))
        return refused;
    QCoreApplication app(argc, argv);
    const auto create = [] {
        return std::make_unique<qhs::corvath::cCorvath>(qhs::platform::ShowMessageBoxInHelper);
    };
    return qhs::component::runComponentServer(
        app, {{QStringLiteral("cCorvath"), create}, {QStringLiteral("Corvath.cCorvath"), create}});
}
