#pragma once
// Client side of the telnet protocol for a console on the receiver: answers the option
// negotiation for a VT100 terminal (80 x 25 unless told its size), strips the protocol bytes and
// hands every data byte to its user through CharArrival.
#include "platform/socket/CSocket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <bitset>
#include <initializer_list>

class Telnet : public QObject
{
    Q_OBJECT
public:
    static constexpr qint32 kDefaultPort = 23;
    // How long the windows wait for a host that does not answer.
    static constexpr int kGiveUpMs = 10000;

    explicit Telnet(QObject *parent = nullptr);
    ~Telnet() override;

    CSocket *Socket;
    // Terminal type offered to the server; empty refuses the terminal-type option.
    QString Terminal = QStringLiteral("VT100");
    bool Echo = true;
    bool Trace = false;

    // Connects and waits (handling events) until the connection is made or has failed; a host that
    // does not answer is given up after giveUpMs (0: the socket's own time-out, minutes).
    bool Connect(const QString &host, qint32 port = kDefaultPort, int giveUpMs = 0);
    void Disconnect();
    bool IsConnected() const;
    void SendData(const QString &data);
    // The terminal's size in cells, told to the server as the window size once it asked for it
    // and again at every change.
    void SetWindowSize(int columns, int rows);

signals:
    void Connected(const QString &host);
    void Closed();
    void Cursor(bool visible);
    void CharArrival(uchar ch);

private:
    enum class ReceiveState { Data, Command, Do, Dont, Will, Wont, Subnegotiation };

    void OnSocketConnect();
    void OnDataArrival(const QByteArray &binData, const QString &remoteHostIP);
    void OnSocketClosed();
    void ProcessBlock(const QByteArray &block);
    void ReceiveByte(uchar b);
    void AnswerDo(uchar option);
    void AnswerDont(uchar option);
    void AnswerWill(uchar option);
    void AnswerWont(uchar option);
    void AnswerSubnegotiation();
    void SendCommand(uchar verb, uchar option);
    void SendSubnegotiation(uchar option, const QByteArray &data);
    void SendTerminalType();
    void SendTerminalSpeed();
    void SendWindowSize();
    void SendBytes(const QByteArray &bytes);
    void TraceCommand(const char *direction, uchar verb, uchar option) const;

    ReceiveState m_state = ReceiveState::Data;
    std::array<quint16, 11> m_sub{};
    int m_subCount = 0;
    bool m_sentDoSGA = false;
    bool m_sentWillSGA = false;
    // The usual option rules: a refusal (WONT, DONT) is answered only when it turns off an option
    // that was on, so a peer that refuses cannot start an endless exchange.
    enum class EchoState { Off, Asked, On };
    EchoState m_serverEcho = EchoState::Off;
    std::bitset<256> m_localOn; // options we offered (WILL) and that were not refused
    bool m_busy = false;
    bool m_windowSizeAsked = false; // the server said DO NAWS
    int m_columns = 80;
    int m_rows = 25;
    // Blocks that arrived while another was being processed; handled right after it.
    QList<QByteArray> m_pending;
};
