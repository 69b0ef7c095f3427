#pragma once
// The plugin road, the one implementation for every caller: under the plugin files' lock, log in by
// FTP, delete a stale result file, store the command line as /tmp/quillhavenConfig, start the plugin
// through /cgi-bin/startPlugin?name=QuillhavenSuiteEPGSearch.cfg and, on exactly "OK", fetch and
// delete /tmp/quillhaven, all on one FTP connection. Each caller turns the outcome into its own
// message.
#include <QString>

namespace qhs::servers {

struct PluginReceiver
{
    QString ip;
    QString user;
    QString password;
    QString httpPort; // the profile's text; throws std::runtime_error when it is no number 1..65535
};

struct PluginRun
{
    enum Outcome {
        Ok,            // `result` holds the result file
        Busy,          // another job holds the plugin files
        LoginRefused,  // the FTP server refused the login; nothing was sent
        LoginFailed,   // no FTP connection; nothing was sent
        UploadFailed,  // the command file could not be stored; the plugin was not started
        NoStartAnswer, // the start page did not answer
        StartRefused,  // the start page answered `status`, not "OK"
        ResultMissing, // no result file after "OK"
        ResultUnreadable
    };
    Outcome outcome = LoginFailed;
    QString status; // the start page's answer
    QString result; // byte text of the result file
};

PluginRun RunPluginCommand(const PluginReceiver &receiver, const QString &commandLine,
                           int lockTimeoutMs = 60000);

inline const QString PluginCommandFile = QStringLiteral("/tmp/quillhavenConfig");
inline const QString PluginResultFile = QStringLiteral("/tmp/quillhaven");

} // namespace qhs::servers
