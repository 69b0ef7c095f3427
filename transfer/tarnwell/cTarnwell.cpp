#include "transfer/tarnwell/cTarnwell.h"

#include "core/helpers/mdLanguage.h"
#include "core/settings/LanguageId.h"
#include "core/settings/mdLanguageChoice.h"
#include "transfer/tarnwell/formMain.h"

#include <QRegularExpression>

#include <cmath>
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

// A whole number of a call: an integer, or a text of decimal digits. Never read through a double,
// which drops the last digits of a large count; a number past 64 bits becomes the nearest 64-bit one,
// out of every range that follows.
qint64 toWhole(const QVariant &value, const char *name)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return qint64(qMin<qulonglong>(value.toULongLong(), std::numeric_limits<qint64>::max()));
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString();
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        if (!whole.match(text).hasMatch())
            break;
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        if (ok)
            return number;
        return text.startsWith(u'-') ? std::numeric_limits<qint64>::min()
                                     : std::numeric_limits<qint64>::max();
    }
    default:
        break;
    }
    throw ComponentError(
        QStringLiteral("%1: %2 is no whole number").arg(QLatin1String(name), value.toString()));
}

// The recording's total, a double in the call's interface: taken where it holds a whole number
// from 0 to 2^53, up to which a double holds every whole number; an integer or a text as toWhole.
qint64 toByteTotal(const QVariant &value, const char *name)
{
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float)
        return toWhole(value, name);
    constexpr double kMostExact = 9007199254740992.0; // 2^53
    const double number = value.toDouble();
    const char *why = std::isnan(number)             ? "is not a number"
                      : std::isinf(number)           ? "is infinite"
                      : number != std::trunc(number) ? "is a fraction, no whole number"
                      : number < 0                   ? "is negative"
                      : number > kMostExact
                          ? "is past 2^53, where a double no longer holds every whole number"
                          : nullptr;
    if (why)
        throw ComponentError(
            QStringLiteral("%1: %2 %3").arg(QLatin1String(name), value.toString(), QLatin1String(why)));
    return qint64(number);
}

qint64 toInteger(const QVariant &value, const char *name, qint64 low, qint64 high)
{
    const qint64 number = toWhole(value, name);
    if (number < low || number > high)
        throw ComponentError(
            QStringLiteral("%1: %2 is no number in range").arg(QLatin1String(name), value.toString()));
    return number;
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
        DownLoadFile(args[0].toString(), args[1].toString(), toByteTotal(args[2], "aBytes"),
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
    qhs::LanguageId = qhs::mdLanguage::ReadLanguageChoice();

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
    w.Timer1.start();
}

void cTarnwell::gFrmMain_Fertig(bool aCancel, const QString &aDownloadedBytes, const QString &aRate,
                                const QString &aTimeElapsed, bool aError, qint16 iRow)
{
    raise(QStringLiteral("Fertig"), {aCancel, aDownloadedBytes, aRate, aTimeElapsed, aError, iRow});
    // Released after the client has had the event; the worker is still inside its job here.
    gFrmMain.release()->deleteLater();
}

} // namespace qhs::tarnwell
