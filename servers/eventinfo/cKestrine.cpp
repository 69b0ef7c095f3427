/*
 * Serves GetEITInfo by building a new frmMain worker for each request and starting its job. The
 * worker raises its events through workerEvent, which drops the worker on Fertig before passing
 * the event on.
 */
#include "servers/eventinfo/cKestrine.h"

#include "core/helpers/ServerLanguage.h"
#include "core/settings/LanguageId.h"

namespace qhs::kestrine {

using servers::argInt16;
using servers::argText;

cKestrine::cKestrine(QObject *parent) : QueryServer(QStringLiteral("cKestrine"), parent)
{
    addMethod(QStringLiteral("GetEITInfo"), [this](const QVariantList &args) { GetEITInfo(args); });
}

cKestrine::~cKestrine() = default;

frmMain *cKestrine::gFrmMain() const
{
    return hasWorker() ? &worker<frmMain>() : nullptr;
}

void cKestrine::GetEITInfo(const QVariantList &args)
{
    argInt16(args, 0); // aType: accepted, not used
    // A new worker per request; setWorker drops any earlier one, so a request still pending is
    // abandoned without its Fertig.
    auto created = std::make_unique<frmMain>();
    created->aIP = argText(args, 1);
    created->aLogin = argText(args, 2);
    created->aPassword = argText(args, 3);
    created->aPort = argText(args, 4);
    created->sEIT = argText(args, 5);
    created->sRef = argText(args, 6);
    LanguageId = mdLanguage::ServerLanguage();
    frmMain &w = *created;
    setWorker(std::move(created));
    // With a zero interval the job runs on the next turn of the event loop.
    w.startAction(1);
}

void cKestrine::workerEvent(const QString &event, const QVariantList &args)
{
    // The answer ends the request: the worker goes first, then the client hears of it.
    if (event == QLatin1String("Fertig"))
        dropWorker();
    raise(event, args);
}

} // namespace qhs::kestrine
