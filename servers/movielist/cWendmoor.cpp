/*
 * Serves GetMovieList. Each call builds a new frmMain worker from the request texts, sets the
 * server language, installs the worker and starts action 1. The worker's events pass to the client
 * unchanged, and Fertig also drops the worker.
 */
#include "servers/movielist/cWendmoor.h"

#include "core/helpers/ServerLanguage.h"
#include "core/settings/LanguageId.h"

namespace qhs::wendmoor {

using servers::argText;

cWendmoor::cWendmoor(platform::ShowMessageBox showMessageBox, QObject *parent)
    : QueryServer(QStringLiteral("cWendmoor"), parent), m_showMessageBox(std::move(showMessageBox))
{
    addMethod(QStringLiteral("GetMovieList"), [this](const QVariantList &args) { GetMovieList(args); });
}

cWendmoor::~cWendmoor() = default;

frmMain *cWendmoor::gFrmMain() const
{
    // Returns null while no request is running, e.g. after Fertig has dropped the worker.
    return hasWorker() ? &worker<frmMain>() : nullptr;
}

void cWendmoor::GetMovieList(const QVariantList &args)
{
    auto created = std::make_unique<frmMain>(m_showMessageBox);
    created->aIP = argText(args, 0);
    created->aLogin = argText(args, 1);
    created->aPassword = argText(args, 2);
    created->aPort = argText(args, 3);
    LanguageId = mdLanguage::ServerLanguage();
    // The reference is taken before setWorker takes ownership, so the worker can still be started
    // after the move.
    frmMain &w = *created;
    setWorker(std::move(created));
    w.startAction(1);
}

void cWendmoor::workerEvent(const QString &event, const QVariantList &args)
{
    raise(event, args);
    // The client hears the answer first; then the worker goes.
    if (event == QLatin1String("Fertig"))
        dropWorker();
}

} // namespace qhs::wendmoor
