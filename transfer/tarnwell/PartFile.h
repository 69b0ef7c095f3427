#pragma once
// Where a downloaded file grows beside its target until the job moves it there: a new file of its
// own ("<name>.part", else "<name>.1.part" ...), never a file that was there and never reached
// through a link, with a name that always fits the file system. The job removes only the file it
// created, and only while that name still holds it.
#include <QFile>
#include <QStringList>

#include <sys/types.h>

namespace qhs::tarnwell {

// The longest file name (in bytes) the file systems we write to take.
constexpr int kNameMaxBytes = 255;
// How many names a part file tries before giving up.
constexpr int kPartNameAttempts = 10;

// The name tried at `attempt` (0 first) for the part file of `target`: the target's name, shortened
// at a character where it must be, and the suffix.
QString PartFileName(const QString &target, int attempt);
// Every name the part file of `target` may have, in the order tried.
QStringList PartFileNames(const QString &target);
// True when the last step of `path` is longer than the file system takes.
bool NameTooLong(const QString &path);

class PartFile : public QFile
{
public:
    explicit PartFile(const QString &target);
    ~PartFile() override;

    const QString &target() const { return m_target; }
    // The part file's path, empty until it is created.
    const QString &path() const { return m_path; }
    bool created() const { return m_created; }
    // Why creating or writing failed (an errno value), 0 when it did not.
    int createErrno = 0;
    int writeErrno = 0;

    // Creates and opens a new part file beside the target, with the mode of the plain file there
    // (the user's umask gives a new one its mode).
    bool create();
    // Closes and removes the part file while it is still the one created here. True when a file
    // with data was removed.
    bool discard();
    // Moves the part file to the target, over a file there when `replace` (whose permission bits
    // it takes), else only where none is. 0 when moved, else the errno value.
    int commit(bool replace);

protected:
    qint64 writeData(const char *data, qint64 len) override;

private:
    bool stillOurs() const;
    // Gives the part file the permission bits of the plain file at `target`, where there is one.
    void keepModeOf(const QByteArray &target) const;

    QString m_target;
    QString m_path;
    bool m_created = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace qhs::tarnwell
