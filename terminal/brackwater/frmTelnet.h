#pragma once
// The telnet window of the Brackwater server: terminal, command buttons, menu and status bar,
// connected to the receiver by the telnet client and logged in automatically.
#include "core/errors/CExceptionHandler.h"
#include "core/profiles/cProfiles.h"
#include "terminal/Telnet.h"
#include "terminal/TelnetLogin.h"
#include "terminal/VT100Control.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QMenuBar;
class QMovie;
class QStatusBar;
class QToolBar;

class frmTelnet : public QWidget
{
    Q_OBJECT
public:
    explicit frmTelnet(const qhs::cProfiles &profile, QWidget *parent = nullptr);
    ~frmTelnet() override;

    void Initialize();
    // Connects and logs in; false when no connection was made within ConnectTimeoutMs.
    bool RunVT100();
    // Types the text and a carriage return into the session, one character per send.
    void SendCommand(const QString &text);

    // Answer the receiver's login and password prompts (the server is opened with automatic login).
    bool AutoLogin = true;
    int ConnectTimeoutMs = Telnet::kGiveUpMs;
    // What ends the program when the window unloads (the server process; tests replace it).
    std::function<void()> EndProgram;

    Telnet *myTelnet() const { return m_telnet; }
    VT100Control *terminal() const { return VT100Control1; }
    QString StatusText() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateFileMenu();
    void CreateToolbar();
    void BuildBands();
    void OnTerminalSendData(const QString &data);
    void OnCharArrival(uchar ch);
    void OnCursor(bool visible);
    void OnConnected(const QString &host);
    void OnClosed();
    void OnButtonClick(const QString &key);
    void Unload();
    static void OnExceptionOccured(qhs::CExceptionInfo &info);

    const qhs::cProfiles m_profile;
    VT100Control *VT100Control1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *m_statusPanel = nullptr;
    QWidget *cReBarHaupt = nullptr;
    QMenuBar *tbrMenu = nullptr;
    QToolBar *cToolbarTelnet = nullptr;
    QLabel *pctLogo = nullptr;
    QMovie *AnimatedLogo = nullptr;
    Telnet *m_telnet = nullptr;
    TelnetLogin m_login;
    std::shared_ptr<qhs::CExceptionHandler> m_eh;
    bool m_unloading = false;
};
