#pragma once
// The port of the receiver's FTP server as the query servers pass it to clsFTP::OpenConnection:
// the receiver always serves FTP on 21. Tests run a simulated receiver on a free port and name it in
// QHS_RECEIVER_FTP_PORT, which the server programs they start inherit.
#include <QString>
#include <QtGlobal>

namespace qhs::mdReceiverFtpPort {

inline QString ReceiverFtpPort()
{
    const QString port = qEnvironmentVariable("QHS_RECEIVER_FTP_PORT");
    return port.isEmpty() ? QStringLiteral("21") : port;
}

} // namespace qhs::mdReceiverFtpPort
