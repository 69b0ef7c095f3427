#pragma once
// Why a stored file could not be read or written, as a value: the writer's worker thread hands it
// back, and one function turns it into the text the user sees.
#include "core/errors/RunTimeError.h"

#include <QString>
#include <cerrno>

namespace qhs {

struct StoredFileError
{
    enum class Kind {
        None,
        RefusedLink, // another user's link in a folder everyone may write to
        NotAFile,    // a folder, a device or a pipe in the file's place
        System,      // the system refused a step: `err` says why
        LeftInPlace, // could neither be read nor set aside at the start: nothing is written over it
        Damaged,     // read back before a save, it was no file of this program: nothing is written over it
    };
    Kind kind = Kind::None;
    QString path; // the file; for a refused link the link itself
    int err = 0;
    QString aside; // set where the file was to be set aside under this name and could not be
    QString place; // set where a folder of the file's path failed rather than the file: that folder

    explicit operator bool() const { return kind != Kind::None; }
    static StoredFileError refusedLink(const QString &link)
    {
        return {Kind::RefusedLink, link, EPERM, {}, {}};
    }
    static StoredFileError notAFile(const QString &path) { return {Kind::NotAFile, path, 0, {}, {}}; }
    static StoredFileError system(const QString &path, int err) { return {Kind::System, path, err, {}, {}}; }
    static StoredFileError leftInPlace(const QString &path) { return {Kind::LeftInPlace, path, 0, {}, {}}; }
    static StoredFileError damaged(const QString &path) { return {Kind::Damaged, path, 0, {}, {}}; }
    // `why` kept `path` where it was instead of under the name `aside`.
    static StoredFileError notSetAside(StoredFileError why, const QString &aside)
    {
        why.aside = aside;
        return why;
    }
};

// The user's text for a failure: the file (or the refused link) and the reason, in the user's
// language; English when the language texts can't be had.
QString StoredFileMessage(const StoredFileError &error);

// What the stored-file calls raise: an ErrPathAccess error whose description is that text.
class StoredFileFailure : public RunTimeError
{
public:
    explicit StoredFileFailure(const StoredFileError &error);
    const StoredFileError &error() const { return m_error; }

private:
    StoredFileError m_error;
};

} // namespace qhs
