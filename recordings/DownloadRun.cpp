#include "recordings/DownloadRun.h"

#include "core/helpers/mdLanguage.h"
#include "core/settings/mdReceiverFtpPort.h"
#include "recordings/TarnwellClient.h"
#include "transfer/tarnwell/PartFile.h"
#include "transfer/tarnwell/formMain.h"

#include <QFile>
#include <sys/stat.h>

namespace qhs::recordings {

namespace {

// Which plain file is at `path` (device and inode), empty when none.
QByteArray FileIdentity(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}

// A plain file in its own right, not a link to one.
bool IsPlainFile(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool Lexists(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void DownloadRun::BeginRow(const QString &destination)
{
    m_reason.clear();
    m_notes.clear();
    m_receiving = false;
    m_destination = destination;
    m_recordingBefore = FileIdentity(destination);
    m_eventBefore = FileIdentity(tarnwell::formMain::localEventFile(destination));
    m_partNames = tarnwell::PartFileNames(destination) +
                  tarnwell::PartFileNames(tarnwell::formMain::localEventFile(destination));
    m_partsBefore.clear();
    for (const QString &name : std::as_const(m_partNames))
        if (Lexists(name))
            m_partsBefore.insert(name);
}

void DownloadRun::Connect(TarnwellClient &server, const QString &source, QObject &owner, bool fresh)
{
    if (fresh)
        ConnectEvents(server, owner);
    const cProfiles &profile = m_receiver.Profile();
    server.Connect(profile.IP, profile.UserName, profile.Passwort, mdReceiverFtpPort::ReceiverFtpPort(),
                   16000);
    const auto listed = m_listings.constFind(tarnwell::formMain::remoteFolder(source));
    if (listed != m_listings.constEnd())
        server.SetFolderListing(*listed);
}

void DownloadRun::ConnectEvents(TarnwellClient &server, QObject &owner)
{
    QObject::connect(&server, &TarnwellClient::Note, &owner,
                     [this](const QString &note) { m_notes.append(note); });
    // For the later rows of the folder.
    QObject::connect(
        &server, &TarnwellClient::FolderListing, &owner,
        [this](const QString &folder, const QByteArray &listing) { m_listings.insert(folder, listing); });
    // A row mostly waits for the receiver: a server's start beside it costs it nothing, and a queue
    // started again soon after this run gets a running server as well.
    server.object()->expectAnother();
}

QString DownloadRun::WithReason(const QString &state) const
{
    QStringList parts{state};
    parts += m_notes;
    if (!m_reason.isEmpty())
        parts.append(m_reason);
    return parts.join(QLatin1Char(' '));
}

QString DownloadRun::FailedState() const
{
    const auto text = [](qint16 number) { return mdLanguage::LoadLanguageString(number); };
    // Only the event file failed: the recording in place is another file than before the job.
    const QByteArray recording = FileIdentity(m_destination);
    if (m_destination.isEmpty() || recording.isEmpty() || recording == m_recordingBefore)
        return WithReason(text(469));
    QString state = WithReason(text(m_recordingBefore.isEmpty() ? 3141 : 3140));
    if (!m_eventBefore.isEmpty() &&
        FileIdentity(tarnwell::formMain::localEventFile(m_destination)) == m_eventBefore)
        state += QLatin1Char(' ') + text(3142);
    return state;
}

// The server removes its part files when it ends its job; one that was released or lost may not
// have: what it left goes, and never a file that was there before the job began.
void DownloadRun::RemoveLeftParts()
{
    for (const QString &name : std::as_const(m_partNames))
        if (!m_partsBefore.contains(name) && IsPlainFile(name))
            QFile::remove(name);
    m_partNames.clear();
    m_partsBefore.clear();
}

} // namespace qhs::recordings
