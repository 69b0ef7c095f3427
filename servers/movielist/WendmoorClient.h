#pragma once
// What the main window holds for the recordings-list server (lcGetMovieList): GetMovieList as a
// C++ function and the events Message and Fertig as Qt signals.
//
//   auto server = WendmoorClient::create();           // starts build/bin/wendmoor
//   connect(server.get(), &WendmoorClient::Fertig, ...);
//   server->GetMovieList(ip, login, password, port);
#include "servers/common/QueryServerClient.h"

#include <memory>

namespace qhs::wendmoor {

class WendmoorClient : public servers::QueryServerClient
{
    Q_OBJECT
public:
    static std::unique_ptr<WendmoorClient> create(QObject *parent = nullptr);
    static std::unique_ptr<WendmoorClient> createInProcess(QObject *parent = nullptr);
    explicit WendmoorClient(component::ComponentPtr object, QObject *parent = nullptr);

    void GetMovieList(const QString &aIP, const QString &aLogin, const QString &aPassword,
                      const QString &aPort);

signals:
    void Message(const QString &sText);
    void Fertig(const QString &argXML, const QString &argXMLDir, bool bError);

protected:
    void handleEvent(const QString &name, const QVariantList &args) override;
};

} // namespace qhs::wendmoor
