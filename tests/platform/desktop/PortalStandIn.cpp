// A stand-in desktop portal for the wallpaper tests: owns org.freedesktop.portal.Desktop on the
// bus it is given, records every SetWallpaperFile call into a file and answers the request with
// the response code it is given. Ends by itself after a minute.
//
//   qhs-portal-standin <bus address> <record file> <response code>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

// Exported by main at /org/freedesktop/portal/desktop. The Q_CLASSINFO line makes its slots appear
// under org.freedesktop.portal.Wallpaper. Its one slot both records the call and answers it later
// with a Request signal.
class Wallpaper : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")
public:
    Wallpaper(QDBusConnection bus, QString recordFile, uint response)
        : m_bus(bus), m_recordFile(std::move(recordFile)), m_response(response)
    {
    }

public slots:
    // QtDBus fills a trailing QDBusMessage parameter with the incoming call, so callers send only
    // the window, the descriptor and the options. The message is needed here only for the sender's
    // unique name.
    QDBusObjectPath SetWallpaperFile(const QString &parentWindow, const QDBusUnixFileDescriptor &fd,
                                     const QVariantMap &options, const QDBusMessage &message)
    {
        // What the descriptor points at, and the first bytes read through it.
        const QString link =
            QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd.fileDescriptor()));
        char head[2] = {0, 0};
        // pread at offset 0 leaves the descriptor's file position where the caller left it. got is
        // -1 on error and 0 or 1 for a short file, so the head line below takes max(got, 0) bytes.
        const ssize_t got = pread(fd.fileDescriptor(), head, 2, 0);
        QFile record(m_recordFile);
        // Append keeps every call made during one run in the same file. If the open fails, nothing
        // is recorded, but the call is still answered.
        if (record.open(QIODevice::WriteOnly | QIODevice::Append)) {
            // Each call adds five key=value lines. A missing option gives an empty value, as in
            // "set-on=".
            const QStringList lines{
                QStringLiteral("parent=") + parentWindow, QStringLiteral("file=") + link,
                QStringLiteral("head=") + QString::fromLatin1(head, got > 0 ? int(got) : 0),
                QStringLiteral("set-on=") + options.value(QStringLiteral("set-on")).toString(),
                QStringLiteral("show-preview=") + options.value(QStringLiteral("show-preview")).toString()};
            record.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        }
        // The unique name drops its leading colon and turns dots into underscores: ":1.42" becomes
        // "1_42". This matches the request path the portal convention has the caller predict.
        QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        // Without a handle_token option, the path ends in an empty last segment.
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // The reply carrying the path is sent when this slot returns. Sending the Response 20 ms
        // later lets the caller see that path before the signal arrives.
        QTimer::singleShot(20, this, [this, path] {
            QDBusMessage signal = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            // The Response body is the configured code followed by an empty results map.
            signal << m_response << QVariantMap();
            m_bus.send(signal);
        });
        return QDBusObjectPath(path);
    }

private:
    // Kept so that the delayed lambda can still send after the slot has returned.
    QDBusConnection m_bus;
    QString m_recordFile;
    uint m_response;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: qhs-portal-standin <bus address> <record file> <response>\n");
        return 2;
    }
    QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("portal"));
    // toUInt gives 0 for text that is not a number, so a malformed response argument answers with
    // code 0.
    Wallpaper wallpaper(bus, QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]).toUInt());
    // The object is exported before the well-known name is claimed, so anyone who sees the name
    // already finds the object. Either step failing ends the program with code 1.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &wallpaper,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "portal stand-in: cannot register on the bus\n");
        return 1;
    }
    // PrivateBus::startPortal waits for this line. The flush is needed because stdout to a pipe is
    // block-buffered and the line would otherwise sit unsent.
    std::printf("ready\n");
    std::fflush(stdout);
    // Ends the run after 60000 ms, so a test that never stops the process cannot leave it behind.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

#include "PortalStandIn.moc"
