// Actions 4 to 8 and 11 of the TV-list server: zap pages, channel switching, the channel EPG and
// the view that holds the running service.
#include "servers/tvlist/FernlowTexts.h"
#include "servers/tvlist/ReceiverText.h"
#include "servers/tvlist/frmMain.h"

#include <QThread>

namespace qhs::fernlow {

namespace {
const QString EpgDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
const QString EpgStylesheet =
    QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"/xml/serviceepg.xsl\"?>");
} // namespace

QString frmMain::getPlumweb(const QString &sCommand, bool &ok)
{
    ok = false;
    // An unreachable receiver or a refused login is a failure, not an empty channel list.
    const QString answer = fetchStatusPage(aIP + QStringLiteral("/") + sCommand, {}, TextZapPage, false);
    if (answer.isEmpty())
        return {};
    yield();
    raise(QStringLiteral("Message"), {text(TextDone)});
    ok = true;
    return CleanReceiverText(answer);
}

void frmMain::SwitchChannel(const QString &reference)
{
    raise(QStringLiteral("Message"), {text(TextSwitching) + reference + QStringLiteral("...")});
    // The receiver answers the switch with "204 No Content": any answer is success, only no answer
    // at all is a failure.
    bool answered = false;
    const QString answer =
        fetch(aIP, QStringLiteral("/cgi-bin/zapTo?path=") + QueryValue(reference), &answered);
    if (!answered) {
        reportFailure(QStringLiteral("ConnectionError"), noAnswerText());
        return;
    }
    if (answer.contains(QLatin1String("Error 401"))) {
        reportFailure(QStringLiteral("ConnectionError"), text(TextLoginRefused));
        return;
    }
    // The receiver needs a moment before the new service can be asked about; nothing is served
    // meanwhile.
    QThread::msleep(ulong(switchWaitMs));
    raise(QStringLiteral("Message"), {text(TextDone)});
    // The fields may have been rewritten by a start during the request; the switch reports them.
    raise(QStringLiteral("SwitchChannelDone"), {aReference, aAction});
}

// Taken by value: a later start may overwrite the job fields while the fetch waits.
void frmMain::GetChannelEPG(QString reference, QString entries)
{
    raise(QStringLiteral("Message"), {text(TextChannelEPG)});
    yield();
    const QString answer = fetch(aIP + QStringLiteral("/xml/serviceepg?ref=") + QueryValue(reference) +
                                 QStringLiteral("&entries=") + QueryValue(entries));
    if (answer.isEmpty()) {
        reportFailure(QStringLiteral("ConnectionErrorGetChannelEPG"), noAnswerText());
    } else if (answer.contains(QLatin1String("Error 401"))) {
        raise(QStringLiteral("Message"), {text(TextLoginRefused)});
        raise(QStringLiteral("ConnectionError"), {text(TextLoginRefused)});
    } else if (answer.contains(QLatin1String("Error 404"))) {
        reportFailure(QStringLiteral("ConnectionErrorGetChannelEPG"), text(TextPageMissing));
    } else {
        CleanChannelEPGText(answer, reference);
        raise(QStringLiteral("Message"), {text(TextDone)});
    }
}

void frmMain::CleanChannelEPGText(const QString &answer, const QString &reference)
{
    QString page = answer;
    page.remove(EpgDeclaration);
    page.remove(EpgStylesheet);
    page = CleanReceiverText(page);
    // The reference as it was asked for: the window knows its request by it, whatever form the
    // page gives it.
    raise(QStringLiteral("GetChannelEPGResult"), {EpgDeclaration + page, reference});
}

void frmMain::GetCurrentServiceView(const QString &sInput)
{
    qint16 bouquet = -1;
    qint16 list = 0;
    qint16 mode = 1;
    QString page;
    {
        // No hourglass: the server process has no window for a pointer to show over.
        static constexpr qint16 Lists[] = {0, 2, 1};
        bool found = false;
        for (mode = 1; mode >= 0 && !found; --mode) {
            for (qint16 candidate : Lists) {
                list = candidate;
                yield();
                if (mode == 1 && list == 0) {
                    page = sInput;
                } else {
                    bool ok = false;
                    page = getPlumweb(GetWebBouquetData(list, mode != 0), ok);
                    if (!ok)
                        return; // the failure has been reported; the view is unknown
                }
                bouquet = FindServiceInBouquet(page, m_currentReference);
                if (bouquet != -1) {
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    iBouquetIndex = list;
    bbTVMode = mode != 0;
    raise(QStringLiteral("GetCurrentServiceViewResult"),
          {QVariant::fromValue(bouquet), QVariant::fromValue(list), QVariant::fromValue(mode), page});
}

} // namespace qhs::fernlow
