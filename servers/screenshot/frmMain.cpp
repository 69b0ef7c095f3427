/*
 * Does the screenshot job in the Corvath worker. GetScreenShot first deletes the cache pictures
 * this request will make. For types 0 and 1 it fetches the TV page, which makes the receiver write
 * its screenshot and states the format read into format. For an OSD shot it triggers osdshot. It
 * then downloads the pictures over one FTP session opened on first use, converts the OSD PNG to
 * GIF and raises Fertig; any other type goes straight to Fertig. Connection problems raise one
 * ConnectionError and return; file and conversion problems throw JobError, and runAction turns
 * other std::exceptions into JobError with the job-failure text.
 */
#include "servers/screenshot/frmMain.h"

#include "core/helpers/PortNumber.h"
#include "core/helpers/clsFTP.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/mdReceiverFtpPort.h"
#include "servers/http/clsPlumweb.h"
#include "servers/imageconvert/ImageConverter.h"

#include <QFile>

namespace qhs::corvath {

namespace {

constexpr qint16 TextTvPage = 1900;
constexpr qint16 TextReadFormat = 1901;
constexpr qint16 TextOsdRequest = 1902;
constexpr qint16 TextOsdDownload = 1903;
constexpr qint16 TextTvDownload = 1904;
constexpr qint16 TextConversion = 1905;
constexpr qint16 TextPictureNotFetched = 1907;
constexpr qint16 TextPictureNotConverted = 1908;
constexpr qint16 TextPortNoNumber = 810;
constexpr qint16 TextDone = 2002;
constexpr qint16 TextLoginRefused = 2004;
constexpr qint16 TextNoAnswer = 2005;
constexpr qint16 TextPageMissing = 2010;

// Fixed paths on the receiver where it writes the two pictures.
const QString RemoteTvPicture = QStringLiteral("/tmp/screenshot.bmp");
const QString RemoteOsdPicture = QStringLiteral("/tmp/osdshot.png");

// Marks a description already written for the user, so runAction passes it through instead of
// wrapping it again.
class JobError : public std::runtime_error
{
public:
    explicit JobError(const QString &description) : std::runtime_error(description.toStdString()) {}
};

} // namespace

// The job runs on the first turn of the event loop after the start: a fixed wait only delayed
// every screenshot.
frmMain::frmMain() : QueryWorker(0) {}

frmMain::~frmMain() = default;

void frmMain::runAction(qint16)
{
    try {
        GetScreenShot();
    } catch (const JobError &) {
        throw; // already in the user's words
    } catch (const std::exception &error) {
        throw JobError(FailedJobText(QString::fromStdString(error.what())));
    }
}

void frmMain::jobFailed(qint16, const QString &error)
{
    raise(QStringLiteral("ConnectionError"), {error});
}

QString frmMain::text(qint16 id) const
{
    return mdLanguage::LoadLanguageString(id);
}

void frmMain::ConnectionFailure()
{
    // The message is text 2005 followed by the receiver's IP and "...".
    raise(QStringLiteral("ConnectionError"), {text(TextNoAnswer) + aIP + QStringLiteral("...")});
}

QString frmMain::fetch(const QString &address, bool *requestSent)
{
    // Port text that PortNumber rejects stops the job, with the trimmed text shown in brackets
    // after text 810.
    const std::optional<quint16> number = PortNumber(aPort);
    if (!number)
        throw JobError(text(TextPortNoNumber) + QStringLiteral(" (%1)").arg(aPort.trimmed()));
    // Ports above 32767 travel in the 16-bit value as its bit pattern.
    const qint16 port = qint16(*number);
    clsPlumweb web;
    web.setIP(address);
    web.setPort(port);
    web.setUsername(aLogin);
    web.setPassword(aPassword);
    // The address given to setIP is the IP followed by the page path, so one call names both host
    // and page.
    const QString answer = web.GetUrlText();
    if (requestSent)
        *requestSent = web.HTTPRequestOK();
    return answer;
}

void frmMain::GetScreenShot()
{
    yield();
    const QString tvPicture = TvPictureFile(cacheFolder);
    const QString osdPicture = OsdPictureFile(cacheFolder);
    const QString osdGif = OsdGifFile(cacheFolder);
    // The pictures of an earlier screenshot must never pass for this one's.
    const bool withTv = aType == 0 || aType == 1;
    const bool withOsd = aType == 0 || aType == 2;
    for (const QString &file :
         {withTv ? tvPicture : QString(), withOsd ? osdPicture : QString(), withOsd ? osdGif : QString()}) {
        // Only files that exist are removed. For type 2 the TV bitmap is left alone, while
        // qhs_1.png and qhs_1.gif must go; a file that cannot be removed stops the job.
        if (!file.isEmpty() && QFile::exists(file) && !QFile::remove(file))
            throw JobError(text(TextPictureNotFetched) + file);
    }

    // 1. The TV page makes the receiver write /tmp/screenshot.bmp and states the picture's format.
    bool goodTvPage = false;
    if (withTv) {
        raise(QStringLiteral("Message"), {text(TextTvPage)});
        QString page = fetch(aIP + QStringLiteral("/body?mode=controlScreenShot"));
        // Checked in order: empty answer, then "Error 401", then "Error 404", matched
        // case-sensitively; each ends the job with one ConnectionError.
        if (page.isEmpty()) {
            ConnectionFailure();
            return;
        }
        if (page.contains(QLatin1String("Error 401"))) {
            raise(QStringLiteral("ConnectionError"), {text(TextLoginRefused)});
            return;
        }
        if (page.contains(QLatin1String("Error 404"))) {
            raise(QStringLiteral("ConnectionError"), {text(TextPageMissing)});
            return;
        }
        goodTvPage = true;
        raise(QStringLiteral("Message"), {text(TextDone)});
        raise(QStringLiteral("Message"), {text(TextReadFormat)});
        // Tabs and line feeds are removed first, as ReadFromPage expects, so the format text is
        // read as one run.
        page.remove(QLatin1Char('\t'));
        page.remove(QLatin1Char('\n'));
        format.ReadFromPage(page);
    } else {
        // Only formatText is cleared; ShapeResult does not read the format for types other than 0
        // and 1.
        format.formatText.clear();
    }

    // Both pictures come through one FTP session, opened for the first of them.
    std::optional<clsFTP> ftp;

    // 2. The OSD picture.
    const bool osdShot = (aType == 0 && goodTvPage) || aType == 2;
    if (osdShot) {
        raise(QStringLiteral("Message"), {text(TextOsdRequest)});
        yield();
        bool sent = false;
        // The answer text is not used; only whether the request was sent decides.
        fetch(aIP + QStringLiteral("/cgi-bin/osdshot?display=no"), &sent);
        if (!sent) {
            ConnectionFailure();
            return;
        }
        raise(QStringLiteral("Message"), {text(TextOsdDownload)});
        yield();
        if (!DownloadPicture(ftp, RemoteOsdPicture, osdPicture))
            return;
    }

    // 3. The TV picture.
    if (withTv && goodTvPage) {
        raise(QStringLiteral("Message"), {text(TextTvDownload)});
        yield();
        if (!DownloadPicture(ftp, RemoteTvPicture, tvPicture))
            return;
    }

    // 4. The OSD picture as GIF, which the main program lays over the TV picture.
    if (osdShot) {
        raise(QStringLiteral("Message"), {text(TextConversion)});
        servers::ImageConverter converter;
        // The PNG fetched from the receiver becomes the GIF; a failure throws with the converter's
        // own error text after text 1908.
        if (!converter.ConvertImage(osdPicture, osdGif, 0, 0, true, 100))
            throw JobError(text(TextPictureNotConverted) + converter.lastError());
    }

    raise(QStringLiteral("Message"), {text(TextDone)});
    // Fertig carries no values: cCorvath reads width, height and aspect from format after it.
    raise(QStringLiteral("Fertig"));
}

bool frmMain::DownloadPicture(std::optional<clsFTP> &session, const QString &remote, const QString &local)
{
    if (!session) {
        // The session is prepared once: binary mode and the progress relay are set before login.
        // Bytes become kilobytes, e.g. 524288 of 1048576 becomes 512 and 1024.
        session.emplace();
        session->SetTransferBinary();
        connect(&*session, &clsFTP::FileTransferProgress, this, [this](double current, double total) {
            raise(QStringLiteral("FileTransferProgress"), {current / 1024.0, total / 1024.0});
        });
        // A failed login raises ConnectionError and returns false; the caller then returns at
        // once, so a second picture never tries this session.
        if (!session->OpenConnection(aIP, aLogin, aPassword, mdReceiverFtpPort::ReceiverFtpPort())) {
            ConnectionFailure();
            return false;
        }
    }
    // The local path comes first, the remote second; the error text names the remote file and the
    // FTP error message.
    if (!session->FTPDownloadFile(local, remote))
        throw JobError(text(TextPictureNotFetched) + remote + QStringLiteral(": ") +
                       session->GetLastErrorMessage());
    return true;
}

} // namespace qhs::corvath
