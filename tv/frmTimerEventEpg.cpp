// The add-timer dialog's EPG, EPG search and taking over an event.
#include "core/errors/ErrorPattern.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdUTF8.h"
#include "core/settings/ProgramState.h"
#include "platform/ui/DoEvents.h"
#include "platform/ui/Grid.h"
#include "platform/ui/TabStrip.h"
#include "servers/common/PluginCommand.h"
#include "tv/TimerEventEpg.h"
#include "tv/TimerRequests.h"
#include "tv/TimerTimes.h"
#include "tv/frmTimerEvent.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>

namespace qhs::tv {

namespace {

// The receiver's UTF-8 control codes U+0086, U+0087 and U+008A as byte text.
QString removeControlCodes(QString text)
{
    // Each two-character pair is removed wherever it appears; a lone 0xC2 or a lone second byte
    // stays.
    for (const unsigned char second : {0x86, 0x87, 0x8A})
        text.remove(QString(ByteText::CharFromByte(0xC2)) + ByteText::CharFromByte(second));
    return text;
}

// What the user is told when the plugin road fails; empty when it worked.
QString pluginFailure(const servers::PluginRun &run, const QString &ip)
{
    // Busy, refused login, and failed login or start each map to their own message text. A refused
    // start shows the status the plugin run brought back.
    switch (run.outcome) {
    case servers::PluginRun::Ok:
        return {};
    case servers::PluginRun::Busy:
        return Text(2015);
    case servers::PluginRun::LoginRefused:
        return Text(2004);
    case servers::PluginRun::LoginFailed:
    case servers::PluginRun::NoStartAnswer:
        return Text(2005) + ip;
    case servers::PluginRun::UploadFailed:
        return Text(2014) + servers::PluginCommandFile;
    case servers::PluginRun::StartRefused:
        return run.status;
    case servers::PluginRun::ResultMissing:
    case servers::PluginRun::ResultUnreadable:
        return Text(2014) + servers::PluginResultFile;
    }
    // Reached only for an outcome value outside the listed cases.
    return {};
}

} // namespace

void frmTimerEvent::GetChannelEPG(const QString &ip, const QString &userName, const QString &passwort,
                                  const QString &reference)
{
    Proc("frmTimerEvent", "GetChannelEPG", [&] {
        ScreenPointerScope wait(ScreenPointer::Hourglass);
        // Uses the same answer checks as GetChannels, but a refused login is shown without the
        // error icon. A good answer has its control codes stripped before the EPG grid is filled.
        if (!ui::DoEvents())
            return;
        const QString answer =
            ReceiverRequest(ip, QStringLiteral("/xml/serviceepg?ref=") + TimerRequests::Value(reference),
                            userName, passwort, ProfileHttpPort());
        if (answer.isEmpty())
            MsgBox(this, Text(2005) + ip, QMessageBox::Critical);
        else if (answer.contains(QLatin1String("Error 401")))
            MsgBox(this, Text(2004), QMessageBox::NoIcon);
        else
            TimerEventEpg::DisplayEpg(*grdThisEPG, removeControlCodes(answer), font().family());
    });
}

void frmTimerEvent::SearchEPG(const QString &ip, const QString &userName, const QString &passwort,
                              const QString &searchText)
{
    Proc("frmTimerEvent", "SearchEPG", [&] {
        ScreenPointerScope wait(ScreenPointer::Hourglass);
        if (!ui::DoEvents())
            return;
        // Encoded once and used both for the receiver's search page and for the plugin command.
        const QString encoded = TimerRequests::Value(searchText);
        QString answer = ReceiverRequest(ip, QStringLiteral("/getEPGSearch?text=") + encoded, userName,
                                         passwort, ProfileHttpPort());
        if (answer.isEmpty()) {
            MsgBox(this, Text(2005) + ip, QMessageBox::Critical);
            return;
        }
        if (answer.contains(QLatin1String("Error 401"))) {
            MsgBox(this, Text(2004), QMessageBox::Critical);
            return;
        }
        // The fallback asks as the active profile, not with the ip argument, and its failure
        // messages name the profile's IP.
        if (answer.contains(QLatin1String("Error 404"))) {
            // The receiver has no search page: its plugin searches for us, as the active profile.
            const servers::PluginRun run =
                servers::RunPluginCommand({CurrentProfile->IP, CurrentProfile->UserName,
                                           CurrentProfile->Passwort, CurrentProfile->HTTPPort},
                                          QStringLiteral("getEPGSearch?text=") + encoded);
            const QString failure = pluginFailure(run, CurrentProfile->IP);
            if (!failure.isEmpty()) {
                MsgBox(this, failure, QMessageBox::Critical);
                return;
            }
            // The plugin's result then goes through the same display path as a direct answer.
            answer = run.result;
        }
        // The search page is brought forward only when DisplaySearch returns true.
        if (TimerEventEpg::DisplaySearch(*grdThisEPGSearch, removeControlCodes(answer), font().family()))
            TabStrip1->SetSelectedIndex(1);
    });
}

void frmTimerEvent::Command7_Click()
{
    // An empty search box sends nothing.
    if (!Text1->text().isEmpty())
        SearchEPG(m_IP, m_UserName, m_Passwort, Text1->text());
}

void frmTimerEvent::Text1_KeyPress(int keyAscii)
{
    const int tab = TabStrip1->SelectedIndex();
    // tab is -1 when no tab is selected; the check keeps tabData from being asked for it. Enter
    // searches only on the tab marked Search.
    if (keyAscii == 13 && tab >= 0 && TabStrip1->tabBar()->tabData(tab).toString() == QLatin1String("Search"))
        Command7_Click();
}

void frmTimerEvent::Command6_Click()
{
    // Needs an EPG row with an event. Its title (column 2) also goes into the search box, so Enter
    // there repeats this search.
    if (!TimerEventEpg::SelectedRowHasEvent(*grdThisEPG))
        return;
    const QString title = grdThisEPG->CellValue(grdThisEPG->SelectedRow(), 2).toString();
    Text1->setText(title);
    SearchEPG(m_IP, m_UserName, m_Passwort, title);
}

void frmTimerEvent::takeOver(ui::Grid *source, const QString &channelRef, const QString &channelName)
{
    const int row = source->SelectedRow();
    const std::optional<qint64> start = TimerTimes::ParseSeconds(source->CellValue(row, 6).toString());
    const std::optional<qint64> duration = TimerTimes::ParseSeconds(source->CellValue(row, 7).toString());
    // Columns 6 and 7 hold the start and the duration in seconds. If either fails to parse, or
    // StopSeconds rejects the pair, takeOver throws a type-mismatch RunTimeError.
    if (!start || !duration || !TimerTimes::StopSeconds(*start, *duration))
        throw RunTimeError(ErrTypeMismatch,
                           QStringLiteral("The programme's start or duration is no number."));
    // Both times are turned into local time in the system zone, and the stop is computed there
    // from start plus duration.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    m_fields.txtDescription->setText(source->CellValue(row, 2).toString());
    m_fields.SetStart(TimerTimes::LocalFromSeconds(*start, zone));
    m_fields.SetStop(TimerTimes::LocalStop(*start, *duration, zone));
    m_ChannelRef = channelRef;
    // The name is trimmed before it is kept and shown.
    m_ChannelName = channelName.trimmed();
    Text2->setText(m_ChannelName);
}

void frmTimerEvent::SetTimerData()
{
    Proc("frmTimerEvent", "SetTimerData", [&] {
        const int channelRow = grdThis->SelectedRow();
        const QString channelRef = channelRow > 0 ? grdThis->CellValue(channelRow, 2).toString() : QString();
        const QString channelName = channelRow > 0 ? grdThis->CellValue(channelRow, 1).toString() : QString();
        // An EPG row with an event wins over the channel alone.
        if (TimerEventEpg::SelectedRowHasEvent(*grdThisEPG)) {
            takeOver(grdThisEPG, channelRef, channelName);
            return;
        }
        m_fields.txtDescription->clear();
        const QDateTime now = QDateTime::currentDateTime();
        // Without an event, the start and stop both become now.
        m_fields.SetStart(now);
        m_fields.SetStop(now);
        // With no channel selected, the previous channel stays in m_ChannelRef and Text2.
        if (channelRow > 0) {
            m_ChannelRef = channelRef;
            m_ChannelName = channelName.trimmed();
            Text2->setText(m_ChannelName);
        }
    });
}

void frmTimerEvent::SetTimerFromSearchData()
{
    Proc("frmTimerEvent", "SetTimerFromSearchData", [&] {
        if (TimerEventEpg::SelectedRowHasEvent(*grdThisEPGSearch)) {
            const int row = grdThisEPGSearch->SelectedRow();
            // Search rows carry their own channel: the reference in column 4 and the name in
            // column 3.
            takeOver(grdThisEPGSearch, grdThisEPGSearch->CellValue(row, 4).toString(),
                     grdThisEPGSearch->CellValue(row, 3).toString());
            return;
        }
        m_fields.txtDescription->clear();
        const QDateTime now = QDateTime::currentDateTime();
        m_fields.SetStart(now);
        m_fields.SetStop(now);
        // Unlike SetTimerData, a search selection without an event clears the channel.
        m_ChannelRef.clear();
        m_ChannelName.clear();
        Text2->setText(QStringLiteral("n/a"));
    });
}

} // namespace qhs::tv
