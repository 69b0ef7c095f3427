#pragma once
// What the main window holds for the TV-list server (lcGetTVList): the server's methods as C++
// functions and its events as Qt signals, with the arguments in the server's order.
//
//   auto server = FernlowClient::create();                  // starts build/bin/fernlow
//   connect(server.get(), &FernlowClient::GetBouquetsResult, ...);
//   server->Initialisieren(ip, login, password, port, cboAudio, cboSubChannels, cboChannels);
//   server->GetTVList(0, true, -1);                           // returns at once
//   server.reset();                                          // the server process ends
//
// serverFailed (from QueryServerClient) reports a server that ended or broke; callFailed a method
// it rejected (a start before Initialisieren or after Destroy).
#include "servers/common/QueryServerClient.h"

#include <QComboBox>
#include <QStringList>
#include <memory>

namespace qhs::fernlow {

class FernlowClient : public servers::QueryServerClient
{
    Q_OBJECT
public:
    // The server in its own process (the program `fernlow` beside this program).
    static std::unique_ptr<FernlowClient> create(QObject *parent = nullptr);
    // The server object in this process (tests).
    static std::unique_ptr<FernlowClient> createInProcess(QObject *parent = nullptr);
    explicit FernlowClient(component::ComponentPtr object, QObject *parent = nullptr);

    void Destroy();
    void Initialisieren(const QString &aIP, const QString &aLogin, const QString &aPassword,
                        const QString &aPort, QComboBox *cboAudio, QComboBox *cboSubChannels,
                        QComboBox *cboChannels);
    void GetCurrentServiceView(const QString &sInput);
    void SearchEPG(const QString &sText);
    void GetChannelEPG(const QString &sReference, const QString &sEntries = QString());
    void SetSwitchFlag(bool bBoolean);
    void SwitchChannel(const QString &aReference = QString(), bool aAction = true);
    void GetStreamInfo(bool Refresh = false);
    void GetBoxStatus(bool Refresh = false);
    void GetAudioChannels(bool Refresh = false);
    void GetChannels(qint16 Index, bool TVMode, qint16 NumBouquet);
    void GetVersionInfo(const QString &sGuid);
    void GetTVList(qint16 Index, bool TVMode, qint16 NumBouquet);
    void GetWebBouquetData();
    // The list (0 to 2) and mode that GetWebBouquetData asks for, as GetTVList leaves them; no request.
    void SetBouquetList(qint16 Index, bool TVMode);

signals:
    void GetChannelsDescriptionFertig(bool bAC3, const QString &lblNowDescription,
                                      const QString &lblCurrentName);
    void ConnectionErrorGetChannelEPG(const QString &sResult);
    void ConnectionErrorSearchEPG(const QString &sResult);
    void ConnectionError(const QString &sResult);
    void SearchEPGResult(const QString &sResult, bool bOK);
    // The search for sText never ran: another call took its place before; no answer comes.
    void SearchEPGCancelled(const QString &sText);
    // sReference: the reference the request asked for, as the caller sent it.
    void GetChannelEPGResult(const QString &sResult, const QString &sReference);
    // The request for sReference never ran: another call took its place before; no answer comes.
    void GetChannelEPGCancelled(const QString &sReference);
    void SwitchChannelDone(const QString &sReference, bool bAction);
    void GetWebBouquetDataResult(const QString &sInput);
    void GetChannelsResult(const QString &aString, qint16 iNumBouquet);
    void GetBouquetsResult(const QString &aString, qint16 iNumBouquet);
    void GetAudioChannelsFertig(bool bAC3, const QString &lblNowDescription, const QString &lblCurrentName,
                                const QStringList &strAudioReference,
                                const QStringList &strSubChannelsReference, bool bSwitching,
                                qint16 SubChannelsIndex, qint16 AudioIndex);
    void GetBoxStatusFertig(bool bRecording, bool bStandby, bool Refresh);
    void GetStreamInfoFertig(const QString &sAktuelleReference, const QString &sAktuellerName,
                             bool video_format, bool used_crypt_systems, bool Refresh);
    void Message(const QString &sText);
    void VersionInfoResult(const QString &sText);
    void Fertig();
    void GetCurrentServiceViewResult(qint16 iNumBouquet, qint16 iBouquetIndex, qint16 iMode,
                                     const QString &sInput);

protected:
    void handleEvent(const QString &name, const QVariantList &args) override;
};

} // namespace qhs::fernlow
