#pragma once
// Live TV in the player pane: the TV toolbar, the players, volume, mute, maximised and
// always-on-top modes.
#include <QObject>
#include <QPoint>
#include <QString>

namespace qhs {

class frmQuillhavenSuite;

class LiveTVView : public QObject
{
    Q_OBJECT
public:
    explicit LiveTVView(frmQuillhavenSuite &form) : m_form(form) {}

    void Bind() {}
    void cToolbar1_ButtonClick(int /*index*/) {}
    // The record button's drop-down: the live-TV pop-up below it.
    void cToolbar1_DropDownPress(int /*index*/, const QPoint & /*screenPos*/) {}
    void StartTV_VLC_Streaming() {}
    void StopTV() {}
    void Slider2_Change() {}

private:
    frmQuillhavenSuite &m_form;
};

} // namespace qhs
