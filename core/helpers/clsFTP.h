#pragma once
// The FTP client of the main program and the query servers: one instance per job. Connects to the
// receiver, moves files and texts in blocks of 16,384 bytes with progress events, renames, deletes,
// manages folders and reports remote file sizes. No call raises an error for a network failure: it
// returns false (or -1/-2, or an empty text) and leaves the reason in GetLastErrorMessage().
// Texts are byte texts (core/helpers/ByteText.h). Sizes and block counts are 64-bit; a local read or write
// error ends a transfer with failure.
#include "platform/inet/FtpSession.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace qhs::inet {
class FtpFile;
}

namespace qhs {

class clsFTP : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kBlockSize = 16384;
    static constexpr quint32 FTP_TRANSFER_TYPE_ASCII = 1;
    static constexpr quint32 FTP_TRANSFER_TYPE_BINARY = 2;
    static constexpr quint32 INTERNET_FLAG_PASSIVE = 0x08000000;

    explicit clsFTP(QObject *parent = nullptr);
    ~clsFTP() override;

    QString GetLastErrorMessage() const { return m_lastError; }
    // True when the last FTPDownloadTextFile stopped because the text grew past the largest answer
    // taken in (GetLastErrorMessage says so in the user's words).
    bool TextTooLarge() const { return m_textTooLarge; }
    // True when the last OpenConnection failed because the server refused the login.
    bool LoginRefused() const { return m_loginRefused; }

    // Raises RunTimeError when sPort is not a 16-bit number.
    bool OpenConnection(const QString &sServer, const QString &sUser, const QString &sPassword,
                        const QString &sPort);
    void CloseConnection();

    bool SimpleFTPPutFile(const QString &sLocal, const QString &sRemote);
    bool SimpleFTPGetFile(const QString &sLocal, const QString &sRemote);
    bool FTPUploadFile(const QString &sLocal, const QString &sRemote);
    bool FTPDownloadFile(const QString &sLocal, const QString &sRemote);
    QString FTPDownloadTextFile(const QString &sRemote);
    bool FTPUploadText(const QString &sText);  // as /hdd/movie/recordings.epl
    bool FTPUploadText2(const QString &sText); // as /tmp/quillhavenConfig
    bool RenameMardle(const QString &sExisting, const QString &sNewName);
    bool DeleteMardle(const QString &sRemote);
    bool CreateFTPDirectory(const QString &sDirectory);
    bool RemoveFTPDirectory(const QString &sDirectory);
    QString GetFTPDirectory();
    bool SetFTPDirectory(const QString &sDir);
    // Size of a remote file; -1 when there is no such file, -2 on an error.
    qint64 GetMardleSize(const QString &sFile);

    // Stops the running transfer after the block in hand (from an event handler during the
    // transfer): the transfer fails with "cancelled" and the connection is closed.
    void AbortTransfer() { m_abort = true; }

    void SetTransferASCII() { m_transferType = FTP_TRANSFER_TYPE_ASCII; }
    void SetTransferBinary() { m_transferType = FTP_TRANSFER_TYPE_BINARY; }
    void SetModeActive() { m_connectionFlags = 0; }
    void SetModePassive() { m_connectionFlags = INTERNET_FLAG_PASSIVE; }

    // Test hook: the timeouts of the next OpenConnection.
    void setTimeouts(const inet::Timeouts &timeouts) { m_session.setTimeouts(timeouts); }

signals:
    void FileTransferProgress(double lCurrentBytes, double lTotalBytes);

private:
    bool FormatFtpError(const inet::InetError &error, const QString &tag);
    bool localError(const QString &tag, const QString &what);
    inet::FtpTransferType transferType() const;
    bool uploadBytes(const QByteArray &bytes, const QString &remotePath);
    // The block download shared by FTPDownloadFile and FTPDownloadTextFile; `sink` takes each block.
    // `toEnd` reads until the transfer ends instead of stopping at the listed size.
    bool downloadBlocks(const QString &sRemote, inet::FtpTransferType type, bool toEnd,
                        const std::function<bool(const QByteArray &)> &sink, bool &sinkFailed);

    inet::FtpSession m_session;
    quint32 m_transferType = FTP_TRANSFER_TYPE_ASCII;
    quint32 m_connectionFlags = 0;
    QString m_downloadText;
    QString m_lastError;
    bool m_loginRefused = false;
    bool m_textTooLarge = false;
    bool m_abort = false;
    // After each block: a requested abort ends the transfer and the connection.
    bool aborted(std::unique_ptr<inet::FtpFile> &remoteFile);
    // Yields to the window's events; true (the transfer and the connection closed) once the program
    // is ending.
    bool programEnding(std::unique_ptr<inet::FtpFile> &remoteFile);
    // Closes the remote file and the connection and keeps the reason; true.
    bool endTransfer(std::unique_ptr<inet::FtpFile> &remoteFile, const QString &reason);
};

} // namespace qhs
