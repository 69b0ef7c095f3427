#pragma once
// Starts the downloaded update installer when the program ends, and only when it is authentic:
// the installer comes with a detached Ed25519 signature (the download address followed by ".sig")
// that must verify against the publisher's public key, a system setting that is empty by default.
// Without a key, without a signature or with one that does not verify, nothing runs: the file is
// kept and the user is told where it is and why it was not started.
//
// The bytes checked are the bytes started: the file is read once into a sealed in-memory file,
// verified there and executed from that same open file, with an argument list and no shell.
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace qhs::InstallerStart {

enum class Outcome {
    Started,
    NoKey,        // no publisher key configured
    BadKey,       // the key setting is no Ed25519 public key
    NoFile,       // the installer can't be read
    NoSignature,  // the signature file is missing or unreadable
    BadSignature, // the signature does not verify (or is malformed)
    StartFailed   // verified, but the system could not start it
};

struct Result
{
    Outcome outcome = Outcome::NoFile;
    QString detail; // the system's reason, for NoFile and StartFailed
};

// The publisher's key: key "UpdatePublicKey" of system.ini in the program data folder (see
// SystemSettings.h), an Ed25519 public key of 32 bytes written in base64 or as 64 hexadecimal
// digits; empty when not set.
QString PublisherKey();

// NoKey or BadKey when `publicKey` can't check an installer's signature; none when it can.
std::optional<Outcome> KeyProblem(const QString &publicKey);

// Checks `file` against `signatureFile` (64 raw bytes, or their base64 text) and `publicKey`, then
// starts it detached with `arguments`. Never throws.
Result VerifyAndStart(const QString &file, const QString &signatureFile, const QString &publicKey,
                      const QStringList &arguments);

// The installer the update download leaves: the Internet-cache folder + "/Update.exe" (".sig" added
// for its signature).
QString InstallerPath();

// What the main window's tear-down calls last: when InstallUpdateOnExit is set, ends every server
// process of the program (component::endServerProcesses) and starts the installer with "/SILENT" if
// it verifies; otherwise, and when the start fails, shows text 467 with the reason
// and the file's place in an error box owned by `owner`.
void StartUpdateOnExit(QWidget *owner);

// Why an outcome other than Started came about, in one sentence.
QString Reason(const Result &result);
// The text shown for an outcome other than Started.
QString FailureMessage(const Result &result, const QString &file);

} // namespace qhs::InstallerStart
