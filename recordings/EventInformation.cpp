/*
 * Fills the info panel with the event information of the selected recording. A selection change
 * restarts Timer1, and after five ticks with no request running, the selected row's event file is
 * asked of the receiver through a new kestrine client. Its answer, or a failure handled the same
 * way, fills the panel, posts a status text and releases the client. An answer for a receiver that
 * is no longer active leaves the panel empty. HoldForClose drops any pending or running request
 * while a window closes, and ResumeAfterClose asks again.
 */
#include "recordings/EventInformation.h"
#include "platform/component/ReleaseClient.h"

#include "core/errors/ErrorPattern.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "platform/ui/Grid.h"
#include "recordings/MovieColumns.h"
#include "recordings/MovieList.h"

namespace qhs::recordings {

EventInformation::EventInformation(ui::Grid &grdMovies, RecordingInfoPanel &panel, QTimer &Timer1,
                                   QObject *parent)
    : QObject(parent), Timer1(Timer1), m_grid(grdMovies), m_panel(panel)
{
}

EventInformation::~EventInformation() = default;

void EventInformation::grdMovies_SelectionChange(int, int)
{
    // Resetting the count restarts the delay, so moving quickly through rows asks only for the
    // last one.
    Timer1.stop();
    m_iInfoDelayTicks = 0;
    Timer1.start();
}

void EventInformation::Timer1_Timer()
{
    // While held, a tick is only noted as due, and ResumeAfterClose replays it.
    if (m_held) {
        Timer1.stop();
        m_due = true;
        return;
    }
    ++m_iInfoDelayTicks;
    if (m_iInfoDelayTicks < 5)
        return;
    if (!m_lcKestrine) {
        Timer1.stop();
        GetVideoInformation();
    } else {
        // A request still runs: the count stays at 4, so the first tick that finds no client (4
        // becomes 5) asks at once.
        m_iInfoDelayTicks = 4;
    }
}

void EventInformation::GetVideoInformation()
{
    Proc("frmQuillhavenSuite", "GetVideoInformation", [&] {
        const int row = m_grid.SelectedRow();
        // Row 0 or column 0 means no cell is selected; a running request or a hold also skips the
        // request.
        if (row == 0 || m_grid.SelectedColumn() == 0 || m_lcKestrine || m_held)
            return;
        SetScreenPointer(ScreenPointer::ArrowHourglass);
        const QString path =
            GetHDDPath(m_grid.CellValue(row, MovieColumn::Reference).toString()).remove(QChar(0));
        // The panel is emptied before asking, so a failure or another receiver's answer leaves it
        // blank.
        m_panel.SetName(QString());
        m_panel.SetCurrentName(QString());
        m_panel.SetNowDescription(QString());
        m_panel.SetAC3(false, true);
        m_panel.SetFormat(false, true);
        m_reason.clear();
        m_lcKestrine = CreateServer();
        connect(m_lcKestrine.get(), &kestrine::KestrineClient::Fertig, this,
                &EventInformation::lcKestrine_Fertig);
        connect(m_lcKestrine.get(), &kestrine::KestrineClient::Message, this,
                [this](const QString &reason) { m_reason = reason; });
        // A server that dies, never logs in or refuses the call empties the panel like an empty
        // answer, so the next request can run; the status says what happened.
        // A failure of the receiver of another profile is not the active receiver's to report.
        const auto failed = [this](const QString &message) {
            // Read before lcKestrine_Fertig releases the client; m_asked is the receiver active
            // when the request began.
            const bool active = tv::ShownContent::SameReceiver(m_asked);
            lcKestrine_Fertig(QString(), QString(), QString(), false, false);
            if (active)
                emit StatusText(message);
        };
        connect(m_lcKestrine.get(), &kestrine::KestrineClient::serverFailed, this, failed);
        connect(m_lcKestrine.get(), &kestrine::KestrineClient::callFailed, this,
                [failed](const QString &, const QString &message) {
                    failed(servers::QueryServerClient::RefusedCallText(QStringLiteral("kestrine"), message));
                });
        // The profile is copied at the start, and m_asked records the receiver so that the answer
        // can be matched to it later.
        const cProfiles profile = *CurrentProfile;
        m_asked = tv::ShownContent::ReceiverNow();
        m_lcKestrine->GetEITInfo(0, profile.IP, profile.UserName, profile.Passwort, profile.HTTPPort,
                                 EventFilePath(path), path);
    });
}

void EventInformation::lcKestrine_Fertig(const QString &sMovieText, const QString &sMovieDescription,
                                         const QString &sMovieName, bool bDolby, bool bFormat)
{
    // Asked of the receiver of another profile: the panel, emptied by the request, stays so.
    if (!tv::ShownContent::SameReceiver(m_asked)) {
        SetScreenPointer(ScreenPointer::Default);
        ReleaseServer();
        return;
    }
    // With no name, "n/a" is shown and AC3 and format keep their empty state instead of the
    // answer's flags.
    m_panel.SetName(sMovieName.isEmpty() ? QStringLiteral("n/a") : sMovieName);
    m_panel.SetCurrentName(sMovieDescription);
    m_panel.SetNowDescription(sMovieText);
    if (!sMovieName.isEmpty()) {
        m_panel.SetAC3(bDolby);
        m_panel.SetFormat(bFormat);
    } else {
        m_panel.SetAC3(false, true);
        m_panel.SetFormat(false, true);
    }
    // A reason sent through Message replaces the default text 2002.
    emit StatusText(m_reason.isEmpty() ? mdLanguage::LoadLanguageString(2002) : m_reason);
    SetScreenPointer(ScreenPointer::Default);
    ReleaseServer();
}

void EventInformation::ClearInformation()
{
    Timer1.stop();
    if (m_lcKestrine) {
        ReleaseServer();
        SetScreenPointer(ScreenPointer::Default);
    }
    m_panel.SetName(QString());
    m_panel.SetCurrentName(QString());
    m_panel.SetNowDescription(QString());
    m_panel.SetAC3(false, true);
    m_panel.SetFormat(false, true);
}

void EventInformation::HoldForClose()
{
    m_held = true;
    // The request is also due when the timer was counting or a request was in flight, because both
    // are stopped here.
    m_due = m_due || Timer1.isActive() || m_lcKestrine;
    Timer1.stop();
    // Its answer would come to a window that closes.
    if (m_lcKestrine) {
        ReleaseServer();
        SetScreenPointer(ScreenPointer::Default);
    }
}

void EventInformation::ResumeAfterClose()
{
    m_held = false;
    if (!m_due)
        return;
    m_due = false;
    // Replays a selection change, so the five-tick delay runs again before asking.
    grdMovies_SelectionChange(0, 0);
}

void EventInformation::ReleaseServer()
{
    component::ReleaseClient(m_lcKestrine, this);
}

} // namespace qhs::recordings
