#pragma once
// A file's bytes in one call, for tests that set up or check stored files.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace testsupport {

// The whole file; nothing when it can't be read.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the file as it is, outside the program's own writer.
inline void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A path as the system's calls take it.
inline QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// A user other than the one the tests run as, for another user's links.
constexpr uid_t kOtherUser = 65534;

} // namespace testsupport
