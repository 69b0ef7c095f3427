#pragma once
// What the main window holds for the event-information server: GetEITInfo as a C++ function and
// the answer as the Qt signal Fertig.
//
//   auto server = KestrineClient::create();           // starts build/bin/kestrine
//   connect(server.get(), &KestrineClient::Fertig, ...);
//   server->GetEITInfo(0, ip, login, password, port, eitPath, reference);
//
// serverFailed (from QueryServerClient) reports a server that ended or broke before answering.
#include "servers/common/QueryServerClient.h"

#include <memory>

namespace qhs::kestrine {

class KestrineClient : public servers::QueryServerClient
{
    Q_OBJECT
public:
    static std::unique_ptr<KestrineClient> create(QObject *parent = nullptr);
    static std::unique_ptr<KestrineClient> createInProcess(QObject *parent = nullptr);
    explicit KestrineClient(component::ComponentPtr object, QObject *parent = nullptr);

    void GetEITInfo(qint16 aType, const QString &aIP, const QString &aLogin, const QString &aPassword,
                    const QString &aPort, const QString &sEIT, const QString &sRef);

signals:
    void Message(const QString &sText);
    void Fertig(const QString &sMovieText, const QString &sMovieDescription, const QString &sMovieName,
                bool bDolby, bool bFormat);

protected:
    void handleEvent(const QString &name, const QVariantList &args) override;
};

} // namespace qhs::kestrine
