/*
 * Keeps one process-wide table, guarded by one mutex, that maps class ids and ProgIDs to server
 * program file names. It also holds the set of classes whose server outlives release, and an
 * optional program folder. Each lookup or registration locks the mutex for that access alone.
 * serverProgramPath combines a lookup with programFolder, and each of those locks separately, so
 * no lock is held across both.
 */
#include "platform/component/ClassRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QSet>

namespace qhs::component {

namespace {

struct Registry
{
    QMutex mutex;
    QString folder;
    // The suite's own server classes, by class name and by ProgID.
    QHash<QString, QString> programs{
        {QStringLiteral("cFernlow"), QStringLiteral("fernlow")},
        {QStringLiteral("Fernlow.cFernlow"), QStringLiteral("fernlow")},
        {QStringLiteral("cKestrine"), QStringLiteral("kestrine")},
        {QStringLiteral("Kestrine.cKestrine"), QStringLiteral("kestrine")},
        {QStringLiteral("cCorvath"), QStringLiteral("corvath")},
        {QStringLiteral("Corvath.cCorvath"), QStringLiteral("corvath")},
        {QStringLiteral("cWendmoor"), QStringLiteral("wendmoor")},
        {QStringLiteral("GetMovieList.cWendmoor"), QStringLiteral("wendmoor")},
        {QStringLiteral("cTarnwell"), QStringLiteral("tarnwell")},
        {QStringLiteral("Tarnwell.cTarnwell"), QStringLiteral("tarnwell")},
        {QStringLiteral("cBrackwater"), QStringLiteral("brackwater")},
        {QStringLiteral("Brackwater.cBrackwater"), QStringLiteral("brackwater")},
    };
    // The telnet window stays open after the main program lets go of it.
    QSet<QString> ownLifetime{QStringLiteral("cBrackwater"), QStringLiteral("Brackwater.cBrackwater")};
};

Registry &registry()
{
    // A function-local static is built on first use, so the table exists before any caller needs
    // it, whatever the order of static initialisation.
    static Registry instance;
    return instance;
}

} // namespace

QString serverProgramFor(const QString &classId)
{
    QMutexLocker lock(&registry().mutex);
    return registry().programs.value(classId);
}

QString serverProgramPath(const QString &classId)
{
    QString program = serverProgramFor(classId);
    // An id with no entry is used as the file name itself: an unregistered "cFoo" resolves to
    // "cFoo" in the program folder.
    if (program.isEmpty())
        program = classId;
    return QDir(programFolder()).filePath(program);
}

void registerServerProgram(const QString &classId, const QString &program)
{
    QMutexLocker lock(&registry().mutex);
    // insert replaces an existing mapping, so the latest registration of an id wins.
    registry().programs.insert(classId, program);
}

bool outlivesRelease(const QString &classId)
{
    QMutexLocker lock(&registry().mutex);
    return registry().ownLifetime.contains(classId);
}

QString programFolder()
{
    QMutexLocker lock(&registry().mutex);
    // An empty folder means none was set, so setProgramFolder with an empty string restores the
    // running program's folder.
    if (!registry().folder.isEmpty())
        return registry().folder;
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString &folder)
{
    QMutexLocker lock(&registry().mutex);
    registry().folder = folder;
}

} // namespace qhs::component
