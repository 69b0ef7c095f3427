/*
 * Turns a StoredFileError into the text the user sees, in the user's language. Each phrase is
 * looked up by its language id and falls back to its built-in English. The reason comes from the
 * error's kind; for System and None it comes from a table of known codes, followed by the system's
 * own message. StoredFileFailure carries that text as an ErrPathAccess error together with the
 * original value.
 */
#include "core/settings/StoredFileError.h"

#include "core/helpers/mdLanguage.h"

#include <QDir>
#include <cerrno>
#include <cstring>

namespace qhs {

namespace {

// Any exception from the lookup is swallowed and empty text also falls back, so a message can
// still be built while the language texts fail to load.
QString text(qint16 id, const char *english)
{
    try {
        const QString translated = mdLanguage::LoadLanguageString(id);
        if (!translated.isEmpty())
            return translated;
    } catch (...) {
    }
    return QString::fromUtf8(english);
}

struct SystemReason
{
    int err;
    qint16 id;
    const char *english;
};

// Several codes may share one id, as EACCES and EPERM do. Any code not listed here falls to the
// generic form below.
constexpr SystemReason kSystemReasons[] = {
    {EACCES, 4203, "access is denied"},
    {EPERM, 4203, "access is denied"},
    {ENOSPC, 4204, "the disk is full"},
    {EROFS, 4205, "the drive is read-only"},
    {ENOENT, 4206, "it or one of its folders does not exist"},
    {ELOOP, 4207, "its path holds too many links"},
    {ENAMETOOLONG, 4208, "its name is too long"},
    {ENOTDIR, 4209, "a part of its path is not a folder"},
    {EFBIG, 4212, "the file is too large for the drive"},
    {EDQUOT, 4213, "the disk quota is used up"},
    {EEXIST, 4484, "a file of that name is there already"},
};

QString reason(const StoredFileError &error)
{
    switch (error.kind) {
    case StoredFileError::Kind::RefusedLink:
        return text(4201, "it is another user's link in a folder that all users may write to, and "
                          "QuillhavenSuite does not follow such a link");
    case StoredFileError::Kind::NotAFile:
        return text(4202, "it is not a regular file (it is a folder, a device or a pipe)");
    case StoredFileError::Kind::LeftInPlace:
        return text(4600,
                    "it could not be read nor set aside when QuillhavenSuite started, so it stays as it "
                    "is and nothing is saved over it");
    case StoredFileError::Kind::Damaged:
        return text(4780,
                    "it is damaged or not a file of this program now, so it stays as it is and this run's "
                    "changes are not saved over it");
    case StoredFileError::Kind::System:
    case StoredFileError::Kind::None:
        break;
    }
    // The system's own words follow ours: they name what the user may look up.
    const QString system = QString::fromLocal8Bit(std::strerror(error.err));
    for (const SystemReason &known : kSystemReasons)
        if (known.err == error.err)
            return text(4210, "%1 (%2)").arg(text(known.id, known.english), system);
    // For an unlisted code such as 5, the system's words come first, followed by "system error 5"
    // in brackets.
    return text(4210, "%1 (%2)").arg(system, text(4216, "system error %1").arg(error.err));
}

} // namespace

// A set aside wins over a set place, so with both set only aside appears. Each path is shown with
// the platform's separators.
QString StoredFileMessage(const StoredFileError &error)
{
    const QString path = QDir::toNativeSeparators(error.path);
    if (!error.aside.isEmpty())
        return text(4487, "%1 could not be set aside as %2: %3.")
            .arg(path, QDir::toNativeSeparators(error.aside), reason(error));
    if (!error.place.isEmpty())
        return text(4751, "%1: %2 (at %3).").arg(path, reason(error), QDir::toNativeSeparators(error.place));
    return text(4200, "%1: %2.").arg(path, reason(error));
}

// err is passed on too, so a handler that catches RunTimeError still gets the system code.
StoredFileFailure::StoredFileFailure(const StoredFileError &error)
    : RunTimeError(ErrPathAccess, StoredFileMessage(error), QStringLiteral("StoredFile"), error.err),
      m_error(error)
{
}

} // namespace qhs
