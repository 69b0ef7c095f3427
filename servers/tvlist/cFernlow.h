#pragma once
// The TV-list server's public class: the start methods of the main window and the events of its
// worker, passed on unchanged and in order.
#include "platform/messagebox/MessageBox.h"
#include "servers/common/QueryServer.h"
#include "servers/tvlist/frmMain.h"

namespace qhs::fernlow {

class cFernlow : public servers::QueryServer
{
    Q_OBJECT
public:
    // The worker shows its message boxes with showMessageBox.
    explicit cFernlow(platform::ShowMessageBox showMessageBox, QObject *parent = nullptr);
    ~cFernlow() override;

    // The worker, or null before Initialisieren and after Destroy (tests look inside).
    frmMain *gFrmMain() const;

private:
    void Destroy();
    void Initialisieren(const QVariantList &args);
    frmMain &worker() const { return QueryServer::worker<frmMain>(); }

    platform::ShowMessageBox m_showMessageBox;
};

} // namespace qhs::fernlow
