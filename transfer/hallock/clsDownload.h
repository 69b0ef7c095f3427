#pragma once
// Hallock: downloads one file by an HTTP/1.1 GET into a local file, in the background of the
// caller's event loop, and reports by signals.
//
//   auto *download = new clsDownload(owner);
//   connect(download, &clsDownload::Progress, ...);          // bytes written, file size (0 unknown)
//   connect(download, &clsDownload::Finished, ...);          // the file is complete
//   connect(download, &clsDownload::DownloadFailed, ...);    // no file: see the description
//   if (!download->DoDownload(url, localFile)) ...           // it has shown its own message box
//
// Exactly one of Finished and DownloadFailed follows a DoDownload that returned true, unless
// AbortDownload comes first (then neither). A failed download leaves no local file.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QTcpSocket;

namespace qhs::hallock {
class ChunkedBody;
}

#if defined(QHS_HALLOCK_LIBRARY)
#define QHS_HALLOCK_EXPORT Q_DECL_EXPORT
#else
#define QHS_HALLOCK_EXPORT Q_DECL_IMPORT
#endif

class QHS_HALLOCK_EXPORT clsDownload : public QObject
{
    Q_OBJECT
public:
    explicit clsDownload(QObject *parent = nullptr);
    ~clsDownload() override;

    // Takes "http://host[:port]/path" (prefix in any letter case, port 80 unless given) and starts
    // the connection. True once the attempt has started; false after its own error message box.
    bool DoDownload(const QString &strURL, const QString &strLocalFile);
    // Ends the transfer at once; no signal follows.
    void AbortDownload();

    // How long connecting, and then each wait for more data, may take before the download fails.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

signals:
    // The request has been sent.
    void Start();
    // After each piece written: body bytes written so far, the announced size (0 when unknown).
    void Progress(qint64 BytesLoaded, qint64 FileSize);
    // The whole body is in the local file.
    void Finished();
    // The download failed (no connection, an answer other than 200, a body cut short, a local
    // write error); the local file has been removed.
    void DownloadFailed(const QString &description);

private:
    void Winsock1_Connect();
    void Winsock1_DataArrival();
    void Winsock1_Close();
    void Winsock1_Error();
    bool takeHeader();
    bool appendBody(const QByteArray &piece);
    bool bodyComplete() const;
    void fail(const QString &description);
    void finish();
    void dropSocket();

    QString m_host;
    quint16 m_port = 80;
    QString m_path;
    QString m_localFile;
    bool m_headerSeen = false;
    bool m_finished = false;
    bool m_chunked = false;
    bool m_hasLength = false;
    qint64 m_bytesLoaded = 0;
    qint64 m_fileSize = 0;
    QByteArray m_headerBuffer;
    std::unique_ptr<qhs::hallock::ChunkedBody> m_chunks;
    QTcpSocket *mSockCtrl = nullptr;
    QTimer m_watchdog;
    int m_timeoutMs = 60000;
};
