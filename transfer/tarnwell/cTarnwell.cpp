#include "transfer/tarnwell/cTarnwell.h"

#include "core/helpers/DecimalCount.h"
#include "core/helpers/ServerLanguage.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/LanguageId.h"
#include "core/settings/mdLanguageChoice.h"
#include "transfer/tarnwell/formMain.h"

#include <limits>

namespace qhs::tarnwell {

using qhs::component::ComponentError;

namespace {

QString languageText(int number)
{
    try {
        return qhs::mdLanguage::LoadLanguageString(qint16(number));
    } catch (const std::exception &) {
        // Without a language component the status texts stay empty; the job goes on.
        return {};
    }
}

// A whole number of a call from `least` to `most`: an integer, or a text of decimal digits; a double
// only where the interface declares one (the recording's total), and one that holds a whole number.
// Refused with what is wrong with it.
qint64 toInteger(const QVariant &value, const char *name, qint64 least, qint64 most, bool doubles = false)
{
    using Verdict = DecimalCount::Verdict;
    const DecimalCount number = DecimalCount::ReadValue(value, least, most, doubles);
    QString why;
    switch (number.verdict) {
    case Verdict::Taken:
        return number.value;
    case Verdict::NoNumber:
        why = QStringLiteral("is no whole number");
        break;
    case Verdict::Below:
        why = least == 0 ? QStringLiteral("is negative") : QStringLiteral("is below %1").arg(least);
        break;
    case Verdict::Above:
        why = QStringLiteral("is past %1").arg(most);
        break;
    case Verdict::Fraction:
        why = QStringLiteral("is a fraction, no whole number");
        break;
    case Verdict::NotANumber:
        why = QStringLiteral("is not a number");
        break;
    case Verdict::Infinite:
        why = QStringLiteral("is infinite");
        break;
    case Verdict::Inexact:
        why = QStringLiteral("is past 2^53, where a double no longer holds every whole number");
        break;
    }
    throw ComponentError(QStringLiteral("%1: %2 %3").arg(QLatin1String(name), value.toString(), why));
}

// A size of a call: its range is the job's to judge.
qint64 toWhole(const QVariant &value, const char *name)
{
    return toInteger(value, name, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

qint16 toInt16(const QVariant &value, const char *name)
{
    return qint16(
        toInteger(value, name, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

void needArgs(const QVariantList &args, int count, const QString &method)
{
    if (args.size() < count)
        throw ComponentError(QStringLiteral("%1 needs %2 arguments").arg(method).arg(count));
}

} // namespace

void cTarnwell::ReadTextsAhead()
{
    // Connect reads the choice again: one the user changes meanwhile still holds.
    qhs::LanguageId = qhs::mdLanguage::ReadLanguageChoice();
    languageText(2300);
}

cTarnwell::cTarnwell() = default;

cTarnwell::~cTarnwell()
{
    // The worker may be inside its job (the client released us from an event handler): its part
    // files go now, the worker once it has returned.
    if (gFrmMain) {
        gFrmMain->Abandon();
        gFrmMain.release()->deleteLater();
    }
}

void cTarnwell::clientGone()
{
    if (gFrmMain)
        gFrmMain->Abandon();
}

void cTarnwell::callerSettings(const QVariantList &settings)
{
    qhs::mdLanguage::TakeWindowLanguage(settings);
}

QVariant cTarnwell::call(const QString &method, const QVariantList &args)
{
    if (method == QLatin1String("Connect")) {
        needArgs(args, 5, method);
        return Connect(args[0].toString(), args[1].toString(), args[2].toString(), args[3].toString(),
                       args[4]);
    }
    if (method == QLatin1String("GetCurrentRow"))
        return GetCurrentRow();
    if (method == QLatin1String("SetCurrentRow")) {
        needArgs(args, 1, method);
        SetCurrentRow(toInt16(args[0], "iRow"));
        return {};
    }
    if (method == QLatin1String("CancelFTP")) {
        CancelFTP();
        return {};
    }
    if (method == QLatin1String("DisConnect")) {
        DisConnect();
        return {};
    }
    if (method == QLatin1String("KeepSession")) {
        needArgs(args, 1, method);
        KeepSession(args[0].toBool());
        return {};
    }
    if (method == QLatin1String("SetFolderListing")) {
        needArgs(args, 1, method);
        SetFolderListing(args[0].toByteArray());
        return {};
    }
    if (method == QLatin1String("DownLoadFile")) {
        needArgs(args, 5, method);
        // The sizes' ranges are the job's to judge: one no recording can have refuses the row.
        QList<qint64> partBytes;
        for (const QVariant &size : args.value(5).toList())
            partBytes.append(toWhole(size, "aPartBytes"));
        const qint64 eventBytes = args.size() > 6 ? toWhole(args[6], "aEventBytes") : formMain::kNotGiven;
        DownLoadFile(args[0].toString(), args[1].toString(),
                     toInteger(args[2], "aBytes", 0, std::numeric_limits<qint64>::max(), true),
                     toInt16(args[3], "aCount"), toInt16(args[4], "iRow"), partBytes, eventBytes);
        return {};
    }
    throw ComponentError(QStringLiteral("cTarnwell has no method ") + method);
}

bool cTarnwell::Connect(const QString &aIP, const QString &aLogin, const QString &aPassword,
                        const QString &aPort, const QVariant &aFTPBUFFERZIFE)
{
    if (gFrmMain && gFrmMain->isRunning())
        throw ComponentError(QStringLiteral("Connect: a download is running"));
    const qint16 bufferSize = toInt16(aFTPBUFFERZIFE, "aFTPBUFFERZIFE");
    qhs::LanguageId = qhs::mdLanguage::ServerLanguage();
    m_keepSession = false;
    if (gFrmMain && gFrmMain->servesAgain(aIP, aLogin, aPassword, aPort)) {
        // The next row of the receiver goes on in the session the last one kept: a new job of its
        // own, counted from nothing.
        formMain &w = *gFrmMain;
        w.gBoolFTPCancel = false;
        w.giBufferSize = bufferSize;
        w.gdblBytesDone = 0;
        w.sngRate = 0;
        w.aFolderListing.clear();
        w.aFolderListingGiven = false;
        w.keepSession = false;
        return false;
    }

    auto worker = std::make_unique<formMain>(languageText);
    if (gFrmMain) {
        // The job's counters belong to this object and go on counting.
        worker->gdblBytesDone = gFrmMain->gdblBytesDone;
        worker->sngRate = gFrmMain->sngRate;
    }
    gFrmMain = std::move(worker);
    formMain &w = *gFrmMain;
    w.controlTimeoutMs = controlTimeoutMs;
    w.dataTimeoutMs = dataTimeoutMs;
    w.reloginTimeoutMs = reloginTimeoutMs;
    connect(&w, &formMain::LogMessage, this,
            [this](const QString &t) { raise(QStringLiteral("LogMessage"), {t}); });
    connect(&w, &formMain::Message, this,
            [this](const QString &t) { raise(QStringLiteral("Message"), {t}); });
    connect(&w, &formMain::ErrorMessage, this,
            [this](const QString &t) { raise(QStringLiteral("ErrorMessage"), {t}); });
    connect(&w, &formMain::DownloadStatus, this,
            [this](const QString &percent, const QString &bytes, const QString &rate, const QString &remain,
                   const QString &elapsed, qint16 row) {
                raise(QStringLiteral("DownloadStatus"), {percent, bytes, rate, remain, elapsed, row});
            });
    connect(&w, &formMain::Note, this, [this](const QString &t) { raise(QStringLiteral("Note"), {t}); });
    connect(&w, &formMain::FolderListing, this, [this](const QString &folder, const QByteArray &listing) {
        raise(QStringLiteral("FolderListing"), {folder, listing});
    });
    connect(&w, &formMain::Fertig, this, &cTarnwell::gFrmMain_Fertig);

    w.gBoolFTPCancel = false;
    w.giBufferSize = bufferSize;
    w.aIP = aIP;
    w.aPassword = aPassword;
    w.aLogin = aLogin;
    w.aPort = aPort;
    return false;
}

formMain &cTarnwell::worker(const char *method)
{
    if (!gFrmMain)
        throw ComponentError(
            QStringLiteral("%1: no download prepared (Connect first)").arg(QLatin1String(method)));
    return *gFrmMain;
}

formMain &cTarnwell::idleWorker(const char *method)
{
    formMain &w = worker(method);
    if (w.isRunning() || w.Timer1.isActive())
        throw ComponentError(QStringLiteral("%1: a download is running").arg(QLatin1String(method)));
    return w;
}

qint16 cTarnwell::GetCurrentRow()
{
    return worker("GetCurrentRow").iRow;
}

void cTarnwell::SetCurrentRow(qint16 iRow)
{
    worker("SetCurrentRow").iRow = iRow;
}

void cTarnwell::CancelFTP()
{
    worker("CancelFTP").gBoolFTPCancel = true;
}

void cTarnwell::SetFolderListing(const QByteArray &aListing)
{
    formMain &w = idleWorker("SetFolderListing");
    w.aFolderListing = aListing;
    w.aFolderListingGiven = true;
}

void cTarnwell::DownLoadFile(const QString &aSourceFileName, const QString &aDestinationFileName,
                             qint64 aBytes, qint16 aCount, qint16 iRow, const QList<qint64> &aPartBytes,
                             qint64 aEventBytes)
{
    formMain &w = idleWorker("DownLoadFile");
    w.iAction = 1;
    w.aDestinationFileName = aDestinationFileName;
    w.aSourceFileName = aSourceFileName;
    w.aBytes = aBytes;
    w.aPartBytes = aPartBytes;
    w.aEventBytes = aEventBytes;
    w.aCount = aCount;
    w.iRow = iRow;
    w.keepSession = m_keepSession;
    w.Timer1.start();
}

void cTarnwell::gFrmMain_Fertig(bool aCancel, const QString &aDownloadedBytes, const QString &aRate,
                                const QString &aTimeElapsed, bool aError, qint16 iRow)
{
    const bool kept = gFrmMain && gFrmMain->sessionKept();
    if (kept)
        raise(QStringLiteral("SessionKept"), {});
    raise(QStringLiteral("Fertig"), {aCancel, aDownloadedBytes, aRate, aTimeElapsed, aError, iRow});
    // A worker that kept its session stays for the next row.
    if (kept)
        return;
    // Released after the client has had the event; the worker is still inside its job here.
    if (gFrmMain)
        gFrmMain.release()->deleteLater();
}

} // namespace qhs::tarnwell
