#include "servers/tvlist/frmMain.h"

#include "core/helpers/PortNumber.h"
#include "core/helpers/mdLanguage.h"
#include "servers/tvlist/FernlowTexts.h"

#include <cmath>

namespace qhs::fernlow {

// The job runs on the first turn of the event loop after the start: a fixed wait only delayed
// every request. Starts the client makes in one turn arrive together, so the last still wins.
frmMain::frmMain(platform::ShowMessageBox showMessageBox) : servers::QueryWorker(0)
{
    setObjectName(QStringLiteral("frmMain"));
    showError = [show = std::move(showMessageBox)](const QString &message) {
        show(platform::MessageIcon::None, QString(), message);
    };
}

frmMain::~frmMain() = default;

void frmMain::runAction(qint16 action)
{
    switch (action) {
    case 1:
        GetStreamInfo();
        break;
    case 2:
        GetBoxStatus();
        break;
    case 3:
        GetAudioChannels();
        break;
    case 4:
    case 5:
    case 6: {
        bool ok = false;
        const QString page = getPlumweb(GetWebBouquetData(iBouquetIndex, bbTVMode), ok);
        if (!ok)
            break;
        if (action == 4)
            raise(QStringLiteral("GetBouquetsResult"), {page, QVariant::fromValue(iNumBouquet)});
        else if (action == 5)
            raise(QStringLiteral("GetChannelsResult"), {page, QVariant::fromValue(iNumBouquet)});
        else
            raise(QStringLiteral("GetWebBouquetDataResult"), {page});
        break;
    }
    case 7:
        SwitchChannel(aReference);
        break;
    case 8:
        GetChannelEPG(aReference, sEntries);
        break;
    case 9:
        SearchEPG(sSearchText);
        break;
    case 10:
        VersionInfo();
        break;
    case 11:
        GetCurrentServiceView(sServiceViewInput);
        break;
    default:
        break;
    }
}

void frmMain::jobReplaced(qint16 action)
{
    // The event names what the replaced request asked for (its fields still hold it): the caller
    // ends its wait only when it is the request it last sent.
    switch (action) {
    case 8:
        raise(QStringLiteral("GetChannelEPGCancelled"), {aReference});
        break;
    case 9:
        raise(QStringLiteral("SearchEPGCancelled"), {sSearchText});
        break;
    default:
        break;
    }
}

void frmMain::jobFailed(qint16 action, const QString &error)
{
    // A job that met an error of its own (a port that is no number, an unreadable answer) ends with
    // the failure event the client handles for that job.
    switch (action) {
    case 8:
        reportFailure(QStringLiteral("ConnectionErrorGetChannelEPG"), error);
        break;
    case 9:
        reportFailure(QStringLiteral("ConnectionErrorSearchEPG"), error);
        raise(QStringLiteral("SearchEPGResult"), {error, false});
        break;
    default:
        reportFailure(QStringLiteral("ConnectionError"), error);
        break;
    }
}

QString frmMain::GetWebBouquetData(qint16 BouquetIndex, bool bTVMode)
{
    const QString mode = bTVMode ? QStringLiteral("0") : QStringLiteral("1");
    switch (BouquetIndex) {
    case 0:
        return QStringLiteral("body?") + QStringLiteral("mode=zap&zapmode=") + mode +
               QStringLiteral("&zapsubmode=4");
    case 1:
        return QStringLiteral("body?") + QStringLiteral("mode=zap&zapmode=") + mode +
               QStringLiteral("&zapsubmode=2");
    case 2:
        return QStringLiteral("body?") + QStringLiteral("mode=zap&zapmode=") + mode +
               QStringLiteral("&zapsubmode=3");
    default:
        return QStringLiteral("body?");
    }
}

qint16 frmMain::portNumber() const
{
    // The profile editor's rule: 1 to 65535.
    return HttpPortValue(aPort);
}

QString frmMain::text(qint16 id) const
{
    return mdLanguage::LoadLanguageString(id);
}

QString frmMain::noAnswerText() const
{
    return text(TextNoAnswer) + aIP + QStringLiteral("...");
}

void frmMain::reportFailure(const QString &errorEvent, const QString &message)
{
    raise(QStringLiteral("Message"), {message});
    raise(errorEvent, {message});
}

} // namespace qhs::fernlow
