#pragma once
// Wendmoor's hidden worker: fetches the receiver's recordings (a services document) and the
// listing of its recordings folder, and hands both texts back unparsed.
#include "platform/messagebox/MessageBox.h"
#include "servers/common/QueryWorker.h"

namespace qhs::wendmoor {

class frmMain : public servers::QueryWorker
{
    Q_OBJECT
public:
    explicit frmMain(platform::ShowMessageBox showMessageBox);
    ~frmMain() override;

    // Request values, copied from GetMovieList.
    QString aIP;
    QString aLogin;
    QString aPassword;
    QString aPort;

    QTimer &TimerStart() { return TimerAction(); }

protected:
    void runAction(qint16 action) override;
    // A run-time error: Message "Error: ..." and Fertig(empty, empty, true).
    void jobFailed(qint16 action, const QString &error) override;

private:
    void GetMovieList();
    // Reports an answer that is empty or a receiver error page, and returns false for it.
    bool CheckAnswer(const QString &answer);
    QString fetch(const QString &urlPath);
    void RaiseFailure();
    QString text(qint16 id) const;

    platform::ShowMessageBox m_showMessageBox;
};

} // namespace qhs::wendmoor
