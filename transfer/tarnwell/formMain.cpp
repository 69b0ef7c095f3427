#include "transfer/tarnwell/formMain.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace qhs::tarnwell {

formMain::formMain(TextLookup texts) : RawFtpEngine(std::move(texts))
{
    Timer1.setInterval(10);
    Timer1.setSingleShot(true);
    Timer2.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &formMain::Timer1_Timer);
    connect(&Timer2, &QTimer::timeout, this, &formMain::Timer2_Timer);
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

bool formMain::openLocal(QFile &file, const QString &path)
{
    // Not emptied here: the user's existing copy stays until data for it arrives (the transfer
    // empties the file when the server starts sending).
    file.setFileName(path);
    if (file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return true;
    emit ErrorMessage(path + QStringLiteral(": ") + file.errorString());
    return false;
}

void formMain::dropIfUnused(QFile &file, bool existed)
{
    // A file this job created and the server never filled is not left behind.
    if (!existed && !file.fileName().isEmpty() && QFileInfo(file.fileName()).size() == 0)
        QFile::remove(file.fileName());
}

void formMain::DownLoadFile()
{
    m_running = true;
    gdblBytesTotal = aBytes;
    // Any part that did not arrive whole spoils the recording, not just the last one tried.
    bool jobError = false;
    if (!SockConnect()) {
        jobError = true;
    } else {
        QFile recording;
        bool recordingExisted = true;
        for (int n = 0; n <= aCount; ++n) {
            if (gBoolFTPCancel)
                break;
            const QString remote = remotePart(aSourceFileName, n);
            bool received = false;
            if (n == PartEventFile) {
                QFile eventFile;
                const bool existed = QFile::exists(localEventFile(aDestinationFileName));
                if (!openLocal(eventFile, localEventFile(aDestinationFileName))) {
                    jobError = true;
                    continue;
                }
                FTPGetFile(eventFile.fileName(), remote, eventFile, aBytes, n);
                eventFile.close();
                dropIfUnused(eventFile, existed);
                // A recording without an event file is normal.
                jobError = jobError || gboolFTPError;
                continue;
            }
            if (n == PartMainFile) {
                recordingExisted = QFile::exists(aDestinationFileName);
                if (!openLocal(recording, aDestinationFileName)) {
                    jobError = true;
                    break;
                }
            }
            received = FTPGetFile(aDestinationFileName, remote, recording, aBytes, n);
            if (!received && !gBoolFTPCancel) {
                jobError = true;
                if (!gboolFTPError) // the receiver does not have this part
                    emit ErrorMessage(remote + QStringLiteral(": ") + lastReplyLine());
                // Without the main part, the local file is still the user's old copy: nothing may
                // be added to it.
                if (n == PartMainFile)
                    break;
            }
        }
        recording.close();
        dropIfUnused(recording, recordingExisted);
    }
    Timer2.stop();
    m_running = false;
    emit Fertig(gBoolFTPCancel,
                text(471) + FormatByteSize(gdblBytesDone) + text(472) + FormatByteSize(gdblBytesTotal),
                rateText(), strTimeElapsed, jobError || gboolFTPError, iRow);
}

} // namespace qhs::tarnwell
