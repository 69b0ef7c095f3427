/*
 * Registers each public server method by name and turns it into work on the frmMain worker.
 * Fetching methods call startAction with a job number and then store their arguments in the
 * worker's fields. SetSwitchFlag and SetBouquetList only set fields. Initialisieren builds a new
 * worker from the connection arguments and the three combo-box objects, and Destroy drops it.
 */
#include "servers/tvlist/cFernlow.h"

#include "core/helpers/ServerLanguage.h"
#include "core/settings/LanguageId.h"

namespace qhs::fernlow {

using servers::argBool;
using servers::argInt16;
using servers::argText;

cFernlow::cFernlow(platform::ShowMessageBox showMessageBox, QObject *parent)
    : QueryServer(QStringLiteral("cFernlow"), parent), m_showMessageBox(std::move(showMessageBox))
{
    addMethod(QStringLiteral("Destroy"), [this](const QVariantList &) { Destroy(); });
    addMethod(QStringLiteral("Initialisieren"), [this](const QVariantList &args) { Initialisieren(args); });
    addMethod(QStringLiteral("GetCurrentServiceView"), [this](const QVariantList &args) {
        frmMain &w = worker();
        const QString input = argText(args, 0);
        // startAction comes before the fields are set. A replaced job's cancel event reads these
        // fields, so it still names the request it replaced.
        w.startAction(11);
        w.sServiceViewInput = input;
    });
    addMethod(QStringLiteral("SearchEPG"), [this](const QVariantList &args) {
        frmMain &w = worker();
        const QString searchText = argText(args, 0);
        w.startAction(9);
        w.sSearchText = searchText;
    });
    addMethod(QStringLiteral("GetChannelEPG"), [this](const QVariantList &args) {
        frmMain &w = worker();
        const QString reference = argText(args, 0);
        const QString entries = argText(args, 1);
        w.startAction(8);
        w.aReference = reference;
        w.sEntries = entries;
    });
    addMethod(QStringLiteral("SetSwitchFlag"),
              [this](const QVariantList &args) { worker().bSwitching = argBool(args, 0); });
    addMethod(QStringLiteral("SwitchChannel"), [this](const QVariantList &args) {
        frmMain &w = worker();
        const QString reference = argText(args, 0);
        const bool action = argBool(args, 1, true);
        w.startAction(7);
        w.aAction = action;
        w.aReference = reference;
    });
    // Builds the handler for jobs 1 (stream info), 2 (box status) and 3 (audio channels). Refresh
    // defaults to false.
    const auto statusMethod = [this](qint16 action) {
        return [this, action](const QVariantList &args) {
            frmMain &w = worker();
            const bool refresh = argBool(args, 0, false);
            w.startAction(action);
            w.bRefresh = refresh;
        };
    };
    addMethod(QStringLiteral("GetStreamInfo"), statusMethod(1));
    addMethod(QStringLiteral("GetBoxStatus"), statusMethod(2));
    addMethod(QStringLiteral("GetAudioChannels"), statusMethod(3));
    // Builds the handler for jobs 4 (GetTVList) and 5 (GetChannels). Both fetch the same zap page
    // and differ only in the event they raise.
    const auto pageMethod = [this](qint16 action) {
        return [this, action](const QVariantList &args) {
            frmMain &w = worker();
            const qint16 index = argInt16(args, 0);
            const bool tvMode = argBool(args, 1);
            const qint16 numBouquet = argInt16(args, 2);
            w.startAction(action);
            w.iBouquetIndex = index;
            w.iNumBouquet = numBouquet;
            w.bbTVMode = tvMode;
        };
    };
    addMethod(QStringLiteral("GetChannels"), pageMethod(5));
    addMethod(QStringLiteral("GetVersionInfo"), [this](const QVariantList &args) {
        frmMain &w = worker();
        const QString guid = argText(args, 0);
        w.startAction(10);
        w.sGuid = guid;
    });
    addMethod(QStringLiteral("GetTVList"), pageMethod(4));
    // Job 6 uses the list and mode left by the last GetTVList, GetChannels or SetBouquetList.
    addMethod(QStringLiteral("GetWebBouquetData"), [this](const QVariantList &) { worker().startAction(6); });
    // The list and mode GetWebBouquetData asks for, set without a request (a server that takes
    // over the view's lists from one that ended).
    addMethod(QStringLiteral("SetBouquetList"), [this](const QVariantList &args) {
        // No startAction here, so no job is queued or replaced.
        frmMain &w = worker();
        w.iBouquetIndex = argInt16(args, 0);
        w.bbTVMode = argBool(args, 1);
    });
}

cFernlow::~cFernlow() = default;

frmMain *cFernlow::gFrmMain() const
{
    return hasWorker() ? &worker() : nullptr;
}

void cFernlow::Destroy()
{
    dropWorker();
}

void cFernlow::Initialisieren(const QVariantList &args)
{
    // The language is read again at each Initialisieren.
    LanguageId = mdLanguage::ServerLanguage();
    auto created = std::make_unique<frmMain>(m_showMessageBox);
    frmMain &w = *created;
    // A new worker always starts with the switch flag off.
    w.bSwitching = false;
    w.aIP = argText(args, 0);
    w.aPassword = argText(args, 2);
    w.aLogin = argText(args, 1);
    w.aPort = argText(args, 3);
    // QVariantList::value gives an empty QVariant for a missing argument.
    w.cboAudio = component::automationFrom(args.value(4));
    w.cboSubChannels = component::automationFrom(args.value(5));
    w.cboChannels = component::automationFrom(args.value(6));
    // The server takes the worker only after all its fields are filled.
    setWorker(std::move(created));
}

} // namespace qhs::fernlow
