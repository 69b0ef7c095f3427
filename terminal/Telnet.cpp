#include "terminal/Telnet.h"

#include "core/helpers/ByteText.h"
#include "platform/ui/DoEvents.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {

// Command bytes as the Telnet protocol numbers them; IAC starts every command, and SB and SE
// bracket a subnegotiation.
constexpr uchar IAC = 255;
constexpr uchar DONT = 254;
constexpr uchar DO = 253;
constexpr uchar WONT = 252;
constexpr uchar WILL = 251;
constexpr uchar SB = 250;
constexpr uchar SE = 240;

constexpr uchar OPT_ECHO = 1;
constexpr uchar OPT_SGA = 3;
constexpr uchar OPT_TTYPE = 24;
constexpr uchar OPT_NAWS = 31;
constexpr uchar OPT_TSPEED = 32;
constexpr uchar OPT_AUTHENTICATION = 37;

// The SEND code a server puts after the option in a subnegotiation; the IS code 0 is written as
// '\0' in SendSubnegotiation.
constexpr uchar SUB_SEND = 1;

// The transmit and receive speed sent in the terminal-speed subnegotiation.
constexpr char kTerminalSpeed[] = "57600,57600";

// Used only for the trace output; a code outside the table shows as "UNKNOWN CMD" with its number,
// e.g. "UNKNOWN CMD 200".
QString OptionName(uchar option)
{
    switch (option) {
    case 0:
        return QStringLiteral("BINARY");
    case 1:
        return QStringLiteral("ECHO");
    case 3:
        return QStringLiteral("SGA");
    case 5:
        return QStringLiteral("STATUS");
    case 6:
        return QStringLiteral("TIMING");
    case 24:
        return QStringLiteral("TERMTYPE");
    case 31:
        return QStringLiteral("WINDOW SIZE");
    case 32:
        return QStringLiteral("TERMSPEED");
    case 33:
        return QStringLiteral("FLOWCONTROL");
    case 34:
        return QStringLiteral("LINEMODE");
    case 35:
        return QStringLiteral("DISPLOC");
    case 36:
        return QStringLiteral("ENVIRON");
    case 37:
        return QStringLiteral("AUTHENTICATION");
    case 39:
        return QStringLiteral("ENVIRONMENT");
    default:
        return QStringLiteral("UNKNOWN CMD %1").arg(option);
    }
}

const char *VerbName(uchar verb)
{
    switch (verb) {
    case DO:
        return "DO";
    case DONT:
        return "DONT";
    case WILL:
        return "WILL";
    case WONT:
        return "WONT";
    default:
        return "?";
    }
}

} // namespace

// The socket is a child of this object; a socket error is handled exactly like a close.
Telnet::Telnet(QObject *parent) : QObject(parent), Socket(new CSocket(this))
{
    connect(Socket, &CSocket::Connected, this, &Telnet::OnSocketConnect);
    connect(Socket, &CSocket::DataArrival, this, &Telnet::OnDataArrival);
    connect(Socket, &CSocket::Closed, this, &Telnet::OnSocketClosed);
    connect(Socket, &CSocket::Error, this, &Telnet::OnSocketClosed);
}

Telnet::~Telnet()
{
    // Signals are cut first, so the socket's own close does not call back into an object being
    // destroyed.
    Socket->disconnect(this);
    Socket->Disconnect();
}

// Returns true only when the socket reached the connected state. It returns false on refusal, on
// the give-up timeout, when the event loop ends, or when the object was deleted while waiting. A
// giveUpMs of zero or less waits without limit.
bool Telnet::Connect(const QString &host, qint32 port, int giveUpMs)
{
    QPointer<Telnet> self(this);
    // An open or half-open socket is closed first, and the call waits until the socket reports it
    // closed before connecting anew.
    if (Socket->State != CSocket::StateClosed) {
        Socket->Disconnect();
        while (self && Socket->State != CSocket::StateClosed)
            if (!qhs::ui::WaitForEvents())
                return false;
    }
    if (!self)
        return false;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // A timeout drops the attempt; that leaves the connecting state, so the wait below ends with
    // false.
    connect(&giveUp, &QTimer::timeout, this, [this] { Socket->Disconnect(); });
    if (giveUpMs > 0)
        giveUp.start(giveUpMs);
    Socket->Connect(host, port);
    while (self && Socket->State == CSocket::StateConnecting) {
        // The program ending drops the connection under way instead of waiting it out.
        if (!qhs::ui::WaitForEvents()) {
            if (self)
                Socket->Disconnect();
            return false;
        }
    }
    return self && Socket->State == CSocket::StateConnected;
}

void Telnet::Disconnect()
{
    if (Socket->State != CSocket::StateConnected)
        return;
    QPointer<Telnet> self(this);
    // Listeners get Closed while the socket is still connected; the socket is dropped only if they
    // did not delete this object.
    emit Closed();
    if (self)
        Socket->Disconnect();
}

bool Telnet::IsConnected() const
{
    return Socket->State == CSocket::StateConnected;
}

void Telnet::SendData(const QString &data)
{
    if (!IsConnected())
        return;
    // A data byte 255 goes out doubled so the server does not read it as a command.
    SendBytes(qhs::ByteText::ToBytes(data).replace(QByteArray(1, char(IAC)), QByteArray(2, char(IAC))));
}

void Telnet::SendBytes(const QByteArray &bytes)
{
    Socket->SendData(bytes);
}

void Telnet::OnSocketConnect()
{
    // Negotiation state starts over for each connection. DO SGA is sent below, so it counts as
    // sent; WILL SGA waits for the server's DO.
    m_state = ReceiveState::Data;
    m_sentDoSGA = true;
    m_sentWillSGA = false;
    m_serverEcho = Echo ? EchoState::Asked : EchoState::Off;
    m_localOn.reset();
    m_windowSizeAsked = false;
    // The options offered with WILL count as on, so a later DONT from the server is acknowledged
    // with WONT.
    m_localOn.set(OPT_NAWS);
    m_localOn.set(OPT_TSPEED);
    if (!Terminal.isEmpty())
        m_localOn.set(OPT_TTYPE);
    SendCommand(Echo ? DO : DONT, OPT_ECHO);
    SendCommand(DO, OPT_SGA);
    SendCommand(WILL, OPT_NAWS);
    if (!Terminal.isEmpty())
        SendCommand(WILL, OPT_TTYPE);
    SendCommand(WILL, OPT_TSPEED);
    emit Connected(Socket->RemoteHost);
}

void Telnet::OnSocketClosed()
{
    QPointer<Telnet> self(this);
    emit Closed();
    if (self)
        Socket->Disconnect();
}

void Telnet::OnDataArrival(const QByteArray &binData, const QString &)
{
    // A block delivered while another is processed (a handler ran the event loop) waits its turn.
    m_pending.append(binData);
    // ProcessBlock sets m_busy; a nested delivery only queues its block, and the outer loop below
    // picks it up in arrival order.
    if (m_busy)
        return;
    QPointer<Telnet> self(this);
    while (self && !m_pending.isEmpty()) {
        const QByteArray block = m_pending.takeFirst();
        ProcessBlock(block);
    }
}

void Telnet::ProcessBlock(const QByteArray &block)
{
    QPointer<Telnet> self(this);
    m_busy = true;
    // The busy flag must not stay set when a handler fails part-way.
    struct BusyReset
    {
        QPointer<Telnet> &owner;
        ~BusyReset()
        {
            if (owner)
                owner->m_busy = false;
        }
    } reset{self};
    // Cursor(false) goes out before the block's characters and Cursor(true) after them, the latter
    // only when the object survived the block.
    emit Cursor(false);
    for (const char byte : block) {
        if (!self)
            return;
        ReceiveByte(static_cast<uchar>(byte));
    }
    if (self)
        emit Cursor(true);
}

void Telnet::ReceiveByte(uchar b)
{
    // Example: bytes 255 253 31 move Data to Command to Do, then AnswerDo(31) answers the
    // window-size request; a lone 65 goes out as CharArrival(65).
    switch (m_state) {
    case ReceiveState::Data:
        if (b == IAC)
            m_state = ReceiveState::Command;
        else
            emit CharArrival(b);
        break;
    case ReceiveState::Command:
        switch (b) {
        case DO:
            m_state = ReceiveState::Do;
            break;
        case DONT:
            m_state = ReceiveState::Dont;
            break;
        case WILL:
            m_state = ReceiveState::Will;
            break;
        case WONT:
            m_state = ReceiveState::Wont;
            break;
        case SB:
            m_state = ReceiveState::Subnegotiation;
            m_subCount = 0;
            break;
        // A doubled IAC is one data byte 255.
        case IAC:
            m_state = ReceiveState::Data;
            emit CharArrival(IAC);
            break;
        default:
            m_state = ReceiveState::Data;
            break;
        }
        break;
    case ReceiveState::Do:
    case ReceiveState::Dont:
    case ReceiveState::Will:
    case ReceiveState::Wont: {
        const ReceiveState verb = m_state;
        m_state = ReceiveState::Data;
        // An SE right after a verb is dropped without any answer.
        if (b == SE)
            break;
        if (verb == ReceiveState::Do)
            AnswerDo(b);
        else if (verb == ReceiveState::Dont)
            AnswerDont(b);
        else if (verb == ReceiveState::Will)
            AnswerWill(b);
        else
            AnswerWont(b);
        break;
    }
    case ReceiveState::Subnegotiation:
        // IAC bytes are not stored; the SE that follows one ends the subnegotiation.
        if (b == IAC)
            break;
        if (b == SE) {
            m_state = ReceiveState::Data;
            AnswerSubnegotiation();
            break;
        }
        // Bytes beyond m_sub's capacity are dropped and no longer counted, so the option and SEND
        // code at the front are kept.
        if (m_subCount < static_cast<int>(m_sub.size()))
            m_sub[static_cast<std::size_t>(m_subCount++)] = b;
        break;
    }
}

void Telnet::AnswerDo(uchar option)
{
    TraceCommand("received", DO, option);
    switch (option) {
    case OPT_NAWS:
        m_localOn.set(OPT_NAWS);
        // From now on, SetWindowSize resends the size on each change.
        m_windowSizeAsked = true;
        SendWindowSize();
        break;
    case OPT_SGA:
        // WILL SGA is sent at most once, until a WONT SGA clears the flag.
        if (!m_sentWillSGA) {
            SendCommand(WILL, OPT_SGA);
            m_sentWillSGA = true;
        }
        break;
    case OPT_TTYPE:
        if (Terminal.isEmpty()) {
            SendCommand(WONT, OPT_TTYPE);
        } else {
            m_localOn.set(OPT_TTYPE);
            SendTerminalType();
        }
        break;
    case OPT_TSPEED:
        m_localOn.set(OPT_TSPEED);
        SendTerminalSpeed();
        break;
    case OPT_AUTHENTICATION:
        m_localOn.set(OPT_AUTHENTICATION);
        SendCommand(WILL, OPT_AUTHENTICATION);
        // The reply is WILL and then an IS subnegotiation carrying three zero bytes.
        SendSubnegotiation(OPT_AUTHENTICATION, QByteArray(3, '\0'));
        break;
    default:
        // Every option not listed above is refused.
        SendCommand(WONT, option);
        break;
    }
}

void Telnet::AnswerDont(uchar option)
{
    TraceCommand("received", DONT, option);
    if (option == OPT_SGA) {
        if (!m_sentDoSGA) {
            SendCommand(WONT, OPT_SGA);
            m_sentDoSGA = true;
        }
        return;
    }
    // Resending the window size stops even though NAWS stays marked on until the check below.
    if (option == OPT_NAWS)
        m_windowSizeAsked = false;
    // Only an option of ours that was on is turned off and acknowledged.
    if (m_localOn.test(option)) {
        m_localOn.reset(option);
        SendCommand(WONT, option);
    }
}

void Telnet::AnswerWill(uchar option)
{
    TraceCommand("received", WILL, option);
    if (option == OPT_ECHO) {
        // With Echo off, server echo is refused. With Echo on, only the first WILL is answered, so
        // a repeated WILL does not start a loop of DO replies.
        if (!Echo) {
            SendCommand(DONT, OPT_ECHO);
        } else if (m_serverEcho != EchoState::On) {
            m_serverEcho = EchoState::On;
            SendCommand(DO, OPT_ECHO);
        }
    } else if (option == OPT_SGA) {
        if (!m_sentDoSGA) {
            SendCommand(DO, OPT_SGA);
            m_sentDoSGA = true;
        }
    } else {
        // Any other option the server offers is refused with DONT.
        SendCommand(DONT, option);
    }
}

void Telnet::AnswerWont(uchar option)
{
    TraceCommand("received", WONT, option);
    if (option == OPT_ECHO) {
        // A refusal is final: acknowledged when the server echoed until now, never asked again.
        const bool wasOn = m_serverEcho == EchoState::On;
        m_serverEcho = EchoState::Off;
        if (wasOn)
            SendCommand(DONT, OPT_ECHO);
    } else if (option == OPT_SGA)
        m_sentWillSGA = false;
}

void Telnet::AnswerSubnegotiation()
{
    // Only a SEND request (option, then code 1) is answered; a shorter subnegotiation or any other
    // code is ignored.
    if (m_subCount < 2 || m_sub[1] != SUB_SEND)
        return;
    if (m_sub[0] == OPT_TTYPE)
        SendTerminalType();
    else if (m_sub[0] == OPT_TSPEED)
        SendTerminalSpeed();
}

void Telnet::SendTerminalType()
{
    // WILL goes out again before each IS reply, whether or not it was sent before.
    SendCommand(WILL, OPT_TTYPE);
    SendSubnegotiation(OPT_TTYPE, qhs::ByteText::ToBytes(Terminal));
}

void Telnet::SendTerminalSpeed()
{
    SendCommand(WILL, OPT_TSPEED);
    SendSubnegotiation(OPT_TSPEED, QByteArray(kTerminalSpeed));
}

void Telnet::SendCommand(uchar verb, uchar option)
{
    TraceCommand("sent", verb, option);
    const char bytes[3] = {char(IAC), char(verb), char(option)};
    SendBytes(QByteArray(bytes, 3));
}

void Telnet::SendSubnegotiation(uchar option, const QByteArray &data)
{
    // IAC SB option IS data IAC SE; the data bytes go out as they are.
    QByteArray bytes;
    bytes.append(char(IAC)).append(char(SB)).append(char(option)).append('\0');
    bytes.append(data);
    bytes.append(char(IAC)).append(char(SE));
    SendBytes(bytes);
}

void Telnet::SetWindowSize(int columns, int rows)
{
    // Both values are clamped to 1 through 65535 so they fit the 16-bit fields; an unchanged size
    // sends nothing.
    columns = std::clamp(columns, 1, 0xFFFF);
    rows = std::clamp(rows, 1, 0xFFFF);
    if (columns == m_columns && rows == m_rows)
        return;
    m_columns = columns;
    m_rows = rows;
    if (m_windowSizeAsked && IsConnected())
        SendWindowSize();
}

void Telnet::SendWindowSize()
{
    // IAC SB NAWS width height IAC SE, each 16 bits high byte first, a byte 255 doubled.
    QByteArray size;
    // Example: 80 columns and 24 rows give 0 80 0 24; 255 columns give 0 255 255, since the byte
    // 255 is doubled.
    for (const int value : {m_columns, m_rows})
        for (const int byte : {value >> 8, value & 0xFF}) {
            size.append(char(byte));
            if (byte == IAC)
                size.append(char(IAC));
        }
    QByteArray bytes;
    bytes.append(char(IAC)).append(char(SB)).append(char(OPT_NAWS));
    bytes.append(size);
    bytes.append(char(IAC)).append(char(SE));
    SendBytes(bytes);
}

void Telnet::TraceCommand(const char *direction, uchar verb, uchar option) const
{
    // Negotiation is traced only while Trace is set.
    if (Trace)
        qDebug().noquote() << "telnet" << direction << VerbName(verb) << OptionName(option);
}
