#pragma once
// An FTP session over one libcurl easy handle whose control connection is reused for every command.
// Every call blocks its caller and keeps the Qt event loop running meanwhile. Remote paths are
// bytes (the caller converts its text); a relative path is taken from the current directory.
// Paths holding a line break or NUL are refused, so no path can add a command of its own.
#include "platform/inet/FtpListing.h"
#include "platform/inet/InetTypes.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

struct curl_slist;

namespace qhs::inet {

class CurlTransfer;
class FtpFile;

enum class FtpTransferType { Ascii, Binary };

class FtpSession
{
public:
    FtpSession();
    ~FtpSession();
    FtpSession(const FtpSession &) = delete;
    FtpSession &operator=(const FtpSession &) = delete;

    void setTimeouts(const Timeouts &timeouts) { m_timeouts = timeouts; }

    // Logs in (closing a connection that is open); the mode holds for this connection.
    bool connect(const QString &host, quint16 port, const QString &user, const QString &password,
                 bool passive);
    void disconnect();
    bool isConnected() const { return m_connected; }

    QByteArray currentDirectory() const { return m_cwd; }
    bool setCurrentDirectory(const QByteArray &dir);

    bool list(const QByteArray &dir, QByteArray &listing);
    bool listEntries(const QByteArray &dir, QList<FtpEntry> &entries);
    // The first entry matching `path` (its last part may hold "*" and "?"); error NoMoreFiles when none.
    bool findFirstFile(const QByteArray &path, FtpEntry &entry);
    // The entry whose name is exactly the last part of `path` ("*" and "?" are plain characters);
    // error NoMoreFiles when there is none.
    bool findFile(const QByteArray &path, FtpEntry &entry);

    bool putFile(const QString &localPath, const QByteArray &remote, FtpTransferType type);
    bool getFile(const QByteArray &remote, const QString &localPath, bool overwrite, FtpTransferType type);
    bool rename(const QByteArray &from, const QByteArray &to);
    bool deleteFile(const QByteArray &remote);
    bool makeDirectory(const QByteArray &dir);
    bool removeDirectory(const QByteArray &dir);

    enum class OpenMode { Read, Write };
    // Opens a remote file for block reads or block writes; null on failure (see lastError()).
    // Only one file is open at a time, and no other call runs while it is open.
    std::unique_ptr<FtpFile> openFile(const QByteArray &remote, OpenMode mode, FtpTransferType type);

    const InetError &lastError() const { return m_error; }

    // The absolute form of a remote path.
    QByteArray absolutePath(const QByteArray &remote) const;

private:
    friend class FtpFile;

    bool begin(); // false (and error set) when not connected, busy or closed
    void end() { m_busy = false; }
    bool checkPath(const QByteArray &path);
    void prepare(const QByteArray &url);
    QByteArray urlFor(const QByteArray &absolute, bool directory) const;
    bool runQuote(const QList<QByteArray> &commands);
    bool fail(int code, const QString &message);
    // The first entry of the folder of `path` whose name `matches` the last part of `path`.
    bool findEntry(const QByteArray &path, FtpEntry &entry,
                   const std::function<bool(const QByteArray &part, const QByteArray &name)> &matches);
    bool finishTransfer();
    void setTransferType(FtpTransferType type);

    std::unique_ptr<CurlTransfer> m_transfer;
    curl_slist *m_typeAscii = nullptr;
    curl_slist *m_typeBinary = nullptr;
    Timeouts m_timeouts;
    QByteArray m_host;
    quint16 m_port = 21;
    QByteArray m_user;
    QByteArray m_password;
    bool m_passive = false;
    bool m_connected = false;
    bool m_busy = false;
    QByteArray m_cwd = "/";
    InetError m_error;
};

} // namespace qhs::inet
