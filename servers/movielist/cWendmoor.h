#pragma once
// Wendmoor's public class (ProgID "GetMovieList.cWendmoor"): GetMovieList starts one fetch of the
// recordings list; Message events report progress and one Fertig the result.
#include "platform/messagebox/MessageBox.h"
#include "servers/common/QueryServer.h"
#include "servers/movielist/frmMain.h"

namespace qhs::wendmoor {

class cWendmoor : public servers::QueryServer
{
    Q_OBJECT
public:
    // The worker shows its message box with showMessageBox.
    explicit cWendmoor(platform::ShowMessageBox showMessageBox, QObject *parent = nullptr);
    ~cWendmoor() override;

    frmMain *gFrmMain() const;

protected:
    void workerEvent(const QString &event, const QVariantList &args) override;

private:
    void GetMovieList(const QVariantList &args);

    platform::ShowMessageBox m_showMessageBox;
};

} // namespace qhs::wendmoor
