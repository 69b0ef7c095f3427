/*
 * Runs an update installer only after its detached signature checks out. VerifyAndStart first
 * checks the key through KeyProblem and decodeKey. sealedCopy then reads the installer into a
 * sealed memfd, and verifyOpenFile maps that memfd and checks the decoded signature against it.
 * startDetached double-forks and fexecve's the same descriptor, so the bytes that were checked are
 * the ones that run. Reason and FailureMessage turn a Result into user text, and StartUpdateOnExit
 * joins all this to the exit path when InstallUpdateOnExit is set.
 */
#include "core/update/InstallerStart.h"

#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdFolder.h"
#include "core/update/SystemSettings.h"
#include "platform/component/ServerProcesses.h"

#include <QFile>
#include <QMessageBox>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The process environment, handed unchanged to the installer through fexecve.
extern char **environ;

namespace qhs::InstallerStart {

namespace {

// Sole owner of one descriptor, closed when it leaves scope on every return path; copying is
// deleted so no second owner closes it twice, and -1 means it holds nothing.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The C library's text for an errno value, read as local 8-bit text.
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The key as 32 bytes, or an empty array when the text is no key.
QByteArray decodeKey(const QString &text)
{
    // Hex is tried only for exactly 64 characters, because 32 bytes are 64 hex digits;
    // QByteArray::fromHex skips characters that are not hex digits, so a 64-character text with
    // other letters yields fewer bytes and falls through to strict base64 (44 characters with
    // padding for 32 bytes).
    const QByteArray raw = text.trimmed().toLatin1();
    QByteArray key;
    if (raw.size() == 64)
        key = QByteArray::fromHex(raw);
    if (key.size() != crypto_sign_PUBLICKEYBYTES) {
        const auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
        key = decoded ? decoded.decoded : QByteArray();
    }
    return key.size() == crypto_sign_PUBLICKEYBYTES ? key : QByteArray();
}

QByteArray decodeSignature(const QByteArray &content)
{
    // Exactly 64 bytes are taken as the raw signature; anything else must be strict base64 (88
    // characters for 64 bytes) that decodes to exactly 64 bytes, with surrounding whitespace
    // trimmed.
    if (content.size() == crypto_sign_BYTES)
        return content;
    const auto decoded =
        QByteArray::fromBase64Encoding(content.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == crypto_sign_BYTES ? decoded.decoded : QByteArray();
}

// Copies the installer into a sealed in-memory file: the only copy that is checked and started.
int sealedCopy(const QString &file, QString &error)
{
    Fd source(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) {
        error = systemError(errno);
        return -1;
    }
    // Not close-on-exec: an installer that is a script is read by its interpreter through it.
    const int memfd = ::memfd_create("Update", MFD_ALLOW_SEALING);
    if (memfd < 0) {
        error = systemError(errno);
        return -1;
    }
    // 64 KiB chunks; the outer loop reads until end of file, the inner loop repeats write until
    // the whole chunk is in, and both retry after EINTR.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = systemError(errno);
            ::close(memfd);
            return -1;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(memfd, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                error = systemError(errno);
                ::close(memfd);
                return -1;
            }
            done += put;
        }
    }
    // Mode 0700 lets fexecve pass the exec permission check; the seals then forbid any change of
    // size or content, and F_SEAL_SEAL forbids lifting them, so what verifyOpenFile reads later is
    // what runs.
    if (::fchmod(memfd, 0700) != 0 ||
        ::fcntl(memfd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        error = systemError(errno);
        ::close(memfd);
        return -1;
    }
    return memfd;
}

// Any system failure returns false, which VerifyAndStart reports as BadSignature.
bool verifyOpenFile(int fd, const QByteArray &signature, const QByteArray &key)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    const size_t size = size_t(st.st_size);
    // An empty file is checked as a zero-length message, because mmap of length zero fails.
    if (size == 0)
        return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                           nullptr, 0,
                                           reinterpret_cast<const unsigned char *>(key.constData())) == 0;
    void *map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED)
        return false;
    const bool ok =
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                    static_cast<const unsigned char *>(map), size,
                                    reinterpret_cast<const unsigned char *>(key.constData())) == 0;
    ::munmap(map, size);
    return ok;
}

// Starts the open file detached (its own session, not our child), without a shell. Returns 0 or
// the errno of the failed start.
int startDetached(int fd, const QString &file, const QStringList &arguments)
{
    // The encoded bytes live in storage so the argv pointers stay valid until exec; argv[0] is the
    // file's path, not the memfd's name.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(file));
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The report pipe is close-on-exec: a successful exec closes it without writing, and a failure
    // writes its errno as one int.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return error;
    }
    // The intermediate child starts a new session, forks the grandchild that execs, and exits at
    // once, so the installer is left in a session of its own, is not our child, and is never
    // waited for here.
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::fexecve(fd, argv.data(), environ);
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    // Reaps only the short-lived intermediate child, retrying after EINTR.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    // The read returns once every write end is closed: the child's at _exit, the grandchild's at
    // exec or _exit; a full int is an errno, and end of file means started.
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return got == ssize_t(sizeof error) ? error : 0;
}

} // namespace

QString PublisherKey()
{
    return SystemSettings::Value(QStringLiteral("UpdatePublicKey"));
}

// Whitespace alone counts as no key; a text that decodes to no 32-byte key counts as a bad key.
std::optional<Outcome> KeyProblem(const QString &publicKey)
{
    if (publicKey.trimmed().isEmpty())
        return Outcome::NoKey;
    if (decodeKey(publicKey).isEmpty())
        return Outcome::BadKey;
    return std::nullopt;
}

QString InstallerPath()
{
    return mdFolder::GetInternetCacheFolder() + QStringLiteral("/Update.exe");
}

Result VerifyAndStart(const QString &file, const QString &signatureFile, const QString &publicKey,
                      const QStringList &arguments)
{
    Result result;
    // sodium_init gives 0, or 1 when already initialised; only a negative value is a failure,
    // reported as StartFailed with "libsodium" as the detail.
    if (sodium_init() < 0) {
        result.outcome = Outcome::StartFailed;
        result.detail = QStringLiteral("libsodium");
        return result;
    }
    if (const auto problem = KeyProblem(publicKey)) {
        result.outcome = *problem;
        return result;
    }
    const QByteArray key = decodeKey(publicKey);
    QString error;
    // The memfd is closed when this returns, on every path; after a start the grandchild keeps its
    // own inherited copy.
    Fd installer(sealedCopy(file, error));
    if (installer.get() < 0) {
        result.outcome = Outcome::NoFile;
        result.detail = error;
        return result;
    }
    QFile sigFile(signatureFile);
    if (!sigFile.open(QIODevice::ReadOnly)) {
        result.outcome = Outcome::NoSignature;
        return result;
    }
    // At most 4096 bytes are read, which covers 64 raw bytes or 88 base64 characters with
    // whitespace around them.
    const QByteArray signature = decodeSignature(sigFile.read(4096));
    // A signature that fails to decode also counts as BadSignature, not NoSignature.
    if (signature.isEmpty() || !verifyOpenFile(installer.get(), signature, key)) {
        result.outcome = Outcome::BadSignature;
        return result;
    }
    // Any non-zero errno from the start is a failure, with its system text as the detail.
    if (const int startError = startDetached(installer.get(), file, arguments)) {
        result.outcome = Outcome::StartFailed;
        result.detail = systemError(startError);
        return result;
    }
    result.outcome = Outcome::Started;
    return result;
}

QString Reason(const Result &result)
{
    // Started yields an empty string through the final return; NoFile and StartFailed append the
    // system's detail to their text.
    switch (result.outcome) {
    case Outcome::Started:
        break;
    case Outcome::NoKey:
        return mdLanguage::LoadLanguageString(1610);
    case Outcome::BadKey:
        return mdLanguage::LoadLanguageString(1611);
    case Outcome::NoFile:
        return mdLanguage::LoadLanguageString(1612) + result.detail;
    case Outcome::NoSignature:
        return mdLanguage::LoadLanguageString(1613);
    case Outcome::BadSignature:
        return mdLanguage::LoadLanguageString(1614);
    case Outcome::StartFailed:
        return mdLanguage::LoadLanguageString(1615) + result.detail;
    }
    return {};
}

QString FailureMessage(const Result &result, const QString &file)
{
    if (result.outcome == Outcome::Started)
        return {};
    // Text 467, a blank line, the reason, another blank line, then text 1616 followed by the
    // installer's path.
    return mdLanguage::LoadLanguageString(467) + QStringLiteral("\n\n") + Reason(result) +
           QStringLiteral("\n\n") + mdLanguage::LoadLanguageString(1616) + file;
}

void StartUpdateOnExit(QWidget *owner)
{
    // Without the flag, no server process is ended and no box is shown.
    if (!InstallUpdateOnExit)
        return;
    // The installer replaces the server programs: none of them may still run (a spare waits idle).
    component::endServerProcesses();
    const QString file = InstallerPath();
    // The signature is expected beside the installer, at its path plus ".sig"; "/SILENT" is the
    // only argument.
    const Result result =
        VerifyAndStart(file, file + QStringLiteral(".sig"), PublisherKey(), {QStringLiteral("/SILENT")});
    if (result.outcome == Outcome::Started)
        return;
    // A modal box; its object name lets the box be found by name.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("QuillhavenSuite"), FailureMessage(result, file),
                    QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("msgInstallerNotStarted"));
    box.exec();
}

} // namespace qhs::InstallerStart
