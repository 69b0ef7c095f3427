#pragma once
// Sets the desktop background through the freedesktop desktop portal (the Wallpaper interface),
// which stands in for the system call that sets the wallpaper. Desktops with a portal back end for
// it (GNOME's) answer; elsewhere the request fails and says why.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace qhs::platform::desktop {

class DesktopWallpaper : public QObject
{
    Q_OBJECT
public:
    explicit DesktopWallpaper(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                              QObject *parent = nullptr);

    // Hands the picture file to the portal as an open descriptor, for the background only and
    // without a preview. Returns at once; finished() follows exactly once per call.
    void SetWallpaperFile(const QString &path);

    // Why the last call failed, for the user's own words (the error text is the developer's).
    enum class Failure { None, NoDesktop, FileUnreadable, Cancelled, Refused };
    Failure failure() const { return m_failure; }

signals:
    // ok false: error says why (no portal, refused, file unreadable).
    void finished(bool ok, const QString &error);

private slots:
    void onResponse(uint response, const QVariantMap &results);

private:
    void listenForResponse(const QString &requestPath);
    void stopListening();
    void finish(bool ok, const QString &error, Failure why = Failure::None);

    QDBusConnection m_bus;
    QString m_requestPath;
    bool m_running = false;
    Failure m_failure = Failure::None;
};

} // namespace qhs::platform::desktop
