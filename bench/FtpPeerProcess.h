#pragma once
// The tests' pyftpdlib server (tests/transfer/ftp_peer.py) for a benchmark: serves `root` on
// 127.0.0.1 until `server` is closed; its port, 0 when it did not start.
#include <QProcess>
#include <QString>

namespace bench {

inline quint16 StartFtpPeer(QProcess &server, const QString &root)
{
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(QHS_BENCH_SOURCE_DIR "/tests/transfer/ftp_peer.py"),
                  QStringLiteral("--root"), root, QStringLiteral("--lifetime"), QStringLiteral("600")});
    if (!server.waitForStarted() || !server.waitForReadyRead(15000))
        return 0;
    return quint16(server.readLine().trimmed().mid(6).toUInt());
}

} // namespace bench
