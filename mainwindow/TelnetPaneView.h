#pragma once
// The telnet view: the in-window terminal over myTelnet, the telnet window server and the outside
// telnet clients.
#include "terminal/Telnet.h"
#include "terminal/TelnetLogin.h"

#include <QObject>
#include <QString>

namespace qhs {

class frmQuillhavenSuite;

class TelnetPaneView : public QObject
{
    Q_OBJECT
public:
    explicit TelnetPaneView(frmQuillhavenSuite &form) : m_form(form) {}

    // Wires myTelnet and the terminal to each other.
    void Bind();
    // Starts the outside client of the telnet choice (0, 1 or 3); the user logs in there.
    void StartTelnet();
    // Opens one more telnet window (the telnet window server) for the active profile.
    void StartTelnetWindow();
    // The terminal in the window: unless connected, clears it, connects to the profile's telnet
    // port and logs in when the receiver prompts. A connect that does not succeed in
    // ConnectTimeoutMs says so in the status bar.
    void ConnectTerminal();
    // Ends the terminal's connection without reporting it as closed by the receiver.
    void DisconnectTerminal();
    // Types a line into the terminal: every character, then a carriage return.
    void SendCommand(const QString &text);
    void cToolbarTelnet_ButtonClick(int index);
    void VT100Control1_SendData(const QString &data);
    void myTelnet_CharArrival(uchar ch);
    void myTelnet_Cursor(bool visible);
    void myTelnet_Connected();
    void myTelnet_Closed();

    int ConnectTimeoutMs = Telnet::kGiveUpMs;

private:
    frmQuillhavenSuite &m_form;
    TelnetLogin m_login;
    bool m_connected = false;
};

} // namespace qhs
