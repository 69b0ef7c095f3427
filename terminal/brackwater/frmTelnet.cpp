/*
 * Builds the telnet window and drives one session through it. The constructor lays out the band,
 * the terminal widget and the status bar. Initialize then creates the telnet client, wires its
 * signals and fills the band, and it must run before RunVT100, which connects with the profile's
 * address and port. Received bytes go to the terminal and to the login helper, and each visible
 * cursor lets the helper answer a login or password prompt. Closing disconnects the client, turns
 * the exception hook off and schedules EndProgram, once only thanks to m_unloading.
 */
#include "terminal/brackwater/frmTelnet.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMovie>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

namespace {

// One toolbar button: key names the action and picks it in OnButtonClick, and commandLine is the
// text typed into the session.
struct CommandButton
{
    const char *key;
    const char *caption;
    const char *toolTip;
    const char *commandLine;
};

constexpr CommandButton kButtons[] = {
    {"Clear", "Clear", "clear", "clear"}, {"ls", "ls -al", "ls -al", "ls -al"},
    {"Mem", "Memory", "Memory", "free"},  {"df", "df", "df -k", "df -k"},
    {"Top", "top", "top", "top"},         {"ps", "ps", "ps", "ps"},
};

} // namespace

frmTelnet::frmTelnet(const qhs::cProfiles &profile, QWidget *parent) : QWidget(parent), m_profile(profile)
{
    setObjectName(QStringLiteral("frmTelnet"));
    setWindowTitle(QStringLiteral("QuillhavenSuite - Telnet Session"));
    // Closing deletes the window, so anyone holding it must use a guarded pointer, as cBrackwater
    // does with QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // By default unloading quits the application; clearing it, as cBrackwater does in process,
    // keeps the program running after the window goes.
    EndProgram = [] { QCoreApplication::quit(); };

    // Load: the exception hook reports to this window, which ends the program.
    m_eh = qhs::CExceptionHandler::create();
    // The direct connection runs OnExceptionOccured at once, in the thread that raised the
    // exception.
    connect(m_eh.get(), &qhs::CExceptionHandler::ExceptionOccured, this, &frmTelnet::OnExceptionOccured,
            Qt::DirectConnection);
    m_eh->setEnabled(true);

    VT100Control1 = new VT100Control(this);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    m_statusPanel = new QLabel(StatusBar1);
    m_statusPanel->setObjectName(QStringLiteral("StatusBar1_Panel1"));
    StatusBar1->addWidget(m_statusPanel, 1);
    StatusBar1->setSizeGripEnabled(false);
    cReBarHaupt = new QWidget(this);
    cReBarHaupt->setObjectName(QStringLiteral("cReBarHaupt"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cReBarHaupt);
    // Stretch 1 hands the spare height to the terminal's cell, while the terminal itself stays
    // centred at the top instead of growing.
    layout->addWidget(VT100Control1, 1, Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(StatusBar1);
}

frmTelnet::~frmTelnet()
{
    if (m_eh && m_eh->Enabled())
        m_eh->setEnabled(false);
}

void frmTelnet::Initialize()
{
    AnimatedLogo =
        new QMovie(QCoreApplication::applicationDirPath() + QStringLiteral("/userbar2.gif"), {}, this);
    AnimatedLogo->setObjectName(QStringLiteral("AnimatedLogo"));

    m_telnet = new Telnet(this);
    m_telnet->setObjectName(QStringLiteral("myTelnet"));
    m_telnet->Terminal = QStringLiteral("VT100");
    m_telnet->Trace = false;
    VT100Control1->Trace = false;
    connect(VT100Control1, &VT100Control::SendData, this, &frmTelnet::OnTerminalSendData);
    connect(m_telnet, &Telnet::CharArrival, this, &frmTelnet::OnCharArrival);
    connect(m_telnet, &Telnet::Cursor, this, &frmTelnet::OnCursor);
    connect(m_telnet, &Telnet::Connected, this, &frmTelnet::OnConnected);
    connect(m_telnet, &Telnet::Closed, this, &frmTelnet::OnClosed);

    CreateFileMenu();
    CreateToolbar();

    pctLogo = new QLabel(this);
    pctLogo->setObjectName(QStringLiteral("pctLogo"));
    if (AnimatedLogo->isValid()) {
        pctLogo->setMovie(AnimatedLogo);
        AnimatedLogo->start();
        // The label is sized to the frame current right after start, so the band does not resize
        // as the animation plays.
        pctLogo->setFixedSize(AnimatedLogo->currentPixmap().size());
    }
    BuildBands();
}

void frmTelnet::CreateFileMenu()
{
    tbrMenu = new QMenuBar(this);
    tbrMenu->setObjectName(QStringLiteral("tbrMenu"));
    // The menu stays a widget inside the band rather than moving to the platform's menu bar.
    tbrMenu->setNativeMenuBar(false);
    QMenu *file = tbrMenu->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFileTOP"));
    QAction *close = file->addAction(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("mnuFile_0"));
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Q));
    close->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the window as well lets Alt+Q work anywhere in the window, not only
    // while the menu has focus.
    addAction(close);
    connect(close, &QAction::triggered, this, &frmTelnet::Unload);
}

void frmTelnet::CreateToolbar()
{
    cToolbarTelnet = new QToolBar(this);
    cToolbarTelnet->setObjectName(QStringLiteral("cToolbarTelnet"));
    cToolbarTelnet->setIconSize(QSize(16, 16));
    cToolbarTelnet->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const CommandButton &button : kButtons) {
        QAction *action = cToolbarTelnet->addAction(QString::fromLatin1(button.caption));
        action->setObjectName(QString::fromLatin1(button.key));
        action->setToolTip(QString::fromLatin1(button.toolTip));
        const QString key = QString::fromLatin1(button.key);
        // Each action carries its own copy of the key into OnButtonClick.
        connect(action, &QAction::triggered, this, [this, key] { OnButtonClick(key); });
    }
}

void frmTelnet::BuildBands()
{
    // Runs last in Initialize because it places the menu bar, the toolbar and the logo label,
    // which must exist by then.
    auto *bands = new QHBoxLayout(cReBarHaupt);
    bands->setContentsMargins(2, 2, 2, 2);
    bands->addWidget(tbrMenu);
    bands->addWidget(cToolbarTelnet, 1);
    bands->addWidget(pctLogo);
}

bool frmTelnet::RunVT100()
{
    VT100Control1->vt100_eraseSCREEN();
    m_login = TelnetLogin(m_profile.UserName, m_profile.Passwort, AutoLogin);
    bool ok = false;
    // Example: " 23 " gives 23, while an empty, non-numeric or out-of-range text such as 70000
    // falls back to Telnet::kDefaultPort.
    const int port = m_profile.TelnetPort.trimmed().toInt(&ok);
    // The user name and password wait for the receiver's prompts (OnCharArrival).
    return m_telnet->Connect(m_profile.IP, ok && port > 0 && port <= 65535 ? port : Telnet::kDefaultPort,
                             ConnectTimeoutMs);
}

void frmTelnet::SendCommand(const QString &text)
{
    // Each character goes out as its own send, and a carriage return follows the last one.
    for (const QChar ch : text)
        OnTerminalSendData(QString(ch));
    OnTerminalSendData(QStringLiteral("\r"));
}

void frmTelnet::OnTerminalSendData(const QString &data)
{
    m_telnet->SendData(data);
}

void frmTelnet::OnCharArrival(uchar ch)
{
    VT100Control1->WriteChar(ch);
    // The terminal gets the byte before the login helper, so a prompt is on screen when the helper
    // sees it.
    m_login.Feed(ch);
}

void frmTelnet::OnCursor(bool visible)
{
    VT100Control1->SetCursor(visible);
    // A block has been drawn: if the receiver now waits at its login or password prompt, answer it.
    QString answer;
    // The answer goes through SendCommand, so it ends with a carriage return like a typed line.
    if (visible && m_login.Prompted(&answer))
        SendCommand(answer);
}

void frmTelnet::OnConnected(const QString &host)
{
    m_statusPanel->setText(QStringLiteral("Connected to %1 (%2)").arg(host, m_profile.ProfileName));
}

QString frmTelnet::StatusText() const
{
    return m_statusPanel->text();
}

void frmTelnet::OnClosed()
{
    // Unloading from inside the socket's notification would destroy the socket under it.
    if (!m_unloading)
        QTimer::singleShot(0, this, &frmTelnet::Unload);
}

void frmTelnet::OnButtonClick(const QString &key)
{
    // An unknown key sends nothing, and focus returns to the terminal either way.
    for (const CommandButton &button : kButtons)
        if (key == QLatin1String(button.key))
            SendCommand(QString::fromLatin1(button.commandLine));
    VT100Control1->setFocus();
}

void frmTelnet::Unload()
{
    close();
}

void frmTelnet::closeEvent(QCloseEvent *event)
{
    // A second close, from Unload or the deferred OnClosed, is accepted without repeating the
    // teardown.
    if (m_unloading) {
        event->accept();
        return;
    }
    m_unloading = true;
    if (m_telnet) {
        m_telnet->Disconnect();
        // Dropping the client's connections to this window keeps its Closed signal from reaching
        // OnClosed during the teardown.
        m_telnet->disconnect(this);
    }
    if (m_eh && m_eh->Enabled())
        m_eh->setEnabled(false);
    m_eh.reset();
    event->accept();
    if (EndProgram)
        QTimer::singleShot(0, qApp, EndProgram);
}

void frmTelnet::OnExceptionOccured(qhs::CExceptionInfo &)
{
    // Never go on after a crash: flush what can be flushed and end the process here.
    std::fflush(nullptr);
    // _Exit skips destructors and exit handlers, so only output flushed above is kept.
    std::_Exit(EXIT_FAILURE);
}
