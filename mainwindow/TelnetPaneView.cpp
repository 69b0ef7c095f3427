#include "mainwindow/TelnetPaneView.h"

#include "core/errors/ErrorPattern.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/StartTelnet.h"
#include "mainwindow/TelnetToolbarCommands.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/component/ClassRegistry.h"
#include "platform/socket/CSocket.h"
#include "platform/ui/DoEvents.h"
#include "platform/ui/Toolbar.h"
#include "servers/common/QueryServerClient.h"
#include "terminal/Telnet.h"
#include "terminal/VT100Control.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <utility>

namespace qhs {

namespace {

QString NoAnswerText(const QString &address)
{
    return mdLanguage::LoadLanguageString(2005) + address + QStringLiteral("...");
}

} // namespace

void TelnetPaneView::Bind()
{
    Telnet *telnet = m_form.myTelnet.get();
    connect(telnet, &Telnet::CharArrival, this, &TelnetPaneView::myTelnet_CharArrival);
    connect(telnet, &Telnet::Cursor, this, &TelnetPaneView::myTelnet_Cursor);
    connect(telnet, &Telnet::Connected, this, &TelnetPaneView::myTelnet_Connected);
    connect(telnet, &Telnet::Closed, this, &TelnetPaneView::myTelnet_Closed);
    // The receiver lays its output out for the terminal's rows.
    VT100Control *terminal = m_form.VT100Control1;
    telnet->SetWindowSize(vt100::Columns, terminal->Screen().RowCount());
    connect(terminal, &VT100Control::SizeChanged, telnet, &Telnet::SetWindowSize);
}

void TelnetPaneView::StartTelnet()
{
    Proc("frmQuillhavenSuite", "StartTelnet", [&] {
        const auto command =
            mainwindow::TelnetClientFor(UserSettings.ExternalTelnet, *CurrentProfile,
                                        component::programFolder(), UserSettings.TelnetExternalPath);
        // A client that is not installed is the user's choice to change, not a fault of the program.
        const QString missing = command ? mainwindow::MissingTelnetProgram(*command) : QString();
        if (!missing.isEmpty()) {
            // The terminal in the window needs nothing installed: offered in the same message.
            QMessageBox box(QMessageBox::Information, QStringLiteral("QuillhavenSuite"),
                            mdLanguage::LoadLanguageString(3500) + missing + QStringLiteral("\n\n") +
                                mdLanguage::LoadLanguageString(3501) + QStringLiteral(" \"") +
                                mdLanguage::LoadLanguageString(905) + QStringLiteral("\".\n") +
                                mdLanguage::LoadLanguageString(3750),
                            QMessageBox::Close, &m_form);
            QPushButton *builtIn =
                box.addButton(mdLanguage::LoadLanguageString(3751), QMessageBox::AcceptRole);
            builtIn->setObjectName(QStringLiteral("cmdBuiltInTerminal"));
            box.setDefaultButton(builtIn);
            box.exec();
            if (box.clickedButton() == builtIn) {
                UserSettings.ExternalTelnet = 2;
                UserSettings.TelnetAutoLogin = 0;
            }
            return;
        }
        ScreenPointerScope hourglass(ScreenPointer::Hourglass);
        // The window is the user's to place and to log in to: no program may move or type into
        // another program's window on today's desktops.
        mainwindow::StartTelnetClient(UserSettings.ExternalTelnet, *CurrentProfile,
                                      component::programFolder(), UserSettings.TelnetExternalPath);
    });
}

void TelnetPaneView::StartTelnetWindow()
{
    // Each click opens one more window; the one before lives on by itself.
    m_form.lcBrackwater =
        component::ComponentObject::createOutOfProcess(QStringLiteral("Brackwater.cBrackwater"));
    component::ComponentObject *window = m_form.lcBrackwater.get();
    const cProfiles profile = *CurrentProfile;
    // The server ends when its window closes, which is no news; only a server that never got the
    // profile says why. A connection that failed is the receiver's silence.
    auto asked = std::make_shared<bool>(false);
    connect(window, &component::ComponentObject::failed, &m_form,
            [this, asked, window](const QString &message) {
                if (!*asked)
                    m_form.SetStatusText(servers::QueryServerClient::FailureText(*window, message));
            });
    connect(window, &component::ComponentObject::callFailed, &m_form,
            [this, ip = profile.IP](const QString &method) {
                if (method == QLatin1String("Initialisieren"))
                    m_form.SetStatusText(NoAnswerText(ip));
            });
    if (!ui::DoEvents())
        return;
    if (m_form.lcBrackwater.get() == window && window->isAlive()) {
        *asked = true;
        window->call(QStringLiteral("Initialisieren"), {profile.ProfileName, profile.IP, profile.UserName,
                                                        profile.Passwort, profile.TelnetPort});
    }
    // The last step: nothing follows that the program's end could stop.
    static_cast<void>(ui::DoEvents());
}

void TelnetPaneView::ConnectTerminal()
{
    Telnet *telnet = m_form.myTelnet.get();
    if (telnet->IsConnected())
        return;
    ScreenPointerScope hourglass(ScreenPointer::Hourglass);
    const cProfiles profile = *CurrentProfile;
    const quint16 port = mainwindow::TelnetPortOf(profile);
    m_form.VT100Control1->vt100_eraseSCREEN();
    // The user name and the password each answer their prompt once (myTelnet_Cursor).
    m_login = TelnetLogin(profile.UserName, profile.Passwort, true);
    m_connected = false;

    // A host that never answers would keep the window waiting for minutes.
    if (!telnet->Connect(profile.IP, port, ConnectTimeoutMs))
        m_form.SetStatusText(NoAnswerText(profile.IP));
}

void TelnetPaneView::DisconnectTerminal()
{
    m_connected = false;
    m_form.myTelnet->Disconnect();
}

void TelnetPaneView::SendCommand(const QString &text)
{
    // Each character goes out as a key typed in the terminal would, one send each.
    for (const QChar ch : text)
        emit m_form.VT100Control1->SendData(QString(ch));
    emit m_form.VT100Control1->SendData(QStringLiteral("\r"));
}

void TelnetPaneView::cToolbarTelnet_ButtonClick(int index)
{
    const QString command = mainwindow::TelnetToolbarCommand(m_form.cToolbarTelnet->ButtonKey(index));
    if (!command.isEmpty())
        SendCommand(command);
    m_form.VT100Control1->setFocus();
}

void TelnetPaneView::VT100Control1_SendData(const QString &data)
{
    m_form.myTelnet->SendData(data);
}

void TelnetPaneView::myTelnet_CharArrival(uchar ch)
{
    m_form.VT100Control1->WriteChar(ch);
    m_login.Feed(ch);
}

void TelnetPaneView::myTelnet_Cursor(bool visible)
{
    m_form.VT100Control1->SetCursor(visible);
    // A block has been drawn: if the receiver now waits at its login or password prompt, answer it.
    QString answer;
    if (visible && m_login.Prompted(&answer))
        SendCommand(answer);
}

void TelnetPaneView::myTelnet_Connected()
{
    m_connected = true;
}

void TelnetPaneView::myTelnet_Closed()
{
    // The terminal keeps its last screen; the status bar says why nothing answers any more.
    if (!std::exchange(m_connected, false))
        return;
    m_form.SetStatusText(mdLanguage::LoadLanguageString(1420));
}

} // namespace qhs
