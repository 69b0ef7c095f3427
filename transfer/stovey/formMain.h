#pragma once
// The file-date library's worker: the raw FTP engine with the library's hooks. The log collects
// the tail of the raw replies; a lost connection is shown in a message box titled "FTP", or handed
// to ShowError where the worker runs on the library's own thread.
#include "transfer/engine/RawFtpEngine.h"
#include "transfer/stovey/DateFault.h"

#include <functional>
#include <optional>

namespace qhs::stovey {

class formMain : public qhs::transfer::RawFtpEngine
{
    Q_OBJECT
public:
    formMain();

    // The log keeps this many characters of the newest replies.
    static constexpr qsizetype kLogTail = 64 * 1024;

    // The log text box: never shown.
    QString txtLog;
    // Where the error texts go instead of the message box (a worker off the window's thread).
    std::function<void(const QString &)> ShowError;

    // Connects and logs in with the worker's session fields (cmdConnectClick).
    bool ConnectAndLogin() { return !OpenSession(); }
    // The same, telling why it failed; nothing when the session is open and logged in.
    std::optional<DateFault> OpenSession();
    // The date of an MDTM reply: the number after the code of the last reply line, as digits
    // ("213 20231231235959" gives the 14 digits); empty unless the code is 213 and a number follows.
    QString FileDateOfReply(qint16 code) const;

protected:
    void LogMessageHook(const QString &piece) override;
    void LogClearHook() override { txtLog.clear(); }
    void ShowErrorHook(const QString &strError) override;
};

} // namespace qhs::stovey
