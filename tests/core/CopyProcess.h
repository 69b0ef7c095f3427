#pragma once
// One copy of the program reduced to its stored files (the qhs-store-copy driver), as a process of
// its own over a given home: commands go to it a line at a time, its answers and messages come back.
#include <QProcess>
#include <QStringList>

namespace storetest {

class CopyProcess
{
public:
    CopyProcess(const QString &home, const QString &name);
    ~CopyProcess();
    CopyProcess(const CopyProcess &) = delete;
    CopyProcess &operator=(const CopyProcess &) = delete;

    // Sends a command and waits for its "ok": false where none came within `boundMs`.
    bool run(const QString &command, int boundMs = 20000);
    // Sends a command whose save is to stop before its replace, and waits until the process stopped
    // there; false where it ended the command (nothing to save) or did not stop within the bound.
    bool runUntilStopped(const QString &command, int boundMs = 20000);
    // Lets a stopped copy go on and waits for the "ok" of its command.
    bool resume(int boundMs = 20000);
    // Sends a command whose save is to kill the process; true once it ended.
    bool runUntilKilled(const QString &command, int boundMs = 20000);
    // Waits for the process to end after its close.
    bool ended(int boundMs = 20000);
    // The same, and it ended of itself without a failure.
    bool endedCleanly(int boundMs = 20000);

    const QString &name() const { return m_name; }
    // Every message box it showed, and its commands' failures.
    QStringList messages;
    QStringList failures;
    // The hash its last drag gave of the layout file as its close would write it.
    QString layout;

private:
    bool send(const QString &command);
    // Reads answers until `until` is the line read; false at the bound or the process's end.
    bool readUntil(const QByteArray &until, int boundMs);
    bool stopped() const;

    QString m_name;
    QProcess m_process;
    QByteArray m_buffer;
};

} // namespace storetest
