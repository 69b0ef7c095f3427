#pragma once
// Per-user protection of the stored profile passwords: libsodium secretbox with a random key of
// this user, kept in the program data folder in a file readable by the owner only.
// Protected form: "QHSP1:" followed by base64 of nonce and sealed bytes.
#include <QByteArray>
#include <QString>

#include <functional>

namespace qhs::ProtectedData {

QString Protect(const QString &clear);
// A value not in protected form is returned as it is (a clear password). A protected value that
// can't be opened (key file lost or changed) raises an error that names no secret.
QString Unprotect(const QString &stored);
bool IsProtected(const QString &stored);
QString KeyFilePath();
// The user's key, made on first use. The key file is created once: a copy of the program that finds
// one another copy made meanwhile uses that. `beforeCreate` runs between finding no key and making
// one (tests put another copy's key step there).
QByteArray UserKey(const std::function<void()> &beforeCreate = {});

} // namespace qhs::ProtectedData
