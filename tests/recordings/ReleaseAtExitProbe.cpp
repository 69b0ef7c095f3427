// A client program that ends as the main window's close ends the program while a download runs:
// once the part file grows it cancels the download, releases the download server and quits its
// event loop in the same handler.
//
//   release_at_exit_probe BIN_DIR HOST FTP_PORT USER PASSWORD SOURCE DESTINATION BYTES
#include "platform/component/ClassRegistry.h"
#include "recordings/TarnwellClient.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 9)
        return 2;
    qhs::component::setProgramFolder(args[1]);
    auto client = qhs::recordings::TarnwellClient::create();
    client->Connect(args[2], args[4], args[5], args[3], 16000);
    client->DownLoadFile(args[6], args[7], args[8].toLongLong(), 1, 1);
    const QString part = args[7] + QStringLiteral(".part");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QFileInfo(part).size() == 0)
            return;
        poll.stop();
        client->CancelFTP();
        client->release();
        QCoreApplication::quit();
    });
    poll.start(10);
    return QCoreApplication::exec();
}
