// QuillhavenSuite: the main program. Start-up runs the sequence of mdStart::Main, then the event
// loop runs until the main window closes.
#include "core/profiles/frmNewProfiles.h"
#include "core/start/mdStart.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "servers/http/clsPlumweb.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuillhavenSuite"));

    // The profile editor's connection test goes through the suite's HTTP client.
    qhs::frmNewProfiles::setPageFetcher([](const QString &ip, const QString &user, const QString &password,
                                           qint16 port, const std::function<bool()> &cancelled) {
        qhs::clsPlumweb client;
        client.setIP(ip);
        client.setUsername(user);
        client.setPassword(password);
        client.setPort(port);
        client.setCancelCheck(cancelled);
        return client.GetUrlText();
    });

    auto mainWindow = qhs::mdStart::Main([] { return std::make_unique<qhs::frmQuillhavenSuite>(); });
    if (!mainWindow)
        return 1;
    return QApplication::exec();
}
