/*
 * Each write-back round opens and reads the file as it is, gives its bytes to the caller's merge,
 * and hands the result to TryWriteOnto together with the still-open read and the replaced flag. A
 * replaced file starts a new round, up to kRounds, after which EBUSY is given. A file the merge
 * calls damaged is renamed aside and the merge is asked for the whole values instead. The renamed
 * paths collect in a shared list under noticesMutex until WriteBackNotices takes them.
 */
#include "core/settings/StoredFileWriteBack.h"

#include "core/helpers/mdLanguage.h"
#include "core/settings/ClosingLock.h"
#include "core/settings/StoredFileSetAside.h"
#include "core/settings/StoredFileSteps.h"
#include "core/settings/StoredFileTarget.h"

#include <QDir>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qhs::StoredFile {

namespace {

// Other copies that keep replacing the file are outlasted this many times.
constexpr int kRounds = 20;

std::mutex noticesMutex;
std::vector<std::pair<QString, QString>> setAside; // the file, and where it is kept

// The file as it is now, held open: none (fd -1) where there is no file.
StoredFileError readNow(const QString &path, ReadState &read)
{
    // A missing file is no error here: read.fd stays -1 and the merge is given null.
    const Opened opened = OpenDescriptor(path);
    if (opened.error)
        return opened.error.kind == StoredFileError::Kind::System && opened.error.err == ENOENT
                   ? StoredFileError()
                   : opened.error;
    struct stat st
    {
    };
    const int err = ::fstat(opened.fd, &st) != 0
                        ? errno
                        : StoredFileSteps::ReadUpTo(opened.fd, qsizetype(st.st_size) + 1, read.bytes);
    if (err) {
        ::close(opened.fd);
        return StoredFileError::system(path, err);
    }
    read.fd = opened.fd;
    return {};
}

// Sets the file aside where it is still the one read.
StoredFileError setAsideAsRead(const QString &path, const ReadState &read, bool &replaced)
{
    const StoredFileTarget target(path);
    if (target.error())
        return target.error();
    // The path is walked afresh; if its name no longer leads to the open file, another copy
    // replaced it and nothing is renamed.
    replaced = !StoredFileSteps::StillNamed(target.folder(), target.name(), read.fd);
    if (replaced)
        return {};
    const SetAsideResult aside = SetAside(target, path);
    if (aside.error)
        return aside.error;
    const std::lock_guard<std::mutex> guard(noticesMutex);
    setAside.emplace_back(path, aside.path);
    return {};
}

// One round: read, merge and write; `replaced` where another copy replaced the file meanwhile.
StoredFileError round(const QString &path, const Options &options, const Merge &merge, bool &replaced)
{
    ReadState read;
    if (const StoredFileError error = readNow(path, read))
        return error;
    // Closes read.fd on every return, including after the write; an fd of -1 is skipped.
    struct Closer
    {
        ReadState &read;
        ~Closer()
        {
            if (read.fd >= 0)
                ::close(read.fd);
        }
    } closer{read};
    std::optional<QByteArray> bytes;
    StoredFileError error = merge(read.fd >= 0 ? &read.bytes : nullptr, false, bytes);
    // Only a damaged file that exists is set aside; a Damaged result with no file is returned as
    // it is.
    if (error.kind == StoredFileError::Kind::Damaged && read.fd >= 0) {
        if (const StoredFileError aside = setAsideAsRead(path, read, replaced); aside || replaced)
            return aside;
        ::close(read.fd);
        read = ReadState();
        bytes.reset();
        error = merge(nullptr, true, bytes);
    }
    // No bytes and no error means there is nothing to write, which counts as success.
    if (error || !bytes)
        return error;
    return TryWriteOnto(path, *bytes, options, read, replaced);
}

} // namespace

StoredFileError WriteBack(const QString &path, const Options &options, const Merge &merge)
{
    const ClosingLock::Step step;
    for (int n = 0; n < kRounds; ++n) {
        bool replaced = false;
        const StoredFileError error = round(path, options, merge, replaced);
        // Any outcome but a replacement ends the loop, success and failure alike.
        if (!replaced)
            return error;
    }
    return StoredFileError::system(path, EBUSY);
}

QStringList WriteBackNotices()
{
    std::vector<std::pair<QString, QString>> taken;
    {
        const std::lock_guard<std::mutex> guard(noticesMutex);
        // Swapping the list out under the lock hands each notice out once and keeps the text
        // loading outside the lock.
        taken.swap(setAside);
    }
    QStringList texts;
    for (const auto &[path, kept] : taken)
        texts << mdLanguage::LoadLanguageString(4890).arg(QDir::toNativeSeparators(path),
                                                          QDir::toNativeSeparators(kept));
    return texts;
}

} // namespace qhs::StoredFile
