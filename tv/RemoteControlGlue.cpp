#include "tv/RemoteControlGlue.h"

#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "core/start/mdStart.h"

namespace qhs {

namespace {

constexpr qint32 kNoStoredEdge = -9;

} // namespace

RemoteControlGlue::RemoteControlGlue(QPointer<QWidget> &rcWindow, ScreenShotFunction getScreenShot)
    : RCWindow(rcWindow), m_getScreenShot(std::move(getScreenShot))
{
}

void RemoteControlGlue::ShowRC()
{
    if (RCWindow) {
        UnloadRCForm();
        return;
    }
    auto *window = new frmRC(*this);
    RCWindow = window;
    window->Ini(CurrentProfile->IP, CurrentProfile->UserName, CurrentProfile->Passwort,
                CurrentProfile->HTTPPort);

    const auto &rect = UserSettings.RCRect;
    if (rect.left != kNoStoredEdge && rect.top != kNoStoredEdge && rect.right != kNoStoredEdge &&
        rect.bottom != kNoStoredEdge) {
        // The stored rectangle is the outer frame: the frame goes exactly there again (widening it
        // by a border first would let the window creep at every opening). The window keeps its
        // fixed size.
        window->move(rect.left, rect.top);
    }
    // Topmost before the first show: set later, it re-creates the window at the place it had before
    // the window manager placed it (0,0, title bar off the screen).
    mdStart::AlwaysOnTop(window, true);
    window->show();
}

void RemoteControlGlue::GetScreenShotRC(qint16 &mode)
{
    m_getScreenShot(mode);
}

void RemoteControlGlue::UnloadRCForm()
{
    try {
        QPointer<QWidget> window = RCWindow;
        RCWindow = nullptr;
        auto *remote = qobject_cast<frmRC *>(window.data());
        if (remote && !remote->IsUnloading())
            remote->close();
    } catch (...) {
        // Closing ignores every error: the window is gone for the main window either way.
    }
}

} // namespace qhs
