#include "core/settings/BagFile.h"

#include "core/errors/RunTimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qhs::BagFile {

namespace {

constexpr quint16 kByteArrayTag = 0x2011;
constexpr int kHeaderSize = 12;

[[noreturn]] void damaged(const QString &path, const char *what)
{
    throw RunTimeError(ErrBadFileFormat,
                       QStringLiteral("The file %1 is damaged: %2.")
                           .arg(QDir::toNativeSeparators(path), QLatin1String(what)),
                       QStringLiteral("BagFile"));
}

[[noreturn]] void ioError(const QString &what, const QString &path, int err)
{
    throw RunTimeError(
        ErrPathAccess,
        QStringLiteral("%1 %2: %3")
            .arg(what, QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(err))),
        QStringLiteral("BagFile"), err);
}

} // namespace

bool Exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isHidden();
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ioError(QStringLiteral("Can't open"), path, errno);
    const QByteArray bytes = file.readAll();
    if (bytes.size() < kHeaderSize)
        damaged(path, "it is shorter than its header");
    const char *data = bytes.constData();
    if (qFromLittleEndian<quint16>(data) != kByteArrayTag)
        damaged(path, "it does not start with the byte-array type tag");
    if (qFromLittleEndian<quint16>(data + 2) != 1 || qFromLittleEndian<qint32>(data + 8) != 0)
        damaged(path, "its array header is not one-dimensional from 0");
    const quint32 length = qFromLittleEndian<quint32>(data + 4);
    if (length != static_cast<quint64>(bytes.size() - kHeaderSize))
        damaged(path, "its length field does not match its size");
    return bytes.mid(kHeaderSize);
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

void Write(const QString &path, const QByteArray &contents, bool ownerOnly)
{
    WriteAtomically(path, Frame(contents), ownerOnly);
}

void WriteAtomically(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + ".new-XXXXXX";
    // mkstemp creates the file readable and writable by the owner only.
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        ioError(QStringLiteral("Can't create a file beside"), path, errno);
    auto fail = [&](const QString &what) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.constData());
        ioError(what, path, err);
    };
    if (!ownerOnly) {
        const mode_t mask = umask(0);
        umask(mask);
        if (fchmod(fd, 0666 & ~mask) != 0)
            fail(QStringLiteral("Can't set the permissions of"));
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("Can't write"));
        }
        written += n;
    }
    if (fsync(fd) != 0)
        fail(QStringLiteral("Can't write"));
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        ioError(QStringLiteral("Can't write"), path, err);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        ioError(QStringLiteral("Can't replace"), path, err);
    }
}

} // namespace qhs::BagFile
