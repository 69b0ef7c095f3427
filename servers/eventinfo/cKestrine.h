#pragma once
// Kestrine's public class: GetEITInfo starts the search for a recording's event information; the
// answer comes as one Fertig, after which the worker is gone.
#include "servers/common/QueryServer.h"
#include "servers/eventinfo/frmMain.h"

namespace qhs::kestrine {

class cKestrine : public servers::QueryServer
{
    Q_OBJECT
public:
    explicit cKestrine(QObject *parent = nullptr);
    ~cKestrine() override;

    // The worker while a request runs, else null (tests look inside).
    frmMain *gFrmMain() const;

protected:
    void workerEvent(const QString &event, const QVariantList &args) override;

private:
    void GetEITInfo(const QVariantList &args);
};

} // namespace qhs::kestrine
