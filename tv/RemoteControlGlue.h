#pragma once
// The main window's side of the remote-control window: "ShowRC" opens it for the active profile
// at its stored place (the first time beside the main window) and topmost, or closes it when it is
// open; the window asks for screenshots and reports its closing through GetScreenShotRC and
// UnloadRCForm.
#include "tv/frmRC.h"

#include <QPointer>
#include <functional>

namespace qhs {

class RemoteControlGlue : public frmRC::Host
{
public:
    // Takes a screenshot of a type (0 picture with OSD, 1 picture only, 2 OSD only).
    using ScreenShotFunction = std::function<void(qint16 &type)>;

    // rcWindow is the main window's reference to the open remote-control window.
    RemoteControlGlue(QPointer<QWidget> &rcWindow, ScreenShotFunction getScreenShot);
    // The main window and its bars (menu and tool bars at its top) tell where the first opening goes.
    void SetMainWindow(QWidget *mainWindow, QWidget *bars);

    // Where a remote control with this frame size opens the first time: right of the main window's
    // frame where the screen has room, else inside the window's right edge just below `barsBottom`
    // (screen coordinates), so that it covers no menu; always on the screen.
    static QPoint FirstPlace(const QRect &mainFrame, int barsBottom, const QSize &frame, const QRect &screen);

    void ShowRC();
    // An open window sends its keys to the receiver of the profile that is active now.
    void ProfileChanged();
    void GetScreenShotRC(qint16 &mode) override;
    // Harmless when no window is open or the window is already closing.
    void UnloadRCForm() override;

private:
    static void IniWithActiveProfile(frmRC &window);

    QPointer<QWidget> &RCWindow;
    ScreenShotFunction m_getScreenShot;
    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_bars;
};

} // namespace qhs
