#pragma once
// Corvath's hidden worker: makes the receiver write its screenshot files, fetches them by FTP into
// the cache folder, converts the OSD picture to GIF and reads the TV picture's format.
#include "core/helpers/clsFTP.h"
#include "servers/common/QueryWorker.h"
#include "servers/screenshot/ScreenFormat.h"

#include <optional>

namespace qhs::corvath {

class frmMain : public servers::QueryWorker
{
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;

    // Request values, copied from GetScreenShot.
    qint16 aType = 0;
    QString aIP;
    QString aPassword;
    QString aLogin;
    QString aPort;
    // The cache folder that receives the pictures.
    QString cacheFolder;
    // The TV picture's format as the page stated it (the server's mdVariablen).
    ScreenFormat format;

    QTimer &TimerStart() { return TimerAction(); }

    // The temporary files in the cache folder.
    static QString TvPictureFile(const QString &folder) { return folder + QStringLiteral("/qhs_2.bmp"); }
    static QString OsdPictureFile(const QString &folder) { return folder + QStringLiteral("/qhs_1.png"); }
    static QString OsdGifFile(const QString &folder) { return folder + QStringLiteral("/qhs_1.gif"); }

protected:
    void runAction(qint16 action) override;
    // Any run-time error of the job ends it with ConnectionError carrying the error's description.
    void jobFailed(qint16 action, const QString &error) override;

private:
    void GetScreenShot();
    // Fetches one picture through the job's FTP session, logging in when it is not open yet; throws
    // with a description when the file could not be fetched. Returns false (after ConnectionError)
    // when the FTP connection failed.
    bool DownloadPicture(std::optional<clsFTP> &session, const QString &remote, const QString &local);
    QString fetch(const QString &address, bool *requestSent = nullptr);
    void ConnectionFailure();
    QString text(qint16 id) const;
};

} // namespace qhs::corvath
