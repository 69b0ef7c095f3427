#include "terminal/brackwater/cBrackwater.h"

#include "terminal/brackwater/frmTelnet.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kWindowHeightTwips = 8175;
constexpr int kTwipsPerPixel = 15;

// The window lives until it closes, also when the client releases the object or ends: the
// channel's input is swapped for a pipe that never delivers anything.
void DetachFromClient()
{
    // A reply to a client that has gone must not end the window.
    ::signal(SIGPIPE, SIG_IGN);
    int quiet[2];
    if (::pipe2(quiet, O_CLOEXEC) == 0)
        ::dup2(quiet[0], STDIN_FILENO);
}

} // namespace

cBrackwater::cBrackwater(bool outOfProcess) : m_outOfProcess(outOfProcess) {}

QVariant cBrackwater::call(const QString &method, const QVariantList &args)
{
    if (method == QLatin1String("Initialisieren")) {
        if (args.size() != 5)
            throw qhs::component::ComponentError(QStringLiteral("Initialisieren takes five texts"));
        Initialisieren(args[0].toString(), args[1].toString(), args[2].toString(), args[3].toString(),
                       args[4].toString());
        return {};
    }
    throw qhs::component::ComponentError(QStringLiteral("cBrackwater has no method %1").arg(method));
}

void cBrackwater::Initialisieren(const QString &ProfileName, const QString &IP, const QString &UserName,
                                 const QString &Passwort, const QString &TelnetPort)
{
    m_profile.ProfileName = ProfileName;
    m_profile.IP = IP;
    m_profile.UserName = UserName;
    m_profile.Passwort = Passwort;
    m_profile.TelnetPort = TelnetPort;

    m_window = new frmTelnet(m_profile);
    if (!m_outOfProcess)
        m_window->EndProgram = nullptr;
    m_window->ConnectTimeoutMs = ConnectTimeoutMs;
    m_window->Initialize();
    const bool connected = m_window->RunVT100();
    if (!connected || !m_window) {
        // The window goes, and with it the server; the caller hears why first.
        if (m_window) {
            m_window->close();
            delete m_window;
        }
        throw qhs::component::ComponentError(QStringLiteral("No connection to %1").arg(IP));
    }
    m_window->resize(qMax(m_window->sizeHint().width(), m_window->width()),
                     kWindowHeightTwips / kTwipsPerPixel);
    m_window->show();
    if (m_outOfProcess)
        DetachFromClient();
}
