/*
 * Serves the screenshot request. GetScreenShot copies the call's arguments into a new frmMain
 * worker, sets the language and cache folder, and starts the worker's action 1. workerEvent relays
 * the worker's events, turning kilobyte counts into a progress text and sending Fertig to
 * RelayFertig. RelayFertig shapes width, height and aspect from the worker's format with
 * ShapeResult and raises Fertig, or ConnectionError when shaping throws. The type is kept in
 * m_type because the worker is dropped before the result is shaped.
 */
#include "servers/screenshot/cCorvath.h"

#include "core/helpers/ServerLanguage.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/LanguageId.h"
#include "core/settings/mdFolder.h"

#include <QDir>
#include <QLocale>

namespace qhs::corvath {

using servers::argInt16;
using servers::argInt32;
using servers::argText;

namespace {
constexpr qint16 TextProgress = 1906;
}

cCorvath::cCorvath(platform::ShowMessageBox showMessageBox, QObject *parent)
    : QueryServer(QStringLiteral("cCorvath"), parent), m_showMessageBox(std::move(showMessageBox))
{
    addMethod(QStringLiteral("GetScreenShot"), [this](const QVariantList &args) { GetScreenShot(args); });
}

cCorvath::~cCorvath() = default;

frmMain *cCorvath::gFrmMain() const
{
    return hasWorker() ? &worker<frmMain>() : nullptr;
}

void cCorvath::GetScreenShot(const QVariantList &args)
{
    const qint16 type = argInt16(args, 0);
    auto created = std::make_unique<frmMain>();
    created->aIP = argText(args, 1);
    created->aLogin = argText(args, 2);
    created->aPassword = argText(args, 3);
    created->aPort = argText(args, 4);
    const qint32 width = argInt32(args, 5);
    created->aType = type;

    LanguageId = mdLanguage::ServerLanguage();
    created->cacheFolder = mdFolder::GetInternetCacheFolder();
    // Creates the cache folder and any missing parents before the worker writes or removes its
    // pictures there.
    QDir().mkpath(created->cacheFolder);
    m_type = type;
    m_width = width;
    // The reference is taken before ownership passes to setWorker, after which created is no
    // longer used.
    frmMain &w = *created;
    setWorker(std::move(created));
    w.startAction(1);
}

QString cCorvath::ProgressText(double kilobytesMoved, double kilobytesTotal)
{
    const QLocale locale;
    // Values are rounded to whole kilobytes and formatted in the default locale, e.g. 1536.4 and
    // 2048 give text 1906 followed by "1,536/ 2,048 KB" under an English locale.
    return mdLanguage::LoadLanguageString(TextProgress) + locale.toString(qRound64(kilobytesMoved)) +
           QStringLiteral("/ ") + locale.toString(qRound64(kilobytesTotal)) + QStringLiteral(" KB");
}

void cCorvath::workerEvent(const QString &event, const QVariantList &args)
{
    if (event == QLatin1String("Fertig")) {
        RelayFertig();
    } else if (event == QLatin1String("ConnectionError")) {
        // A ConnectionError ends the request, so the worker is dropped before the event is passed
        // on unchanged.
        dropWorker();
        raise(event, args);
    } else if (event == QLatin1String("FileTransferProgress")) {
        raise(event, {ProgressText(args.value(0).toDouble(), args.value(1).toDouble())});
    } else {
        raise(event, args);
    }
}

void cCorvath::RelayFertig()
{
    // The format is copied out first because dropWorker removes the worker that holds it.
    const ScreenFormat format = worker<frmMain>().format;
    dropWorker();
    int stage = 0;
    try {
        const ScreenSize size = ShapeResult(m_type, format, stage);
        raise(QStringLiteral("Fertig"), {size.lBreite, size.lHoehe, size.sFormat});
    } catch (const ScreenSizeError &error) {
        // Example: an overflowing height gives "Overflow\rInternal Err Number: 4". The same text
        // goes to the message box and to ConnectionError, so a failed shape still ends the request
        // with one of its final events.
        const QString message =
            error.description + QStringLiteral("\rInternal Err Number: ") + QString::number(error.stage);
        m_showMessageBox(platform::MessageIcon::Critical, QStringLiteral("QuillhavenSuite"), message);
        raise(QStringLiteral("ConnectionError"), {message});
    }
}

} // namespace qhs::corvath
