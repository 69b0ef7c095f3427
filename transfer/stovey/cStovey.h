#pragma once
// Stovey: modification dates of files on the receiver by FTP MDTM over one open session.
//
//   cStovey dates;
//   if (dates.Connect(ip, login, password, "21"))
//       for (...) date = dates.FtpGetFileDate("/hdd/movie/x.ts");   // "YYYYMMDDhhmmss" or ""
//   dates.DisConnect();
//
// Every object has its own connection; calls block but keep the caller's events served.
#include <QObject>
#include <QString>
#include <memory>

#if defined(QHS_STOVEY_LIBRARY)
#define QHS_STOVEY_EXPORT Q_DECL_EXPORT
#else
#define QHS_STOVEY_EXPORT Q_DECL_IMPORT
#endif

namespace qhs::stovey {
class formMain;
}

class QHS_STOVEY_EXPORT cStovey : public QObject
{
    Q_OBJECT
public:
    explicit cStovey(QObject *parent = nullptr);
    ~cStovey() override;

    // Connects and logs in; a previous session of this object is closed first.
    bool Connect(const QString &aIP, const QString &aLogin, const QString &aPassword, const QString &aPort);
    // The file's date as 14 digits YYYYMMDDhhmmss, or an empty text. Throws qhs::RunTimeError
    // when Connect was never called or DisConnect came after it.
    QString FtpGetFileDate(const QString &aFileName);
    // Closes the session. Throws qhs::RunTimeError without a session.
    void DisConnect();

    // How long connecting and each reply may take (60 s unless set).
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

private:
    bool cmdConnectClick();
    qhs::stovey::formMain &worker(const char *procedure);

    std::unique_ptr<qhs::stovey::formMain> m_worker;
    int m_timeoutMs = 60000;
};
