#pragma once
// The telnet view: the in-window terminal over myTelnet, and the outside telnet clients.
#include <QObject>
#include <QPoint>
#include <QString>

namespace qhs {

class frmQuillhavenSuite;

class TelnetPaneView : public QObject
{
    Q_OBJECT
public:
    explicit TelnetPaneView(frmQuillhavenSuite &form) : m_form(form) {}

    void Bind() {}
    void StartTelnet() {}
    // Types a line into the terminal: every character, then a carriage return.
    void SendCommand(const QString & /*text*/) {}
    void cToolbarTelnet_ButtonClick(int /*index*/) {}
    void VT100Control1_SendData(const QString & /*data*/) {}

private:
    frmQuillhavenSuite &m_form;
};

} // namespace qhs
