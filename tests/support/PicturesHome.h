#pragma once
// HOME pointed at a test's folder, so the pictures folder (which follows HOME when no user-dirs
// file says otherwise) and the cache folder lie inside it; the screenshot settings save there.
// The previous HOME comes back when it ends.
#include "core/settings/mdFolder.h"
#include "core/settings/mdSettings.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport {

class PicturesHome
{
public:
    explicit PicturesHome(const QString &home) : m_home(home), m_oldHome(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
        QDir().mkpath(pictures());
        QDir().mkpath(qhs::mdFolder::GetInternetCacheFolder());
        qhs::UserSettings.CorvathInitialDir = pictures();
    }
    ~PicturesHome() { qputenv("HOME", m_oldHome); }
    PicturesHome(const PicturesHome &) = delete;
    PicturesHome &operator=(const PicturesHome &) = delete;

    QString pictures() const { return m_home + QStringLiteral("/Pictures"); }

private:
    QString m_home;
    QByteArray m_oldHome;
};

} // namespace testsupport
