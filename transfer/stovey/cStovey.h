#pragma once
// Stovey: modification dates of files on the receiver by FTP MDTM over one open session.
//
//   cStovey dates;
//   if (dates.Connect(ip, login, password, "21"))
//       for (...) date = dates.FtpGetFileDate("/hdd/movie/x.ts");   // "YYYYMMDDhhmmss" or ""
//   dates.DisConnect();
//
// Every object has its own connection; these calls block but keep the caller's events served.
//
// The asynchronous session runs on the library's own thread, so nothing waits on the caller's:
//
//   dates.BeginSession(ip, login, password, "21");    // SessionOpened(loggedIn) follows
//   dates.AskFileDate(key, "/hdd/movie/x.eit");        // FileDate(key, date) follows, in order
//   dates.EndSession();                                // SessionEnded once all are answered
//   dates.CancelSession();                             // or: ends at once, nothing follows
//
// DatesFailed tells why the dates that follow it are empty.
#include "transfer/stovey/DateFault.h"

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
class FileDateWorker;
} // namespace qhs::stovey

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

    // Starts the asynchronous session (a running one is cancelled first). Without a login every
    // asked date is empty.
    void BeginSession(const QString &aIP, const QString &aLogin, const QString &aPassword,
                      const QString &aPort);
    // Asks one file's date; `key` comes back with it. Throws qhs::RunTimeError without a session.
    void AskFileDate(qint64 key, const QString &aFileName);
    // The session closes once every asked date is answered.
    void EndSession();
    // Ends the session at once: no signal of it follows.
    void CancelSession();
    bool SessionRuns() const { return m_session != nullptr; }

    // How long connecting and each reply may take (60 s unless set).
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

signals:
    void SessionOpened(bool loggedIn);
    void FileDate(qint64 key, const QString &date);
    void DatesFailed(qhs::stovey::DateFault fault);
    void SessionEnded();

private:
    bool cmdConnectClick();
    qhs::stovey::formMain &worker(const char *procedure);

    std::unique_ptr<qhs::stovey::formMain> m_worker;
    // The running asynchronous session and the object its results are posted to: deleting that
    // object drops what the session posted before it was cancelled.
    qhs::stovey::FileDateWorker *m_session = nullptr;
    QObject *m_sessionContext = nullptr;
    int m_timeoutMs = 60000;
};
