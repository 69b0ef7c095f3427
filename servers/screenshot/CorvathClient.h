#pragma once
// What the main window holds for the screenshot server: GetScreenShot as a C++ function and the
// events as Qt signals. A request ends with exactly one of ConnectionError or Fertig.
//
//   auto server = CorvathClient::create();            // starts build/bin/corvath
//   connect(server.get(), &CorvathClient::Fertig, ...);
//   server->GetScreenShot(0, ip, login, password, port, paneWidth);
#include "servers/common/QueryServerClient.h"

#include <memory>

namespace qhs::corvath {

class CorvathClient : public servers::QueryServerClient
{
    Q_OBJECT
public:
    static std::unique_ptr<CorvathClient> create(QObject *parent = nullptr);
    static std::unique_ptr<CorvathClient> createInProcess(QObject *parent = nullptr);
    explicit CorvathClient(component::ComponentPtr object, QObject *parent = nullptr);

    // aType: 0 TV picture and OSD, 1 TV picture only, 2 OSD only.
    void GetScreenShot(qint16 aType, const QString &aIP, const QString &aLogin, const QString &aPassword,
                       const QString &aPort, qint32 aWidth);

signals:
    void ConnectionError(const QString &sText);
    void Message(const QString &sText);
    void FileTransferProgress(const QString &sText);
    void Fertig(qint32 lBreite, qint32 lHoehe, const QString &sFormat);

protected:
    void handleEvent(const QString &name, const QVariantList &args) override;
};

} // namespace qhs::corvath
