#pragma once
// Stand-in telnet clients for the tests of the outside clients: a shell script that writes its
// own path and each argument on a line of the file named by QHS_RECORD.
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace mainwindowtest {

// Writes the stand-in client to path; false when it cannot be written.
inline bool writeRecordingClient(const QString &path)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write("#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"$QHS_RECORD.tmp\"\n"
                 "mv \"$QHS_RECORD.tmp\" \"$QHS_RECORD\"\n");
    script.close();
    return script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Waits for the record file of a started client and returns its lines (none after the wait).
inline QStringList waitForRecord(const QString &recordFile)
{
    if (!testsupport::waitFor([&] { return QFile::exists(recordFile); }, 20000))
        return {};
    QFile record(recordFile);
    if (!record.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace mainwindowtest
