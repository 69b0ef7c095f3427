#include "tv/RemoteControlGlue.h"

#include "core/settings/ProgramState.h"
#include "core/settings/mdSettings.h"
#include "core/start/mdStart.h"
#include "platform/ui/ScreenFit.h"

#include <QScreen>
#include <algorithm>

namespace qhs {

namespace {

constexpr qint32 kNoStoredEdge = -9;

} // namespace

RemoteControlGlue::RemoteControlGlue(QPointer<QWidget> &rcWindow, ScreenShotFunction getScreenShot)
    : RCWindow(rcWindow), m_getScreenShot(std::move(getScreenShot))
{
}

void RemoteControlGlue::SetMainWindow(QWidget *mainWindow, QWidget *bars)
{
    m_mainWindow = mainWindow;
    m_bars = bars;
}

QPoint RemoteControlGlue::FirstPlace(const QRect &mainFrame, int barsBottom, const QSize &frame,
                                     const QRect &screen)
{
    QPoint place(mainFrame.right() + 1, mainFrame.top());
    if (place.x() + frame.width() - 1 > screen.right())
        place = QPoint(mainFrame.right() + 1 - frame.width(), barsBottom + 1);
    place.setX(
        std::clamp(place.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - frame.width())));
    place.setY(
        std::clamp(place.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - frame.height())));
    return place;
}

void RemoteControlGlue::IniWithActiveProfile(frmRC &window)
{
    window.Ini(CurrentProfile->IP, CurrentProfile->UserName, CurrentProfile->Passwort,
               CurrentProfile->HTTPPort);
}

void RemoteControlGlue::ProfileChanged()
{
    if (auto *window = qobject_cast<frmRC *>(RCWindow.data()))
        IniWithActiveProfile(*window);
}

void RemoteControlGlue::ShowRC()
{
    if (RCWindow) {
        UnloadRCForm();
        return;
    }
    auto *window = new frmRC(*this);
    RCWindow = window;
    IniWithActiveProfile(*window);
    // As low as the screen needs, its frame included; once framed, moved whole onto the screen.
    ui::FitToScreen(*window);

    const auto &rect = UserSettings.RCRect;
    if (rect.left != kNoStoredEdge && rect.top != kNoStoredEdge && rect.right != kNoStoredEdge &&
        rect.bottom != kNoStoredEdge) {
        // The stored rectangle is the outer frame: the frame goes exactly there again (widening it
        // by a border first would let the window creep at every opening). The window keeps its
        // fixed size.
        window->move(rect.left, rect.top);
    } else if (m_mainWindow && m_mainWindow->isVisible()) {
        // A window manager may put it anywhere, also over the main window's menus.
        const QRect frame = m_mainWindow->frameGeometry();
        const int barsBottom = m_bars ? m_bars->mapToGlobal(QPoint(0, m_bars->height() - 1)).y()
                                      : m_mainWindow->geometry().top();
        const QScreen *screen = m_mainWindow->screen();
        // The frame's size before the window manager has framed it: the main window's borders.
        const QSize borders = frame.size() - m_mainWindow->size();
        window->move(FirstPlace(frame, barsBottom, window->size() + borders,
                                screen ? screen->availableGeometry() : frame));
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
