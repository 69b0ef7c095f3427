#pragma once
// The file-date library's worker: the raw FTP engine with the library's hooks. The log collects
// the raw replies; a lost connection is shown in a message box titled "FTP".
#include "transfer/engine/RawFtpEngine.h"

namespace qhs::stovey {

class formMain : public qhs::transfer::RawFtpEngine
{
    Q_OBJECT
public:
    formMain();

    // The log text box: never shown.
    QString txtLog;

protected:
    void LogMessageHook(const QString &piece) override { txtLog += piece; }
    void LogClearHook() override { txtLog.clear(); }
    void ShowErrorHook(const QString &strError) override;
};

} // namespace qhs::stovey
