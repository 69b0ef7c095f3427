#pragma once
// Per-user protection of the stored profile passwords: libsodium secretbox with a random key of
// this user, kept in the program data folder in a file readable by the owner only.
// Protected form: "QHSP1:" followed by base64 of nonce and sealed bytes.
#include <QString>

namespace qhs::ProtectedData {

QString Protect(const QString &clear);
// A value not in protected form is returned as it is (a clear password). A protected value that
// can't be opened (key file lost or changed) raises an error that names no secret.
QString Unprotect(const QString &stored);
bool IsProtected(const QString &stored);
QString KeyFilePath();

} // namespace qhs::ProtectedData
