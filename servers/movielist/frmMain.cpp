/*
 * Does the recordings-list job for cWendmoor. runAction calls GetMovieList, which fetches the
 * services document and then the listing of /hdd/movie from the receiver, using aIP, aPort, aLogin
 * and aPassword. Each answer goes through CheckAnswer, and progress is reported with Message
 * events. Success raises Fertig with both texts in CR LF form and false; a refused answer, and
 * jobFailed, raise it through RaiseFailure with two empty texts and true.
 */
#include "servers/movielist/frmMain.h"

#include "core/helpers/mdLanguage.h"
#include "servers/common/ReceiverPage.h"

namespace qhs::wendmoor {

namespace {

constexpr qint16 TextDone = 2002;
constexpr qint16 TextLoginRefused = 2004;
constexpr qint16 TextNoAnswer = 2005;
constexpr qint16 TextPageMissing = 2010;
constexpr qint16 TextStart = 2100;
constexpr qint16 TextAnswer = 2101;

// Turns each line feed into CR LF, e.g. "a\nb" becomes "a\r\nb"; both texts handed back in Fertig
// pass through it.
QString crlf(QString text)
{
    return text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

} // namespace

// The job runs on the first turn of the event loop after the start: a fixed wait only delayed
// every request.
frmMain::frmMain(platform::ShowMessageBox showMessageBox)
    : QueryWorker(0), m_showMessageBox(std::move(showMessageBox))
{
}

frmMain::~frmMain() = default;

void frmMain::runAction(qint16)
{
    GetMovieList();
}

void frmMain::jobFailed(qint16, const QString &error)
{
    raise(QStringLiteral("Message"), {FailedJobText(error)});
    RaiseFailure();
}

QString frmMain::text(qint16 id) const
{
    return mdLanguage::LoadLanguageString(id);
}

QString frmMain::fetch(const QString &urlPath)
{
    return servers::FetchReceiverPage(aIP, aPort, aLogin, aPassword, urlPath);
}

void frmMain::RaiseFailure()
{
    // Same argument layout as the success Fertig, so whoever reads Fertig finds the failure flag
    // in the third place either way.
    raise(QStringLiteral("Fertig"), {QString(), QString(), true});
}

void frmMain::GetMovieList()
{
    yield();
    raise(QStringLiteral("Message"), {text(TextStart) + aIP + QStringLiteral("...")});
    const QString services = fetch(QStringLiteral("/xml/services?mode=3&submode=4"));
    if (!CheckAnswer(services))
        return;
    // A listing that failed is no recordings list either: the main program would show a list
    // without files.
    const QString listing = fetch(QStringLiteral("/cgi-bin/ls?/hdd/movie"));
    if (!CheckAnswer(listing))
        return;
    raise(QStringLiteral("Message"), {text(TextDone)});
    const QString listingText = crlf(listing);
    raise(QStringLiteral("Message"), {text(TextAnswer)});
    raise(QStringLiteral("Fertig"), {crlf(services), listingText, false});
}

bool frmMain::CheckAnswer(const QString &answer)
{
    // The checks run in this order: an empty answer counts as no answer before any page text is
    // looked at, and a page naming both 404 and 401 counts as 404. Only the 404 case also shows a
    // message box, raised after Fertig.
    if (answer.isEmpty()) {
        raise(QStringLiteral("Message"), {text(TextNoAnswer) + aIP + QStringLiteral("...")});
        RaiseFailure();
        return false;
    }
    if (answer.contains(QLatin1String("Error 404"), Qt::CaseInsensitive)) {
        raise(QStringLiteral("Message"), {QStringLiteral("Error 404: Not found...")});
        RaiseFailure();
        m_showMessageBox(platform::MessageIcon::Critical, QStringLiteral("QuillhavenSuite"),
                         text(TextPageMissing));
        return false;
    }
    if (answer.contains(QLatin1String("Error 401"), Qt::CaseInsensitive)) {
        raise(QStringLiteral("Message"), {text(TextLoginRefused)});
        RaiseFailure();
        return false;
    }
    return true;
}

} // namespace qhs::wendmoor
