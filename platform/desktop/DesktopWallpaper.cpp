/*
 * Asks the freedesktop desktop portal to set a file as the background and reports the outcome
 * through finished. SetWallpaperFile checks the bus and opens the file. It subscribes to the
 * Response signal of the request object it expects, then sends the call asynchronously. The reply
 * either ends the attempt with an error or moves the subscription to the request path the portal
 * actually named. onResponse maps the portal's answer code to success, cancellation or refusal,
 * and m_running makes callbacks that arrive after finish do nothing.
 */
#include "platform/desktop/DesktopWallpaper.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QUuid>

namespace qhs::platform::desktop {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Wallpaper");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The portal names the request object after our bus name and the token we pass, so the answer
// can be listened for before the call goes out.
QString requestPathFor(const QDBusConnection &bus, const QString &token)
{
    // Example: base service ":1.42" with token "qhsabc" becomes ".../request/1_42/qhsabc".
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace

DesktopWallpaper::DesktopWallpaper(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
}

void DesktopWallpaper::SetWallpaperFile(const QString &path)
{
    // Clears any subscription left by an earlier call. m_running is set first so that every early
    // failure below still goes through finish and emits finished.
    stopListening();
    m_running = true;
    if (!m_bus.isConnected()) {
        finish(false, QStringLiteral("No desktop session bus: %1").arg(m_bus.lastError().message()),
               Failure::NoDesktop);
        return;
    }
    if (!(m_bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        finish(false, QStringLiteral("The desktop session bus cannot pass files"), Failure::NoDesktop);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        finish(false, QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()),
               Failure::FileUnreadable);
        return;
    }
    // The descriptor is duplicated for the message, so the file may close when this returns.
    const QDBusUnixFileDescriptor descriptor(file.handle());

    // Id128 gives 32 hex digits with no braces or dashes, so the token stays a valid object-path
    // element.
    const QString token = QStringLiteral("qhs") + QUuid::createUuid().toString(QUuid::Id128);
    // Subscribed before the call goes out, so a Response sent right after the portal answers is
    // not missed.
    listenForResponse(requestPathFor(m_bus, token));

    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("set-on"), QStringLiteral("background"));
    options.insert(QStringLiteral("show-preview"), false);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("SetWallpaperFile"));
    // The empty first argument is the parent window identifier. The options ask for the background
    // only, without a preview dialog.
    call << QString() << QVariant::fromValue(descriptor) << options;

    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *done;
        // A reply that arrives after finish has already run, for example after a quick Response,
        // is dropped.
        if (!m_running)
            return;
        if (reply.isError()) {
            // Nobody on the bus serves the call: there is no desktop portal for wallpapers.
            const QDBusError::ErrorType type = reply.error().type();
            // These types mean no one handled the call or no answer came. Any other error counts
            // as the portal refusing.
            const bool absent = type == QDBusError::ServiceUnknown || type == QDBusError::UnknownObject ||
                                type == QDBusError::UnknownInterface || type == QDBusError::UnknownMethod ||
                                type == QDBusError::NoReply || type == QDBusError::Timeout;
            finish(false, reply.error().message(), absent ? Failure::NoDesktop : Failure::Refused);
            return;
        }
        // An older portal may ignore the token and name the request object itself.
        const QString path = reply.value().path();
        if (path != m_requestPath)
            listenForResponse(path);
    });
}

void DesktopWallpaper::listenForResponse(const QString &requestPath)
{
    stopListening();
    m_requestPath = requestPath;
    // A string-based SLOT connection: the signature must match onResponse's declaration exactly,
    // and stopListening passes the same arguments to undo it.
    m_bus.connect(kService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
}

void DesktopWallpaper::stopListening()
{
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(kService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    m_requestPath.clear();
}

void DesktopWallpaper::onResponse(uint response, const QVariantMap &)
{
    if (!m_running)
        return;
    // Portal codes: 0 is success, 1 is cancelled by the user, and any other value is treated as a
    // refusal.
    if (response == 0)
        finish(true, QString());
    else if (response == 1)
        finish(false, QStringLiteral("The wallpaper change was cancelled"), Failure::Cancelled);
    else
        finish(false, QStringLiteral("The desktop did not set the wallpaper"), Failure::Refused);
}

void DesktopWallpaper::finish(bool ok, const QString &error, Failure why)
{
    // Unsubscribes and clears m_running before emitting. A slot that starts a new request from
    // finished therefore begins with a clean state.
    stopListening();
    m_running = false;
    m_failure = why;
    emit finished(ok, error);
}

} // namespace qhs::platform::desktop
