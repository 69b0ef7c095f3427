/*
 * Runs one plugin command on a receiver and stops at the first failing step with the matching
 * outcome. The lock is held from the start until the function returns, when its destructor
 * releases it.
 */
#include "servers/common/PluginCommand.h"

#include "core/helpers/clsFTP.h"
#include "core/settings/mdReceiverFtpPort.h"
#include "servers/common/PluginFileLock.h"
#include "servers/common/ReceiverPage.h"

namespace qhs::servers {

PluginRun RunPluginCommand(const PluginReceiver &receiver, const QString &commandLine, int lockTimeoutMs)
{
    PluginRun run;
    // Waits up to lockTimeoutMs for other jobs on the same address to finish.
    PluginFileLock lock(receiver.ip, lockTimeoutMs);
    if (!lock.isLocked()) {
        run.outcome = PluginRun::Busy;
        return run;
    }
    clsFTP ftp;
    if (!ftp.OpenConnection(receiver.ip, receiver.user, receiver.password,
                            mdReceiverFtpPort::ReceiverFtpPort())) {
        run.outcome = PluginRun::LoginFailed;
        return run;
    }
    // A result left from an earlier run must never pass for this run's answer.
    ftp.DeleteMardle(PluginResultFile);
    if (!ftp.FTPUploadText2(commandLine)) {
        run.outcome = PluginRun::UploadFailed;
        return run;
    }
    run.status = FetchReceiverPage(receiver.ip, receiver.httpPort, receiver.user, receiver.password,
                                   QStringLiteral("/cgi-bin/startPlugin?name=QuillhavenSuiteEPGSearch.cfg"));
    if (run.status.isEmpty()) {
        run.outcome = PluginRun::NoStartAnswer;
        return run;
    }
    // Only the exact text "OK", case included, counts as a start.
    if (run.status != QLatin1String("OK")) {
        run.outcome = PluginRun::StartRefused;
        return run;
    }
    // An empty text is also what a failed download gives: the size tells them apart.
    const qint64 size = ftp.GetMardleSize(PluginResultFile);
    if (size < 0) {
        // -1 means no file; any other negative size means it could not be read.
        run.outcome = size == -1 ? PluginRun::ResultMissing : PluginRun::ResultUnreadable;
        return run;
    }
    // A size of 0 skips the download and ends as Ok with an empty result.
    run.result = size > 0 ? ftp.FTPDownloadTextFile(PluginResultFile) : QString();
    if (size > 0 && run.result.isEmpty()) {
        run.outcome = PluginRun::ResultUnreadable;
        return run;
    }
    // Removed after reading, so a later run cannot take this file for its own answer.
    ftp.DeleteMardle(PluginResultFile);
    run.outcome = PluginRun::Ok;
    return run;
}

} // namespace qhs::servers
