#pragma once
// The Brackwater server object: opens the telnet window for a profile and leaves it to live on
// its own.
#include "core/profiles/cProfiles.h"
#include "platform/component/ServerObject.h"
#include "terminal/brackwater/frmTelnet.h"

#include <QPointer>

class cBrackwater : public qhs::component::ServerObject
{
    Q_OBJECT
public:
    // outOfProcess: the object runs in its own server program, whose window outlives the reference.
    explicit cBrackwater(bool outOfProcess = false);

    QVariant call(const QString &method, const QVariantList &args) override;

    void Initialisieren(const QString &ProfileName, const QString &IP, const QString &UserName,
                        const QString &Passwort, const QString &TelnetPort);
    // Raises a ComponentError when no connection is made: the window is gone then, and out of
    // process the server ends after its answer.

    frmTelnet *window() const { return m_window; }
    // How long the window waits for a host that does not answer.
    int ConnectTimeoutMs = Telnet::kGiveUpMs;

private:
    bool m_outOfProcess;
    qhs::cProfiles m_profile;
    QPointer<frmTelnet> m_window;
};
