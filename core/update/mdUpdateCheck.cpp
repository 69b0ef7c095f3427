#include "core/update/mdUpdateCheck.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/StoredFile.h"
#include "core/settings/mdFolder.h"
#include "core/update/InstallerStart.h"
#include "core/update/SystemSettings.h"
#include "core/update/cUpdateList.h"
#include "core/update/frmUpdateMain.h"

#include <QFile>
#include <cerrno>
#include <stdexcept>

namespace qhs::mdUpdateCheck {

QString FilePath()
{
    return mdFolder::GetProgramDataFolder() + QStringLiteral("/updateQHS.dat");
}

namespace {

// What is not a file in the list's place (a FIFO) is reported, not waited on. Failures name the
// file and the reason in the user's language.
void openList(QFile &file)
{
    StoredFile::OpenForReading(file, FilePath());
}

} // namespace

bool IsNewUpdate(const QString &guid)
{
    QFile file(FilePath());
    if (!file.exists())
        StoredFile::Write(FilePath(), QByteArray());
    openList(file);
    bool listed = false;
    // Every line is read, also after a match.
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (ByteText::FromBytes(line) == guid)
            listed = true;
    }
    return !listed;
}

void RememberDeclinedUpdate(const QString &guid)
{
    // The list is written whole beside the old one: a full disk keeps the GUIDs declined before.
    QFile file(FilePath());
    QByteArray bytes;
    if (file.exists()) {
        openList(file);
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw StoredFileFailure(StoredFileError::system(FilePath(), EIO));
    }
    StoredFile::Write(FilePath(), bytes + ByteText::ToBytes(guid) + "\r\n");
}

bool UpdateHostConfigured()
{
    return !SystemSettings::Value(QStringLiteral("UpdateHost")).trimmed().isEmpty();
}

void VersionInfoResult(const QString &sText, cUpdateOffer &holder, QWidget *owner,
                       const std::function<void(const QString &)> &setStatus)
{
    InstallUpdateOnExit = false;
    if (sText.isEmpty()) {
        // Without a configured host no answer is expected: that is no failure to report.
        if (UpdateHostConfigured())
            setStatus(mdLanguage::LoadLanguageString(478));
    } else if (sText.contains(QLatin1String("No Updates available"), Qt::CaseInsensitive)) {
        setStatus(mdLanguage::LoadLanguageString(477));
    } else if (sText.contains(QLatin1String("Error 404"), Qt::CaseInsensitive)) {
        setStatus(mdLanguage::LoadLanguageString(476));
    } else {
        cUpdateList list;
        list.Initialise(&holder);
        list.File(sText);
        const QString guid = list.GUID();
        if (guid.isEmpty()) {
            // An answer that applies no packet offers nothing.
            setStatus(mdLanguage::LoadLanguageString(477));
        } else if (!IsNewUpdate(guid)) {
            setStatus(mdLanguage::LoadLanguageString(475));
        } else if (const auto problem = InstallerStart::KeyProblem(InstallerStart::PublisherKey())) {
            // An installer that could never be started is not offered for download.
            setStatus(mdLanguage::LoadLanguageString(3601) + QLatin1Char(' ') +
                      InstallerStart::Reason({*problem, QString()}));
        } else {
            setStatus(mdLanguage::LoadLanguageString(474));
            frmUpdateMain offer(owner);
            offer.Initialisieren(holder.TextRTF, holder.Tag, guid);
            offer.exec();
        }
    }
}

} // namespace qhs::mdUpdateCheck
