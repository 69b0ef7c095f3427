#include "tv/LiveTVView.h"

#include "core/errors/ErrorPattern.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/frmNewProfiles.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "core/start/mdStart.h"
#include "mainwindow/cSplitter.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/component/ServerProcesses.h"
#include "platform/player/VLCPlugin.h"
#include "platform/ui/DoEvents.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"
#include "recordings/ScreenshotsView.h"
#include "servers/http/clsPlumweb.h"
#include "tv/LiveTVStream.h"
#include "tv/RequestGate.h"
#include "tv/VistrelDisplay.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QSlider>
#include <QTimer>

namespace qhs {

namespace {

using player::VLCPlugin;

// How long a service without video gets before the playlist is asked for once more.
constexpr int kSecondRequestDelayMs = 2000;
const char *const kMaxBands[] = {"Haupt",          "MenuProfiles", "TimerManager",
                                 "TelnetCommands", "Corvath",      "VideoManager"};

class PointerGuard
{
public:
    explicit PointerGuard(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
    ~PointerGuard() { QApplication::restoreOverrideCursor(); }
    PointerGuard(const PointerGuard &) = delete;
    PointerGuard &operator=(const PointerGuard &) = delete;
};

// One stream, one entry: a start after the first takes the place of the entry it added.
void PlayOnly(VLCPlugin &player, const QString &address, const QVariant &options)
{
    if (player.Playlist().isEmpty())
        player.addTarget(address, options, VLCPlugin::PlayListAppendAndGo, VLCPlugin::PlayListEnd);
    else
        player.replaceTarget(0, address, options);
}

// A volume for the settings: never the -1 an engine reports while nothing plays.
qint16 StoredVolume(int volume, qint16 previous)
{
    return volume < 0 ? previous : qint16(qBound(0, volume, 100));
}

} // namespace

LiveTVView::LiveTVView(frmQuillhavenSuite &form)
    : m_form(form),
      m_remoteControl(form.RCWindow, [&form](qint16 &type) { form.Screenshots().GetScreenShot(type); })
{
}

void LiveTVView::Bind()
{
    m_remoteControl.SetMainWindow(&m_form, m_form.cReBarHaupt);
    // An engine that fails after the start says so in the status bar, not "done".
    for (VLCPlugin *player : {m_form.VLCPlugin1, m_form.VLCPlugin2}) {
        connect(player, &VLCPlugin::EncounteredError, this,
                [this] { m_form.SetStatusText(mdLanguage::LoadLanguageString(401)); });
        connect(player, &VLCPlugin::StateChanged, this, &LiveTVView::UpdatePlayButtons);
        const auto say = [this, player](qint16 id) {
            const QString text = mdLanguage::LoadLanguageString(id);
            player->SetNotice(text);
            m_form.SetStatusText(text);
        };
        // A stream the receiver ends leaves an empty pane that says so.
        connect(player, &VLCPlugin::StateChanged, this, [say](player::PlayerState state) {
            if (state == player::PlayerState::Ended)
                say(3860);
        });
        // Said once per stream, in the pane and the status bar; the sound plays on.
        connect(player, &VLCPlugin::NoPicture, this, [say] { say(3834); });
    }
    connect(m_form.VistrelDisplay1, &VistrelDisplay::RecordingChanged, this, &LiveTVView::UpdatePlayButtons);
    UpdatePlayButtons();
}

bool LiveTVView::PlayersRun() const
{
    const auto running = [](const VLCPlugin *player) {
        switch (player->State()) {
        case player::PlayerState::Opening:
        case player::PlayerState::Buffering:
        case player::PlayerState::Playing:
        case player::PlayerState::Paused:
            return true;
        default:
            return false;
        }
    };
    return running(m_form.VLCPlugin1) || running(m_form.VLCPlugin2);
}

void LiveTVView::UpdatePlayButtons()
{
    m_form.cToolbar1->SetButtonEnabled(QStringLiteral("StartTV"), !m_form.m_bRecording);
    m_form.cToolbar1->SetButtonEnabled(QStringLiteral("StopTV"), PlayersRun());
}

QString LiveTVView::FetchStreamPlaylist(const cProfiles &profile, qint16 port) const
{
    clsPlumweb web;
    web.setIP(profile.IP);
    web.setUsername(profile.UserName);
    web.setPassword(profile.Passwort);
    web.setPort(port);
    web.setURLPath(QStringLiteral("/video.m3u"));
    web.setCancelCheck([this] { return ReceiverGone(); });
    return web.GetUrlText();
}

void LiveTVView::StartTV_VLC_Streaming()
{
    // Nothing starts playing while the program ends, whatever asked for it (an audio pick, a switch).
    if (m_form.m_bRecording || component::programEnding())
        return;
    // A start asked for while one runs (a channel switch during its fetch or wait) is not dropped:
    // the running one starts over when its wait ends, so the latest request is the one played.
    if (m_starting) {
        m_startAgain = true;
        if (m_wait)
            m_wait->quit();
        return;
    }
    m_starting = true;
    m_cancelled = false;
    PointerGuard hourglass(Qt::WaitCursor);
    do {
        m_startAgain = false;
        try {
            StartStream();
        } catch (...) {
            m_form.SetStatusText(mdLanguage::LoadLanguageString(401));
        }
    } while (m_startAgain && !m_form.m_bRecording && !m_cancelled);
    m_starting = false;
}

bool LiveTVView::Wait(const std::function<void(QEventLoop &)> &arm)
{
    QEventLoop wait;
    arm(wait);
    m_wait = &wait;
    wait.exec();
    m_wait = nullptr;
    return !StartMoot();
}

bool LiveTVView::ReceiverGone() const
{
    return m_cancelled || !tv::ShownContent::SameReceiver(m_streamReceiver);
}

void LiveTVView::StartStream()
{
    VLCPlugin *player = m_form.m_bTVMode ? m_form.VLCPlugin1 : m_form.VLCPlugin2;
    // The engine loads meanwhile, off the window's thread.
    player->PrepareEngine();
    m_form.VLCPlugin1->stop();
    m_form.VLCPlugin2->stop();
    const QStringList options =
        LiveTVStream::TVOptions(m_form.cboAudio->count(), m_form.cboAudio->currentIndex());
    m_form.SetStatusText(mdLanguage::LoadLanguageString(400));

    // The receiver asked; a profile change during a wait drops the start (the new profile's own
    // start, if any, follows its status chain).
    const cProfiles profile = *CurrentProfile;
    m_streamReceiver = tv::ShownContent::ReceiverNow();
    const qint16 port = frmNewProfiles::HttpPortValue(profile.HTTPPort);
    QString answer = FetchStreamPlaylist(profile, port);
    if (StartMoot())
        return;
    if (LiveTVStream::NeedsSecondRequest(answer)) {
        // The receiver starts the service's video meanwhile; the window stays alive.
        if (!Wait([](QEventLoop &wait) {
                QTimer::singleShot(kSecondRequestDelayMs, &wait, &QEventLoop::quit);
            }))
            return;
        answer = FetchStreamPlaylist(profile, port);
        if (StartMoot())
            return;
    }

    if (answer.isEmpty()) {
        m_form.SetStatusText(mdLanguage::LoadLanguageString(2005) + profile.IP + QStringLiteral("..."));
        return;
    }
    const LiveTVStream::StreamAddress stream = LiveTVStream::ReadStreamAddress(answer, profile.IP);
    if (stream.result == LiveTVStream::StreamAddress::LoginRefused) {
        m_form.SetStatusText(mdLanguage::LoadLanguageString(2004));
        return;
    }
    if (stream.result != LiveTVStream::StreamAddress::Play) {
        m_form.SetStatusText(mdLanguage::LoadLanguageString(401));
        return;
    }
    if (player->EnginePending() && !Wait([player](QEventLoop &wait) {
            connect(player, &VLCPlugin::EngineReady, &wait, &QEventLoop::quit);
        }))
        return;
    if (StartMoot())
        return;
    if (!player->HasEngine()) {
        m_form.SetStatusText(mdLanguage::LoadLanguageString(401));
        return;
    }

    m_form.SetStatusText(mdLanguage::LoadLanguageString(2002));
    if (m_form.m_bTVMode) {
        m_form.VLCPlugin2->hide();
        m_form.VLCPlugin1->show();
        PlayOnly(*m_form.VLCPlugin1, stream.address, options);
        m_form.VLCPlugin1->play();
        m_form.VLCPlugin1->setVolume(UserSettings.Vol1);
        m_form.Slider2->setValue(UserSettings.Vol1);
    } else {
        m_form.VLCPlugin2->show();
        m_form.VLCPlugin1->hide();
        PlayOnly(*m_form.VLCPlugin2, stream.address, LiveTVStream::RadioOptions());
        for (const auto &[name, value] : LiveTVStream::RadioVisualVariables(UserSettings.RadioVisual))
            m_form.VLCPlugin2->setVariable(name, value);
        m_form.VLCPlugin2->play();
        m_form.VLCPlugin2->setVolume(UserSettings.Vol2);
        m_form.Slider2->setValue(UserSettings.Vol2);
    }
}

void LiveTVView::CancelStart()
{
    if (!m_starting)
        return;
    m_cancelled = true;
    if (m_wait)
        m_wait->quit();
}

bool LiveTVView::ProfileChanged()
{
    m_remoteControl.ProfileChanged();
    // The players' stream and a start that runs belong to the receiver they were asked of.
    if (tv::ShownContent::SameReceiver(m_streamReceiver))
        return m_starting || PlayersRun();
    StopTV();
    // A start for the old receiver ends now: its request is dropped on its next turn, its wait
    // cut short; it never waits for that receiver's answer.
    if (m_wait)
        m_wait->quit();
    return false;
}

void LiveTVView::StopTV()
{
    m_form.VLCPlugin1->stop();
    m_form.VLCPlugin2->stop();
}

void LiveTVView::cToolbar1_ButtonClick(int index)
{
    Proc("frmQuillhavenSuite", "cToolbar1_ButtonClick", [&] {
        if (!ui::DoEvents())
            return;
        const QString key = m_form.cToolbar1->ButtonKey(index);
        const bool pressed = m_form.cToolbar1->ButtonPressed(index);
        if (key == QLatin1String("StartTV"))
            StartTV_VLC_Streaming();
        else if (key == QLatin1String("StopTV"))
            StopTV();
        else if (key == QLatin1String("Mute"))
            Mute(pressed);
        else if (key == QLatin1String("Max"))
            Max(pressed);
        else if (key == QLatin1String("AOT"))
            mdStart::AlwaysOnTop(&m_form, pressed);
    });
}

void LiveTVView::Mute(bool pressed)
{
    VLCPlugin *player = m_form.m_bTVMode ? m_form.VLCPlugin1 : m_form.VLCPlugin2;
    qint16 &volume = m_form.m_bTVMode ? UserSettings.Vol1 : UserSettings.Vol2;
    if (pressed) {
        volume = StoredVolume(player->Volume(), volume);
        player->toggleMute();
    } else {
        // Setting the volume un-mutes; the step up and back makes the player take it.
        player->setVolume(volume + 1);
        player->setVolume(volume);
    }
}

LiveTVView::ViewSplitters LiveTVView::SplittersOf(qint32 view) const
{
    switch (view) {
    case 1:
        return {m_form.m_cSplitMainVistrel.get(), m_form.m_cSplitMiddleVistrel.get(), QString()};
    case 2:
        return {m_form.m_cSplitMainVideoManager.get(), m_form.m_cSplitMiddleVideoManager.get(),
                QStringLiteral("VideoManager")};
    case 3:
        return {m_form.m_cSplitMainTimerManager.get(), m_form.m_cSplitMiddleTimerManager.get(),
                QStringLiteral("TimerManager")};
    case 4:
        return {m_form.m_cSplitMainCorvath.get(), m_form.m_cSplitMiddleCorvath.get(),
                QStringLiteral("Corvath")};
    case 5:
        return {m_form.m_cSplitMainTelnet.get(), m_form.m_cSplitMiddleTelnet.get(),
                QStringLiteral("TelnetCommands")};
    default:
        return {nullptr, nullptr, QString()};
    }
}

void LiveTVView::Max(bool pressed)
{
    PointerGuard hourglass(Qt::WaitCursor);
    // A close taken in the yield leaves the layout as it is.
    if (!ui::DoEvents())
        return;
    m_form.setUpdatesEnabled(false);
    ui::ReBar &bar = *m_form.cReBarHaupt;
    const ViewSplitters splitters = SplittersOf(m_form.CurrentView);
    if (pressed) {
        for (const char *key : kMaxBands)
            bar.SetBandVisible(bar.BandIndexForKey(QLatin1String(key)), false);
        if (m_form.CurrentView == 1)
            m_form.pctMainRight->lower();
        if (splitters.main && splitters.middle) {
            m_lMaxSavedMain = splitters.main->KeptPosition();
            m_lMaxSavedMiddle = splitters.middle->KeptPosition();
            splitters.main->SetPosition(-5);
            splitters.middle->SetPosition(-5);
        }
    } else {
        bar.SetBandVisible(bar.BandIndexForKey(QStringLiteral("Haupt")), true);
        bar.SetBandVisible(bar.BandIndexForKey(QStringLiteral("MenuProfiles")), true);
        // The telnet commands band belongs to the telnet pane inside the window only; the
        // splitters come back in every view.
        const bool showBand =
            !splitters.band.isEmpty() &&
            (splitters.band != QLatin1String("TelnetCommands") || frmQuillhavenSuite::TerminalInWindow());
        if (showBand)
            bar.SetBandVisible(bar.BandIndexForKey(splitters.band), true);
        if (splitters.main && splitters.middle) {
            splitters.main->SetPosition(m_lMaxSavedMain);
            splitters.middle->SetPosition(m_lMaxSavedMiddle);
        }
    }
    m_form.Form_Resize();
    m_form.setUpdatesEnabled(true);
}

void LiveTVView::cToolbar1_DropDownPress(int index, const QPoint &screenPos)
{
    Proc("frmQuillhavenSuite", "cToolbar1_DropDownPress", [&] {
        Q_UNUSED(index);
        m_form.ShowPopUp(QStringLiteral("vlcPopUp(0)"), screenPos);
    });
}

void LiveTVView::Slider2_Scroll()
{
    Proc("frmQuillhavenSuite", "Slider2_Scroll", [&] {
        const int position = m_form.Slider2->value();
        if (m_form.m_bTVMode) {
            m_form.VLCPlugin1->setVolume(position);
            UserSettings.Vol1 = qint16(position);
        } else {
            m_form.VLCPlugin2->setVolume(position);
            UserSettings.Vol2 = qint16(position);
        }
    });
}

} // namespace qhs
