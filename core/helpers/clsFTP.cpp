#include "core/helpers/clsFTP.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/mdLanguage.h"
#include "platform/inet/FtpFile.h"
#include "platform/ui/DoEvents.h"

#include <QFile>
#include <cmath>
#include <curl/curl.h>

namespace qhs {

namespace {

const QString kRecordingsList = QStringLiteral("/hdd/movie/recordings.epl");
const QString kPluginCommandFile = QStringLiteral("/tmp/quillhavenConfig");
constexpr quint16 kDefaultFtpPort = 21;

QByteArray remoteBytes(const QString &path)
{
    return ByteText::ToBytes(path);
}

// The port text as a 16-bit signed number, rounded half to even as the conversion of the
// original does; anything else is a run-time error for the caller.
qint16 portNumber(const QString &sPort)
{
    bool ok = false;
    const double value = sPort.trimmed().toDouble(&ok);
    if (!ok) {
        throw RunTimeError(ErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("clsFTP"));
    }
    const double rounded = std::nearbyint(value);
    if (rounded < -32768.0 || rounded > 32767.0) {
        throw RunTimeError(ErrOverflow, QStringLiteral("Overflow"), QStringLiteral("clsFTP"));
    }
    return qint16(rounded);
}

} // namespace

clsFTP::clsFTP(QObject *parent) : QObject(parent) {}

clsFTP::~clsFTP() = default;

bool clsFTP::FormatFtpError(const inet::InetError &error, const QString &tag)
{
    // When the server refused a command, its own reply says best what went wrong.
    if (!error.serverResponse.isEmpty() && tag != QStringLiteral("InternetConnect")) {
        m_lastError = error.serverResponse;
    } else {
        m_lastError = tag + QStringLiteral(" error code: ") + QString::number(error.code) +
                      QStringLiteral(" Message: ") + error.message;
    }
    return false;
}

bool clsFTP::localError(const QString &tag, const QString &what)
{
    return FormatFtpError(inet::InetError{inet::InetError::LocalFile, what, QString()}, tag);
}

inet::FtpTransferType clsFTP::transferType() const
{
    return m_transferType == FTP_TRANSFER_TYPE_BINARY ? inet::FtpTransferType::Binary
                                                      : inet::FtpTransferType::Ascii;
}

bool clsFTP::OpenConnection(const QString &sServer, const QString &sUser, const QString &sPassword,
                            const QString &sPort)
{
    const qint16 port = portNumber(sPort);
    CloseConnection();
    const quint16 wirePort = port == 0 ? kDefaultFtpPort : quint16(port);
    m_loginRefused = false;
    m_abort = false;
    if (!m_session.connect(sServer, wirePort, sUser, sPassword, m_connectionFlags == INTERNET_FLAG_PASSIVE)) {
        const inet::InetError &error = m_session.lastError();
        m_loginRefused =
            error.code == CURLE_LOGIN_DENIED || error.serverResponse.startsWith(QLatin1String("530"));
        return FormatFtpError(error, QStringLiteral("InternetConnect"));
    }
    return true;
}

void clsFTP::CloseConnection()
{
    if (m_session.isConnected()) {
        m_session.disconnect();
    }
}

bool clsFTP::SimpleFTPPutFile(const QString &sLocal, const QString &sRemote)
{
    if (!m_session.putFile(sLocal, remoteBytes(sRemote), transferType())) {
        return FormatFtpError(m_session.lastError(), QStringLiteral("SimpleFtpPutFile"));
    }
    return true;
}

bool clsFTP::SimpleFTPGetFile(const QString &sLocal, const QString &sRemote)
{
    if (!m_session.getFile(remoteBytes(sRemote), sLocal, true, transferType())) {
        return FormatFtpError(m_session.lastError(), QStringLiteral("SimpleFtpGetFile"));
    }
    return true;
}

bool clsFTP::aborted(std::unique_ptr<inet::FtpFile> &remoteFile)
{
    if (!m_abort) {
        return false;
    }
    m_abort = false;
    return endTransfer(remoteFile, QStringLiteral("The transfer was cancelled"));
}

bool clsFTP::endTransfer(std::unique_ptr<inet::FtpFile> &remoteFile, const QString &reason)
{
    remoteFile.reset();
    CloseConnection();
    localError(QStringLiteral("Transfer"), reason);
    return true;
}

bool clsFTP::programEnding(std::unique_ptr<inet::FtpFile> &remoteFile)
{
    // Between blocks the window's events run; once the program ends, the transfer ends with it.
    return !ui::DoEvents() &&
           endTransfer(remoteFile, QStringLiteral("The transfer was stopped: the program is ending"));
}

bool clsFTP::FTPUploadFile(const QString &sLocal, const QString &sRemote)
{
    // 1. Trimmed paths; nothing to do without both.
    const QString local = sLocal.trimmed();
    const QString remote = sRemote.trimmed();
    if (local.isEmpty() || remote.isEmpty()) {
        return false;
    }
    // 2. The local file first: the remote file is not touched when it can't be read.
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly)) {
        return localError(QStringLiteral("ReadFile"), file.errorString());
    }
    const qint64 total = file.size();
    const qint64 blocks = total / kBlockSize;
    // 3. Open the remote file for writing (creates or empties it).
    std::unique_ptr<inet::FtpFile> remoteFile =
        m_session.openFile(remoteBytes(remote), inet::FtpSession::OpenMode::Write, transferType());
    if (!remoteFile) {
        return FormatFtpError(m_session.lastError(), QStringLiteral("FtpOpenFile:PutFile"));
    }
    // 4. Whole blocks, then 5. the tail.
    qint64 sent = 0;
    const qint64 tail = total % kBlockSize;
    for (qint64 block = 0; block <= blocks; ++block) {
        const qint64 size = block < blocks ? kBlockSize : tail;
        if (size == 0) {
            break;
        }
        const QByteArray data = file.read(size);
        if (data.size() != size) {
            // Ending the remote file here would leave a short copy behind reported as good.
            remoteFile.reset();
            return localError(QStringLiteral("ReadFile"), file.errorString());
        }
        if (!remoteFile->write(data)) {
            const inet::InetError error = remoteFile->lastError();
            remoteFile.reset();
            return FormatFtpError(error, QStringLiteral("InternetWriteFile"));
        }
        sent += size;
        if (block < blocks) {
            if (programEnding(remoteFile)) {
                return false;
            }
            emit FileTransferProgress(double(sent), double(total));
            if (aborted(remoteFile)) {
                return false;
            }
        }
    }
    // 6. Final event, then close both files; the server's answer to the end of the file counts.
    emit FileTransferProgress(double(sent), double(sent));
    file.close();
    if (!remoteFile->close()) {
        return FormatFtpError(remoteFile->lastError(), QStringLiteral("InternetWriteFile"));
    }
    return true;
}

bool clsFTP::downloadBlocks(const QString &sRemote, inet::FtpTransferType type, bool toEnd,
                            const std::function<bool(const QByteArray &)> &sink, bool &sinkFailed)
{
    sinkFailed = false;
    // 2. The remote size decides the blocks; an empty, absent or unreadable file gives nothing.
    const qint64 total = GetMardleSize(sRemote);
    if (total == -1) {
        return localError(QStringLiteral("FtpFindFirstFile"),
                          QStringLiteral("The file is not on the receiver: ") + sRemote);
    }
    if (total == 0) {
        return localError(QStringLiteral("FtpFindFirstFile"),
                          QStringLiteral("The file is empty: ") + sRemote);
    }
    if (total < 0) {
        return false;
    }
    // 3. Open the remote file for reading.
    std::unique_ptr<inet::FtpFile> remoteFile =
        m_session.openFile(remoteBytes(sRemote), inet::FtpSession::OpenMode::Read, type);
    if (!remoteFile) {
        return FormatFtpError(m_session.lastError(), QStringLiteral("FtpOpenFile:GetFile"));
    }
    // 5. Whole blocks, then 6. the tail. Read to the end, the listed size is only the expected
    // total: a file read to the end is never cut short.
    const qint64 blocks = total / kBlockSize;
    const qint64 tail = total % kBlockSize;
    qint64 received = 0;
    for (qint64 block = 0; toEnd || block <= blocks; ++block) {
        const qint64 size = toEnd || block < blocks ? kBlockSize : tail;
        if (size == 0) {
            break;
        }
        QByteArray data;
        const bool read = remoteFile->read(data, size);
        if (!read || (!toEnd && data.size() != size)) {
            const inet::InetError error = remoteFile->lastError();
            remoteFile.reset();
            return FormatFtpError(
                error.isError()
                    ? error
                    : inet::InetError{inet::InetError::LocalFile, QStringLiteral("The file ended early"), {}},
                QStringLiteral("InternetReadFile"));
        }
        if (!data.isEmpty() && !sink(data)) {
            sinkFailed = true;
            return false;
        }
        received += data.size();
        const bool last = toEnd ? data.size() < size : block >= blocks;
        if (programEnding(remoteFile)) {
            return false;
        }
        emit FileTransferProgress(double(received), last ? double(received) : double(qMax(total, received)));
        if (aborted(remoteFile)) {
            return false;
        }
        if (toEnd && last) {
            break;
        }
    }
    // 7. Close the remote file (a longer file than announced is cut at the announced size).
    remoteFile->close();
    return true;
}

bool clsFTP::FTPDownloadFile(const QString &sLocal, const QString &sRemote)
{
    // 1. Trimmed paths; nothing to do without both.
    const QString local = sLocal.trimmed();
    const QString remote = sRemote.trimmed();
    if (local.isEmpty() || remote.isEmpty()) {
        return false;
    }
    // 4. The local file is created (or emptied) only once the remote file is there to read.
    QFile file(local);
    bool opened = false;
    bool sinkFailed = false;
    const bool ok = downloadBlocks(
        remote, transferType(), false,
        [&](const QByteArray &data) {
            if (!opened) {
                opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
                if (!opened) {
                    return false;
                }
            }
            return file.write(data) == data.size();
        },
        sinkFailed);
    if (sinkFailed) {
        return localError(QStringLiteral("WriteFile"), file.errorString());
    }
    if (!ok) {
        return false;
    }
    if (!file.flush()) {
        return localError(QStringLiteral("WriteFile"), file.errorString());
    }
    file.close();
    return true;
}

QString clsFTP::FTPDownloadTextFile(const QString &sRemote)
{
    const QString remote = sRemote.trimmed();
    if (remote.isEmpty()) {
        return QString();
    }
    m_downloadText.clear();
    m_textTooLarge = false;
    bool sinkFailed = false;
    // Texts travel in binary type and to the end of the transfer: the server's line-end
    // conversion in ASCII type would change their length and their bytes.
    const bool ok = downloadBlocks(
        remote, inet::FtpTransferType::Binary, true,
        [&](const QByteArray &data) {
            // A text without end is not taken in.
            if (m_downloadText.size() + data.size() > inet::MaxAnswerBytes)
                return false;
            m_downloadText += ByteText::FromBytes(data);
            return true;
        },
        sinkFailed);
    m_textTooLarge = sinkFailed;
    if (sinkFailed) {
        // The reason alone is what the user reads.
        const QString reason = mdLanguage::LoadLanguageString(3782).arg(inet::MaxAnswerBytes / (1024 * 1024));
        FormatFtpError(inet::InetError{inet::InetError::TooLarge, reason, reason},
                       QStringLiteral("FtpReadFile"));
    }
    if (!ok) {
        m_downloadText.clear();
        return QString();
    }
    return m_downloadText;
}

bool clsFTP::uploadBytes(const QByteArray &bytes, const QString &remotePath)
{
    // Binary type: the file arrives with exactly these bytes (CRLF line ends included).
    std::unique_ptr<inet::FtpFile> remoteFile = m_session.openFile(
        remoteBytes(remotePath), inet::FtpSession::OpenMode::Write, inet::FtpTransferType::Binary);
    if (!remoteFile) {
        return FormatFtpError(m_session.lastError(), QStringLiteral("FtpOpenFile:PutFile"));
    }
    if (!remoteFile->write(bytes) || !remoteFile->close()) {
        const inet::InetError error = remoteFile->lastError();
        remoteFile.reset();
        return FormatFtpError(error, QStringLiteral("InternetWriteFile"));
    }
    return true;
}

bool clsFTP::FTPUploadText(const QString &sText)
{
    if (sText.isEmpty()) {
        return false;
    }
    return uploadBytes(ByteText::ToBytes(sText), kRecordingsList);
}

bool clsFTP::FTPUploadText2(const QString &sText)
{
    if (sText.isEmpty()) {
        return false;
    }
    return uploadBytes(ByteText::ToBytes(sText), kPluginCommandFile);
}

bool clsFTP::RenameMardle(const QString &sExisting, const QString &sNewName)
{
    if (!m_session.rename(remoteBytes(sExisting), remoteBytes(sNewName))) {
        return FormatFtpError(m_session.lastError(), QStringLiteral("RenameMardle"));
    }
    return true;
}

bool clsFTP::DeleteMardle(const QString &sRemote)
{
    if (!m_session.deleteFile(remoteBytes(sRemote))) {
        return FormatFtpError(m_session.lastError(), QStringLiteral("DeleteMardle"));
    }
    return true;
}

bool clsFTP::CreateFTPDirectory(const QString &sDirectory)
{
    if (!m_session.makeDirectory(remoteBytes(sDirectory))) {
        return FormatFtpError(m_session.lastError(), QStringLiteral("CreateFTPDirectory"));
    }
    return true;
}

bool clsFTP::RemoveFTPDirectory(const QString &sDirectory)
{
    if (!m_session.removeDirectory(remoteBytes(sDirectory))) {
        return FormatFtpError(m_session.lastError(), QStringLiteral("RemoveFTPDirectory"));
    }
    return true;
}

QString clsFTP::GetFTPDirectory()
{
    if (!m_session.isConnected()) {
        FormatFtpError(inet::InetError{inet::InetError::NotConnected, QStringLiteral("Not connected"), {}},
                       QStringLiteral("FtpGetCurrentDirectory"));
        return QString();
    }
    return ByteText::FromBytes(m_session.currentDirectory());
}

bool clsFTP::SetFTPDirectory(const QString &sDir)
{
    if (!m_session.setCurrentDirectory(remoteBytes(sDir))) {
        return FormatFtpError(m_session.lastError(), QStringLiteral("FtpSetCurrentDirectory"));
    }
    return true;
}

qint64 clsFTP::GetMardleSize(const QString &sFile)
{
    inet::FtpEntry entry;
    // The exact name: a "?" or "*" in a file name is no pattern.
    if (m_session.findFile(remoteBytes(sFile), entry)) {
        return entry.size;
    }
    if (m_session.lastError().code == inet::InetError::NoMoreFiles) {
        return -1;
    }
    FormatFtpError(m_session.lastError(), QStringLiteral("FtpFindFirstFile"));
    return -2;
}

} // namespace qhs
