#pragma once
// Live TV in the player pane: the TV toolbar, the two players (TV and radio), volume, mute, the
// maximised TV pane and always-on-top; and the main window's side of the remote-control window.
#include "tv/RemoteControlGlue.h"
#include "tv/RequestGate.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QtGlobal>
#include <functional>

class QEventLoop;

namespace qhs {

class frmQuillhavenSuite;
class cSplitter;
class cProfiles;

class LiveTVView : public QObject
{
    Q_OBJECT
public:
    explicit LiveTVView(frmQuillhavenSuite &form);

    // Connects the players' error reports to the status bar.
    void Bind();
    // Asks the receiver for its live stream and plays it in the player of the current mode.
    // Does nothing while the receiver records. Asked for again while it runs, it starts over.
    void StartTV_VLC_Streaming();
    void cToolbar1_ButtonClick(int index);
    // The live-TV pop-up below the button.
    void cToolbar1_DropDownPress(int index, const QPoint &screenPos);
    void Slider2_Scroll();
    void StopTV();
    // The window closes: a running start ends at once and plays nothing.
    void CancelStart();
    // Play looks enabled when it can start a stream (not while the receiver records), Stop while a
    // player opens, plays or pauses one.
    void UpdatePlayButtons();

    // The remote-control window: opened or closed by "ShowRC"; its key clicks ask for screenshots.
    void ShowRC() { m_remoteControl.ShowRC(); }
    // The active profile changed: nothing of another receiver plays on, live TV of the same receiver
    // (another profile of it, or the same profile chosen again) goes on; the remote control speaks to
    // the active one. True when live TV plays on or is being started.
    bool ProfileChanged();
    void GetScreenShotRC(qint16 &mode) { m_remoteControl.GetScreenShotRC(mode); }
    void UnloadRCForm() { m_remoteControl.UnloadRCForm(); }

    // The splitter positions kept while the TV pane is maximised.
    qint32 m_lMaxSavedMain = 0;
    qint32 m_lMaxSavedMiddle = 0;

private:
    // A player opens, plays or pauses a stream.
    bool PlayersRun() const;
    void Max(bool pressed);
    void Mute(bool pressed);
    // One pass of the start; returns early when a newer start was asked for during a wait.
    void StartStream();
    // Serves events until what arm connects ends the loop; false when the start became moot.
    bool Wait(const std::function<void(QEventLoop &)> &arm);
    // The running start is cancelled or its receiver is no longer the active one.
    bool ReceiverGone() const;
    // The running start plays nothing: a newer one was asked for, or its receiver is gone.
    bool StartMoot() const { return m_startAgain || ReceiverGone(); }
    // One GET of /video.m3u at the profile's receiver with a new client object; dropped at once
    // when the receiver is gone.
    QString FetchStreamPlaylist(const cProfiles &profile, qint16 port) const;
    // The view's main and middle splitters and the main-bar band that belongs to it ("" for TV).
    struct ViewSplitters
    {
        cSplitter *main;
        cSplitter *middle;
        QString band;
    };
    ViewSplitters SplittersOf(qint32 view) const;

    frmQuillhavenSuite &m_form;
    RemoteControlGlue m_remoteControl;
    bool m_starting = false;
    bool m_startAgain = false;
    bool m_cancelled = false;
    QEventLoop *m_wait = nullptr;
    // The receiver whose stream the players hold or open, taken when the start began.
    tv::AnswerTicket m_streamReceiver;
};

} // namespace qhs
