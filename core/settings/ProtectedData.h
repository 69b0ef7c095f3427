#pragma once
// Per-user protection of the stored profile passwords: libsodium secretbox with a random key of
// this user, kept in the program data folder in a file readable by the owner only.
// Protected form: "QHSP1:" followed by base64 of nonce and sealed bytes.
#include "core/settings/StoredFileError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace qhs::ProtectedData {

// The protected form of `clear` under `key`; an empty password stays empty.
QString Seal(const QString &clear, const QByteArray &key);
// The clear text of `stored`; a value not in protected form is a clear password and returned as it
// is. Nothing when `key` can't open it.
std::optional<QString> Open(const QString &stored, const QByteArray &key);
bool IsProtected(const QString &stored);
QString KeyFilePath();
// How the user's key was come by: read, made (there was none), made in the place of a damaged one,
// or made in the place of an empty one (a creation killed before it wrote, which sealed nothing).
enum class KeyFound { Read, Made, Replaced, ReplacedEmpty };
// The user's key, made on first use. The key file is created once: a copy of the program that finds
// one another copy made meanwhile uses that. `beforeCreate` runs between finding no key and making
// one (tests put another copy's key step there). A damaged key file is set aside (its new name in
// `setAside`) and a new key made, and the user is told once that the saved passwords must be
// entered again; an empty one is set aside without a word. A key file that can't be read raises a
// StoredFileFailure with the reason and changes nothing.
QByteArray UserKey(const std::function<void()> &beforeCreate = {}, KeyFound *found = nullptr,
                   QString *setAside = nullptr);
// Runs `use` with the user's key as it is in place (made where there is none) while no copy of the
// program can set it aside or replace it; a key that can't be had gives its failure instead.
StoredFileError WithUserKey(const std::function<StoredFileError(const QByteArray &key)> &use);

} // namespace qhs::ProtectedData
