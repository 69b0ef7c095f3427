/*
 * Typed front of the TV-list server cFernlow. create starts it out of process, and createInProcess
 * builds a cFernlow here with the local message box. Each method sends its arguments as one call
 * under the method's own name. Initialisieren wraps the three combo boxes with comboBoxArgument so
 * the server can fill them back through ComboBoxAutomation. handleEvent looks each event name up
 * in a fixed table and emits the matching signal with the arguments converted by position.
 */
#include "servers/tvlist/FernlowClient.h"

#include "platform/messagebox/WidgetMessageBox.h"
#include "servers/tvlist/ComboBoxAutomation.h"
#include "servers/tvlist/cFernlow.h"

#include <QHash>

namespace qhs::fernlow {

std::unique_ptr<FernlowClient> FernlowClient::create(QObject *parent)
{
    // The server is asked for by the name cFernlow; the in-process form below shares the
    // constructor.
    return std::make_unique<FernlowClient>(
        component::ComponentObject::createOutOfProcess(QStringLiteral("cFernlow")), parent);
}

std::unique_ptr<FernlowClient> FernlowClient::createInProcess(QObject *parent)
{
    return std::make_unique<FernlowClient>(
        component::ComponentObject::createInProcess(std::make_unique<cFernlow>(platform::ShowMessageBoxHere)),
        parent);
}

FernlowClient::FernlowClient(component::ComponentPtr object, QObject *parent)
    : QueryServerClient(std::move(object), parent)
{
}

void FernlowClient::Destroy()
{
    // A call with no arguments, as for GetWebBouquetData.
    call(QStringLiteral("Destroy"));
}

void FernlowClient::Initialisieren(const QString &aIP, const QString &aLogin, const QString &aPassword,
                                   const QString &aPort, QComboBox *cboAudio, QComboBox *cboSubChannels,
                                   QComboBox *cboChannels)
{
    // Positional: IP, login, password, port, then audio, subchannel and channel boxes. A null box
    // becomes an empty argument, so the server sees no box in that place.
    call(QStringLiteral("Initialisieren"), {aIP, aLogin, aPassword, aPort, comboBoxArgument(cboAudio),
                                            comboBoxArgument(cboSubChannels), comboBoxArgument(cboChannels)});
}

void FernlowClient::GetCurrentServiceView(const QString &sInput)
{
    call(QStringLiteral("GetCurrentServiceView"), {sInput});
}

void FernlowClient::SearchEPG(const QString &sText)
{
    call(QStringLiteral("SearchEPG"), {sText});
}

void FernlowClient::GetChannelEPG(const QString &sReference, const QString &sEntries)
{
    call(QStringLiteral("GetChannelEPG"), {sReference, sEntries});
}

void FernlowClient::SetSwitchFlag(bool bBoolean)
{
    // The flag travels as a bool QVariant.
    call(QStringLiteral("SetSwitchFlag"), {bBoolean});
}

void FernlowClient::SwitchChannel(const QString &aReference, bool aAction)
{
    call(QStringLiteral("SwitchChannel"), {aReference, aAction});
}

void FernlowClient::GetStreamInfo(bool Refresh)
{
    call(QStringLiteral("GetStreamInfo"), {Refresh});
}

void FernlowClient::GetBoxStatus(bool Refresh)
{
    call(QStringLiteral("GetBoxStatus"), {Refresh});
}

void FernlowClient::GetAudioChannels(bool Refresh)
{
    call(QStringLiteral("GetAudioChannels"), {Refresh});
}

void FernlowClient::GetChannels(qint16 Index, bool TVMode, qint16 NumBouquet)
{
    // QVariant::fromValue keeps Index and NumBouquet as qint16; a plain brace entry would go
    // through the int constructor and arrive widened.
    call(QStringLiteral("GetChannels"),
         {QVariant::fromValue(Index), TVMode, QVariant::fromValue(NumBouquet)});
}

void FernlowClient::GetVersionInfo(const QString &sGuid)
{
    call(QStringLiteral("GetVersionInfo"), {sGuid});
}

void FernlowClient::GetTVList(qint16 Index, bool TVMode, qint16 NumBouquet)
{
    // Same argument layout as GetChannels: index, TV mode, bouquet number.
    call(QStringLiteral("GetTVList"), {QVariant::fromValue(Index), TVMode, QVariant::fromValue(NumBouquet)});
}

void FernlowClient::GetWebBouquetData()
{
    call(QStringLiteral("GetWebBouquetData"));
}

void FernlowClient::SetBouquetList(qint16 Index, bool TVMode)
{
    // Index kept as qint16 for the same reason as in GetChannels.
    call(QStringLiteral("SetBouquetList"), {QVariant::fromValue(Index), TVMode});
}

void FernlowClient::handleEvent(const QString &name, const QVariantList &a)
{
    using Emit = void (*)(FernlowClient *, const QVariantList &);
    // Built once on the first event and shared by every client. The lambdas capture nothing, so
    // each converts to the Emit function pointer, and the client is passed in explicitly.
    static const QHash<QString, Emit> signalsByEvent{
        {QStringLiteral("GetChannelsDescriptionFertig"),
         [](FernlowClient *c, const QVariantList &a) {
             // Positions: 0 flag, 1 and 2 texts.
             emit c->GetChannelsDescriptionFertig(a.value(0).toBool(), a.value(1).toString(),
                                                  a.value(2).toString());
         }},
        {QStringLiteral("ConnectionErrorGetChannelEPG"),
         [](FernlowClient *c, const QVariantList &a) {
             emit c->ConnectionErrorGetChannelEPG(a.value(0).toString());
         }},
        {QStringLiteral("ConnectionErrorSearchEPG"),
         [](FernlowClient *c, const QVariantList &a) {
             emit c->ConnectionErrorSearchEPG(a.value(0).toString());
         }},
        {QStringLiteral("ConnectionError"),
         [](FernlowClient *c, const QVariantList &a) { emit c->ConnectionError(a.value(0).toString()); }},
        {QStringLiteral("SearchEPGResult"),
         [](FernlowClient *c, const QVariantList &a) {
             emit c->SearchEPGResult(a.value(0).toString(), a.value(1).toBool());
         }},
        {QStringLiteral("GetChannelEPGResult"),
         [](FernlowClient *c, const QVariantList &a) {
             emit c->GetChannelEPGResult(a.value(0).toString(), a.value(1).toString());
         }},
        {QStringLiteral("GetChannelEPGCancelled"),
         [](FernlowClient *c, const QVariantList &a) {
             emit c->GetChannelEPGCancelled(a.value(0).toString());
         }},
        {QStringLiteral("SearchEPGCancelled"),
         [](FernlowClient *c, const QVariantList &a) { emit c->SearchEPGCancelled(a.value(0).toString()); }},
        {QStringLiteral("SwitchChannelDone"),
         [](FernlowClient *c, const QVariantList &a) {
             emit c->SwitchChannelDone(a.value(0).toString(), a.value(1).toBool());
         }},
        {QStringLiteral("GetWebBouquetDataResult"),
         [](FernlowClient *c, const QVariantList &a) {
             emit c->GetWebBouquetDataResult(a.value(0).toString());
         }},
        {QStringLiteral("GetChannelsResult"),
         [](FernlowClient *c, const QVariantList &a) {
             // The second value is read through int and narrowed to qint16 to match the signal.
             emit c->GetChannelsResult(a.value(0).toString(), qint16(a.value(1).toInt()));
         }},
        {QStringLiteral("GetBouquetsResult"),
         [](FernlowClient *c, const QVariantList &a) {
             emit c->GetBouquetsResult(a.value(0).toString(), qint16(a.value(1).toInt()));
         }},
        {QStringLiteral("GetAudioChannelsFertig"),
         [](FernlowClient *c, const QVariantList &a) {
             // Eight positions: flag, two texts, two string lists, flag, then two values narrowed
             // to qint16.
             emit c->GetAudioChannelsFertig(a.value(0).toBool(), a.value(1).toString(), a.value(2).toString(),
                                            a.value(3).toStringList(), a.value(4).toStringList(),
                                            a.value(5).toBool(), qint16(a.value(6).toInt()),
                                            qint16(a.value(7).toInt()));
         }},
        {QStringLiteral("GetBoxStatusFertig"),
         [](FernlowClient *c, const QVariantList &a) {
             // Three flags in positions 0 to 2.
             emit c->GetBoxStatusFertig(a.value(0).toBool(), a.value(1).toBool(), a.value(2).toBool());
         }},
        {QStringLiteral("GetStreamInfoFertig"),
         [](FernlowClient *c, const QVariantList &a) {
             // Two texts followed by three flags.
             emit c->GetStreamInfoFertig(a.value(0).toString(), a.value(1).toString(), a.value(2).toBool(),
                                         a.value(3).toBool(), a.value(4).toBool());
         }},
        {QStringLiteral("Message"),
         [](FernlowClient *c, const QVariantList &a) { emit c->Message(a.value(0).toString()); }},
        {QStringLiteral("VersionInfoResult"),
         [](FernlowClient *c, const QVariantList &a) { emit c->VersionInfoResult(a.value(0).toString()); }},
        {QStringLiteral("Fertig"), [](FernlowClient *c, const QVariantList &) { emit c->Fertig(); }},
        {QStringLiteral("GetCurrentServiceViewResult"),
         [](FernlowClient *c, const QVariantList &a) {
             // The first three values are narrowed to qint16; the text comes last.
             emit c->GetCurrentServiceViewResult(qint16(a.value(0).toInt()), qint16(a.value(1).toInt()),
                                                 qint16(a.value(2).toInt()), a.value(3).toString());
         }},
    };
    // An unknown name finds nothing and is ignored. A missing position reads as empty text, false,
    // an empty list or 0 through value().
    const auto found = signalsByEvent.constFind(name);
    if (found != signalsByEvent.constEnd())
        (*found)(this, a);
}

} // namespace qhs::fernlow
