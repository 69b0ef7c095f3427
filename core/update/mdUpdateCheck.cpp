#include "core/update/mdUpdateCheck.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/MessageOverWindow.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/StoredFile.h"
#include "core/settings/StoredFileWriteBack.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "core/settings/mdFolder.h"
#include "core/update/InstallerStart.h"
#include "core/update/SystemSettings.h"
#include "core/update/cUpdateList.h"
#include "core/update/frmUpdateMain.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <cerrno>

namespace qhs::mdUpdateCheck {

QString FilePath()
{
    return mdFolder::GetProgramDataFolder() + QStringLiteral("/updateQHS.dat");
}

namespace {

// Whether a whole line of the list is the GUID; every line is read, also after a match.
bool listed(const QByteArray &bytes, const QString &guid)
{
    bool found = false;
    for (QByteArray line : bytes.split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        if (ByteText::FromBytes(line) == guid)
            found = true;
    }
    return found;
}

} // namespace

bool IsNewUpdate(const QString &guid)
{
    const QString path = FilePath();
    if (!QFile::exists(path)) {
        // Reading has always made the list; only where no other copy has made it meanwhile.
        StoredFileWriteQueue::Add(qApp, [path]() -> StoredFileWriteQueue::Report {
            if (const StoredFileError error = StoredFile::TryCreate(path, QByteArray(), {}))
                return [error] {
                    ShowMessageOver(QApplication::activeWindow(), QMessageBox::Warning,
                                    StoredFileMessage(error));
                };
            return {};
        });
        return true;
    }
    // What is not a file in the list's place (a FIFO) is reported, not waited on.
    return !listed(StoredFile::Read(path), guid);
}

StoredFileError AppendDeclinedUpdate(const QString &path, const QString &guid,
                                     const StoredFile::Options &options)
{
    return StoredFile::WriteBack(path, options,
                                 [&guid](const QByteArray *now, bool, std::optional<QByteArray> &bytes) {
                                     const QByteArray there = now ? *now : QByteArray();
                                     if (!listed(there, guid))
                                         bytes = there + ByteText::ToBytes(guid) + "\r\n";
                                     return StoredFileError();
                                 });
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
