/*
 * Provides the user's key and seals or opens profile passwords with it. UserKey and WithUserKey
 * both get the key from UserKeyFile at KeyFilePath. UserKey turns what that reports into a
 * KeyFound and warns the user where a damaged key was replaced. Seal and Open are inverses: Seal
 * puts kPrefix before base64 of a random nonce followed by the secretbox output, and Open strips
 * the prefix, splits the same way and verifies before returning text. Each entry point calls
 * initSodium first.
 */
#include "core/settings/ProtectedData.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/MessageOverWindow.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/UserKeyFile.h"
#include "core/settings/mdFolder.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QMessageBox>
#include <sodium.h>

namespace qhs::ProtectedData {

namespace {

const QString kPrefix = QStringLiteral("QHSP1:");

void initSodium()
{
    // sodium_init returns 1 when already initialised and below zero only on failure, so calling it
    // before each use is harmless.
    if (sodium_init() < 0)
        throw RunTimeError(ErrInternal, QStringLiteral("The cryptography library can't be initialised."),
                           QStringLiteral("ProtectedData"));
}

} // namespace

QByteArray UserKey(const std::function<void()> &beforeCreate, KeyFound *found, QString *setAside)
{
    initSodium();
    const UserKeyFile::Key key = UserKeyFile::Get(KeyFilePath(), beforeCreate);
    // An empty setAside means no key file was replaced, and `made` then tells a new key from one
    // that was read.
    const KeyFound how = key.setAside.isEmpty() ? (key.made ? KeyFound::Made : KeyFound::Read)
                         : key.setAsideEmpty    ? KeyFound::ReplacedEmpty
                                                : KeyFound::Replaced;
    if (found)
        *found = how;
    if (setAside)
        *setAside = key.setAside;
    // The out-parameters are filled before the message is shown; the warning's text takes the key
    // path and the set-aside path in native form.
    if (how == KeyFound::Replaced)
        ShowMessageOver(QApplication::activeWindow(), QMessageBox::Warning,
                        mdLanguage::LoadLanguageString(4220).arg(QDir::toNativeSeparators(KeyFilePath()),
                                                                 QDir::toNativeSeparators(key.setAside)));
    return key.bytes;
}

StoredFileError WithUserKey(const std::function<StoredFileError(const QByteArray &key)> &use)
{
    initSodium();
    return UserKeyFile::WithKeyInPlace(KeyFilePath(), use);
}

QString KeyFilePath()
{
    return mdFolder::GetProgramDataFolder() + QStringLiteral("/profiles.key");
}

bool IsProtected(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

QString Seal(const QString &clear, const QByteArray &key)
{
    if (clear.isEmpty())
        return clear;
    initSodium();
    const QByteArray message = clear.toUtf8();
    // The buffer holds the nonce, then the MAC and ciphertext that crypto_secretbox_easy writes. A
    // 5-byte password takes 24 + 16 + 5 = 45 bytes, which is 60 base64 characters after the
    // prefix.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    return kPrefix + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> Open(const QString &stored, const QByteArray &key)
{
    // Any text without the prefix comes back unchanged.
    if (!IsProtected(stored))
        return stored;
    initSodium();
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    // A key of the wrong size, or data too short to hold a nonce and a MAC, gives nothing before
    // libsodium touches it.
    if (key.size() != crypto_secretbox_KEYBYTES ||
        sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const qsizetype cipherSize = sealed.size() - crypto_secretbox_NONCEBYTES;
    QByteArray message(cipherSize - crypto_secretbox_MACBYTES, '\0');
    // A wrong key or altered bytes fail the MAC check, and Open then returns nothing rather than
    // undecrypted bytes.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherSize), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData())) != 0)
        return std::nullopt;
    return QString::fromUtf8(message);
}

} // namespace qhs::ProtectedData
