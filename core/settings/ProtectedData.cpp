#include "core/settings/ProtectedData.h"

#include "core/errors/RunTimeError.h"
#include "core/settings/StoredFile.h"
#include "core/settings/mdFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>
#include <sys/stat.h>

namespace qhs::ProtectedData {

namespace {

const QString kPrefix = QStringLiteral("QHSP1:");

void initSodium()
{
    if (sodium_init() < 0)
        throw RunTimeError(ErrInternal, QStringLiteral("The cryptography library can't be initialised."),
                           QStringLiteral("ProtectedData"));
}

// Reads the key; an empty one when there is none.
QByteArray readKey(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QByteArray();
    QByteArray key;
    try {
        QFile file;
        StoredFile::OpenForReading(file, path);
        // Keep the key private even if its permissions were widened; through the open file, so that
        // only the key file itself is changed.
        ::fchmod(file.handle(), S_IRUSR | S_IWUSR);
        key = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw RunTimeError(ErrPathAccess, file.errorString());
    } catch (const RunTimeError &e) {
        throw RunTimeError(ErrPathAccess,
                           QStringLiteral("Can't read the key file %1 (%2).")
                               .arg(QDir::toNativeSeparators(path), e.description()),
                           QStringLiteral("ProtectedData"));
    }
    if (key.size() != crypto_secretbox_KEYBYTES)
        throw RunTimeError(ErrBadFileFormat,
                           QStringLiteral("The key file %1 is damaged.").arg(QDir::toNativeSeparators(path)),
                           QStringLiteral("ProtectedData"));
    return key;
}

[[noreturn]] void cantOpen()
{
    throw RunTimeError(ErrBadFileFormat,
                       QStringLiteral("A stored password can't be read: the key file %1 is missing or was "
                                      "changed. Enter the password of the profile again.")
                           .arg(QDir::toNativeSeparators(KeyFilePath())),
                       QStringLiteral("ProtectedData"));
}

} // namespace

QByteArray UserKey(const std::function<void()> &beforeCreate)
{
    initSodium();
    const QString path = KeyFilePath();
    const QByteArray found = readKey(path);
    if (!found.isEmpty())
        return found;
    if (beforeCreate)
        beforeCreate();
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Created once: a copy of the program that made it meanwhile has sealed with its key.
    StoredFile::Options options;
    options.ownerOnly = true;
    if (StoredFile::Create(path, key, options))
        return key;
    // Another copy of the program made it meanwhile: its key is the one.
    const QByteArray made = readKey(path);
    if (made.isEmpty())
        throw RunTimeError(
            ErrPathAccess,
            QStringLiteral("The key file %1 was made and is gone again.").arg(QDir::toNativeSeparators(path)),
            QStringLiteral("ProtectedData"));
    return made;
}

QString KeyFilePath()
{
    return mdFolder::GetProgramDataFolder() + QStringLiteral("/profiles.key");
}

bool IsProtected(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

QString Protect(const QString &clear)
{
    if (clear.isEmpty())
        return clear;
    const QByteArray key = UserKey();
    const QByteArray message = clear.toUtf8();
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    return kPrefix + QString::fromLatin1(sealed.toBase64());
}

QString Unprotect(const QString &stored)
{
    if (!IsProtected(stored))
        return stored;
    initSodium();
    const QByteArray key = readKey(KeyFilePath());
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    if (key.isEmpty() || sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        cantOpen();
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const qsizetype cipherSize = sealed.size() - crypto_secretbox_NONCEBYTES;
    QByteArray message(cipherSize - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherSize), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData())) != 0)
        cantOpen();
    return QString::fromUtf8(message);
}

} // namespace qhs::ProtectedData
