/*
 * Reads and writes property-bag files. Frame puts the 12-byte header before a bag's contents, and
 * contents checks that header on bytes read back and strips it off. Read lets a damaged header
 * raise RunTimeError. ReadNow and Parse turn the same failure into a StoredFileError, and ReadNow
 * gives an empty bag where the file is missing.
 */
#include "core/settings/BagFile.h"

#include "core/errors/RunTimeError.h"
#include "core/settings/PropertyBag.h"
#include "core/settings/StoredFile.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>

namespace qhs::BagFile {

namespace {

constexpr quint16 kByteArrayTag = 0x2011;
// The header is little-endian: a u16 tag at 0, a u16 dimension count at 2, a u32 byte count at 4
// and an i32 lower bound at 8.
constexpr int kHeaderSize = 12;

[[noreturn]] void damaged(const QString &path, const char *what)
{
    throw RunTimeError(ErrBadFileFormat,
                       QStringLiteral("The file %1 is damaged: %2.")
                           .arg(QDir::toNativeSeparators(path), QLatin1String(what)),
                       QStringLiteral("BagFile"));
}

QByteArray contents(const QString &path, const QByteArray &bytes)
{
    // Checking the size first keeps every header read below inside the buffer.
    if (bytes.size() < kHeaderSize)
        damaged(path, "it is shorter than its header");
    const char *data = bytes.constData();
    if (qFromLittleEndian<quint16>(data) != kByteArrayTag)
        damaged(path, "it does not start with the byte-array type tag");
    if (qFromLittleEndian<quint16>(data + 2) != 1 || qFromLittleEndian<qint32>(data + 8) != 0)
        damaged(path, "its array header is not one-dimensional from 0");
    const quint32 length = qFromLittleEndian<quint32>(data + 4);
    // A 112-byte file must carry the length 100. Any extra or missing byte counts as damage.
    if (length != static_cast<quint64>(bytes.size() - kHeaderSize))
        damaged(path, "its length field does not match its size");
    return bytes.mid(kHeaderSize);
}

} // namespace

bool Exists(const QString &path)
{
    // Anything else in the file's place is read, and reported as not a file.
    const QFileInfo info(path);
    return info.exists() && !info.isDir() && !info.isHidden();
}

QByteArray Read(const QString &path)
{
    return contents(path, StoredFile::Read(path));
}

StoredFileError ReadNow(const QString &path, PropertyBag &bag)
{
    QByteArray bytes;
    if (const StoredFileError error = StoredFile::TryRead(path, bytes)) {
        // Only a missing file is taken as an empty bag; every other read failure is returned to
        // the caller.
        if (error.kind == StoredFileError::Kind::System && error.err == ENOENT) {
            bag = PropertyBag();
            return {};
        }
        return error;
    }
    return Parse(path, bytes, bag);
}

StoredFileError Parse(const QString &path, const QByteArray &bytes, PropertyBag &bag)
{
    try {
        bag.setContents(contents(path, bytes));
    } catch (const RunTimeError &) {
        return StoredFileError::damaged(path);
    }
    return {};
}

QByteArray Frame(const QByteArray &contents)
{
    QByteArray out(kHeaderSize, '\0');
    char *data = out.data();
    qToLittleEndian<quint16>(kByteArrayTag, data);
    qToLittleEndian<quint16>(1, data + 2);
    qToLittleEndian<quint32>(static_cast<quint32>(contents.size()), data + 4);
    qToLittleEndian<qint32>(0, data + 8);
    return out + contents;
}

} // namespace qhs::BagFile
