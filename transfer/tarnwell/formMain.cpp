#include "transfer/tarnwell/formMain.h"

#include "core/helpers/mdUTF8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstdio>

namespace qhs::tarnwell {

formMain::formMain(TextLookup texts) : RawFtpEngine(std::move(texts))
{
    Timer1.setInterval(10);
    Timer1.setSingleShot(true);
    Timer2.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &formMain::Timer1_Timer);
    connect(&Timer2, &QTimer::timeout, this, &formMain::Timer2_Timer);
    // The session's and the data connection's last words give a failed job its reason.
    connect(this, &RawFtpEngine::Message, this, [this](const QString &t) { m_lastMessage = t; });
    connect(this, &RawFtpEngine::ErrorMessage, this, [this](const QString &t) { m_lastError = t; });
}

formMain::~formMain() = default;

QString formMain::remotePart(const QString &source, int n)
{
    if (n == PartEventFile)
        return localEventFile(source);
    if (n == PartMainFile)
        return source;
    return source + QStringLiteral(".%1").arg(n - 1, 3, 10, QLatin1Char('0'));
}

QString formMain::localEventFile(const QString &destination)
{
    // Only a trailing ".ts" is replaced: any other name keeps its whole self (".../sub/ab" must not
    // become ".../sub.eit").
    if (destination.endsWith(QLatin1String(".ts")))
        return destination.chopped(3) + QStringLiteral(".eit");
    return destination + QStringLiteral(".eit");
}

void formMain::Timer1_Timer()
{
    Timer1.stop();
    if (iAction == 1) {
        iAction = 0;
        DownLoadFile();
    }
}

void formMain::Timer2_Timer()
{
    emit DownloadStatus(gstrPercent, gstrBytes, rateText(), strTimeRemain, strTimeElapsed, iRow);
}

QString formMain::rateText() const
{
    return QLocale().toString(sngRate, 'f', 2) + QStringLiteral(" KB/s");
}

void formMain::LogMessageHook(const QString &piece)
{
    emit LogMessage(QString(piece).remove(QStringLiteral("\r\n")));
}

void formMain::StatusTimerHook(bool enabled)
{
    if (enabled)
        Timer2.start();
    else
        Timer2.stop();
}

namespace {

// A local file that keeps why its first write failed, so a full disk is told from other failures.
class PartFile : public QFile
{
public:
    int writeErrno = 0;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        errno = 0;
        const qint64 written = QFile::writeData(data, len);
        if (written < len && writeErrno == 0)
            writeErrno = errno != 0 ? errno : EIO;
        return written;
    }
};

QString folderOf(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

// rename(2) replaces the old file in one step: there is never a moment without a whole copy.
bool replaceFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

QString formMain::partFile(const QString &target)
{
    return target + QStringLiteral(".part");
}

bool formMain::openLocal(QFile &file, const QString &target)
{
    // The data grows in "<target>.part"; the user's copy under the target's own name is not
    // touched until the receiver has confirmed every part.
    file.setFileName(partFile(target));
    if (file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
        return true;
    m_reason = text(3101) + folderOf(target);
    return false;
}

QString formMain::partFailure(int writeErrno, const QString &target, const QString &remote) const
{
    if (writeErrno == ENOSPC)
        return text(3103) + folderOf(target);
    if (writeErrno != 0)
        return text(3101) + folderOf(target);
    // The receiver's path is its bytes: the user reads the name they encode.
    const QString name = mdUTF8::DecodeUTF8(QFileInfo(remote).fileName());
    if (!gboolFTPError) // the receiver does not have this part
        return text(3102) + name;
    return (m_lastError.isEmpty() ? text(2305) : m_lastError) + QLatin1Char(' ') + name;
}

bool formMain::commit(const QString &target)
{
    if (replaceFile(partFile(target), target))
        return true;
    m_reason = text(3101) + folderOf(target);
    return false;
}

QString formMain::discard(const QStringList &targets)
{
    QStringList removed;
    for (const QString &target : targets) {
        const QString part = partFile(target);
        const bool hadData = QFileInfo(part).size() > 0;
        if (QFile::remove(part) && hadData)
            removed.append(QDir::toNativeSeparators(part));
    }
    return removed.isEmpty() ? QString() : text(3104) + removed.join(QStringLiteral(", "));
}

void formMain::DownLoadFile()
{
    m_running = true;
    gdblBytesTotal = aBytes;
    m_reason.clear();
    const QString eventTarget = localEventFile(aDestinationFileName);
    bool eventReceived = false;
    bool failed = false;
    if (!SockConnect()) {
        failed = true;
        m_reason = m_lastMessage; // no answer, or the login refused
    } else {
        PartFile recording;
        for (int n = 0; n <= aCount && !failed; ++n) {
            if (gBoolFTPCancel)
                break;
            const QString remote = remotePart(aSourceFileName, n);
            if (n == PartEventFile) {
                PartFile eventFile;
                if (!openLocal(eventFile, eventTarget)) {
                    failed = true;
                    break;
                }
                eventReceived = FTPGetFile(eventFile.fileName(), remote, eventFile, aBytes, n);
                eventFile.close();
                // A recording without an event file is normal; a broken transfer of it is not.
                if (!eventReceived && (gboolFTPError || eventFile.writeErrno != 0) && !gBoolFTPCancel) {
                    failed = true;
                    m_reason = partFailure(eventFile.writeErrno, eventTarget, remote);
                }
                continue;
            }
            if (n == PartMainFile && !openLocal(recording, aDestinationFileName)) {
                failed = true;
                break;
            }
            // Any part missing or broken ends the job: a recording with a hole is no recording.
            if (!FTPGetFile(recording.fileName(), remote, recording, aBytes, n) && !gBoolFTPCancel) {
                failed = true;
                m_reason = partFailure(recording.writeErrno, aDestinationFileName, remote);
            }
        }
        recording.close();
    }
    Timer2.stop();

    if (!failed && !gBoolFTPCancel) {
        // The event file first: a recording is never renewed beside an event file that was not.
        failed = (eventReceived && !commit(eventTarget)) ||
                 (aCount >= PartMainFile && !commit(aDestinationFileName));
        if (!eventReceived)
            QFile::remove(partFile(eventTarget));
    }
    if (failed || gBoolFTPCancel) {
        const QString removed = discard({eventTarget, aDestinationFileName});
        if (failed)
            emit ErrorMessage(removed.isEmpty() ? m_reason : m_reason + QLatin1Char(' ') + removed);
        else if (!removed.isEmpty())
            emit ErrorMessage(removed);
    }
    m_running = false;
    emit Fertig(gBoolFTPCancel,
                text(471) + FormatByteSize(gdblBytesDone) + text(472) + FormatByteSize(gdblBytesTotal),
                rateText(), strTimeElapsed, failed, iRow);
}

} // namespace qhs::tarnwell
