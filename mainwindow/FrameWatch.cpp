#include "mainwindow/FrameWatch.h"

#include "platform/ui/MaximisedShow.h"
#include "platform/ui/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace qhs {

namespace {
constexpr int kGiveUpMs = 5000;
constexpr int kPollMs = 50;
// Fits given against a window manager that places the window anew.
constexpr int kMostFits = 3;
// About a title bar's height.
constexpr int kTopBand = 24;
// A frame's worth of slack on the largest rectangle that comes back.
constexpr int kFrameSlack = 64;
// Set on the window while a watch places it.
constexpr char kPlacing[] = "qhsPlacing";
} // namespace

namespace {

// Where a rectangle's title bar lies.
QRect titleBand(const QRect &outer)
{
    return {outer.topLeft(), QSize(outer.width(), std::min(outer.height(), kTopBand))};
}

// The screen the rectangle opens on: the one under its middle, else one under its title bar.
const QScreen *screenFor(const QRect &outer)
{
    if (const QScreen *screen = QGuiApplication::screenAt(outer.center()))
        return screen;
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->geometry().intersects(titleBand(outer)))
            return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

QRect FrameWatch::PlaceOuter(QWidget &window, const QRect &outer)
{
    // Mapped at its client size at once where the window manager says its frame before the show.
    // Asked in the normal state also for a window shown maximised: the window manager puts it back
    // to the client size it had at its map, which without the frame would be the outer one.
    const QMargins frame = ui::FrameForShow(window).value_or(QMargins());
    QRect placed = outer;
    if (const QScreen *screen = screenFor(outer))
        placed = ui::FitInto(outer, screen->availableGeometry(), window.minimumSize().grownBy(frame));
    if (QWindow *native = window.windowHandle()) {
        // Its native window is made: the client area is placed, the frame then lies around it, on
        // the rectangle where the window manager said its frame.
        const QRect client = placed.marginsRemoved(frame);
        window.setGeometry(client);
        // Given to the native window too: an unshown widget keeps its geometry to itself until the
        // show, and drops a place equal to the one it has (a window at the screen's corner), which
        // leaves the window without a place of its own, for the window manager to choose one.
        native->setGeometry(client);
        // The widget takes the size once the window system confirmed it.
        ui::TakeSize(window, client.size());
    } else {
        // Moved before its native window is made, a window is placed by its frame's corner.
        window.resize(placed.size());
        window.move(placed.topLeft());
    }
    new FrameWatch(window, placed, frame);
    return placed;
}

bool FrameWatch::Placing(const QWidget &window)
{
    return window.property(kPlacing).toBool();
}

bool FrameWatch::Reachable(const QRect &outer)
{
    // A rectangle many times the desktop is none the user left (a new user's settings read as one);
    // one somewhat larger than the screen, left on a smaller screen, still comes back.
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        return false;
    const QSize desktop = primary->virtualGeometry().size();
    if (outer.width() > 2 * desktop.width() + kFrameSlack ||
        outer.height() > 2 * desktop.height() + kFrameSlack)
        return false;
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->geometry().intersects(titleBand(outer)))
            return true;
    return false;
}

QMargins FrameWatch::FrameNow(const QWidget &window)
{
    return ui::FrameNow(window).value_or(FrameMargins(window));
}

QRect FrameWatch::OuterRect(const QWidget &window)
{
    return window.geometry().marginsAdded(FrameNow(window));
}

QMargins FrameWatch::FrameMargins(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

FrameWatch::FrameWatch(QWidget &window, const QRect &outer, const QMargins &frame)
    : QObject(&window), m_window(window), m_outer(outer), m_frame(frame)
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { Check(false); });
    window.setProperty(kPlacing, true);
    window.installEventFilter(this);
    WatchNative();
}

void FrameWatch::WatchNative()
{
    if (m_native || !m_window.windowHandle())
        return;
    m_native = m_window.windowHandle();
    m_native->installEventFilter(this);
}

bool FrameWatch::eventFilter(QObject *, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The window system's events are spontaneous; the program's own resize, move or state change
    // sends its event at once, with the place asked for, not the one given.
    if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize ||
        type == QEvent::WindowStateChange || type == QEvent::Expose)
        Check(event->spontaneous());
    return false;
}

bool FrameWatch::WaitsForNormal(bool fromWindowSystem)
{
    if (!m_maximised)
        return false;
    const QRect frame = OuterRect(m_window);
    if (m_window.windowState() != Qt::WindowNoState) {
        // Its put-back may come before its state: only a frame over the whole free area is the
        // maximised one.
        if (fromWindowSystem && ui::CoversFreeArea(frame, m_window.screen()))
            m_maximisedFrame = frame;
        return true;
    }
    // The state changes at once; the frame follows when the window manager has put it back, which
    // only its own word tells.
    if (!fromWindowSystem || (frame.size() == m_maximisedFrame.size() && frame != m_outer))
        return true;
    m_maximised = false;
    m_leftMaximised = true;
    return false;
}

void FrameWatch::Check(bool fromWindowSystem)
{
    // Not again inside its own fit: the window's layout yields inside the resize.
    if (m_fitting || !m_window.isVisible())
        return;
    WatchNative();
    // Shown maximised: the rectangle is its normal place.
    if (!m_shown && !m_maximised && m_window.windowState().testFlag(Qt::WindowMaximized))
        m_maximised = true;
    if (WaitsForNormal(fromWindowSystem))
        return;
    if (!m_shown) {
        m_shown = true;
        m_poll.start();
        QTimer::singleShot(kGiveUpMs, this, &FrameWatch::Finish);
    }
    // A window the user maximised or minimised meanwhile keeps its state.
    if (m_window.windowState() != Qt::WindowNoState) {
        Finish();
        return;
    }
    // A window manager that frames the window places it before it shows it, also where the window
    // had a place of its own: until then a place the window reads is not yet the one it gets. Its
    // expose comes after the window manager's placing.
    const std::optional<QMargins> said = ui::FrameNow(m_window);
    if (said && (!m_native || !m_native->isExposed()))
        return;
    const QMargins frame = said.value_or(FrameMargins(m_window));
    if (frame.isNull())
        return;
    // At the rectangle as the window manager left it, the window is placed: a later move is the
    // user's.
    if (ui::ClientRectNow(m_window).value_or(m_window.geometry()).marginsAdded(frame) == m_outer) {
        Finish();
        return;
    }
    // A fit is asked again only on the window system's word: the poll meanwhile may read the place
    // before the window manager answered, and once the window left the maximised state, the program's
    // own resizes (its size keeper's) send theirs.
    if (!fromWindowSystem && (m_fits > 0 || m_leftMaximised))
        return;
    // A window manager that keeps its own place against the fit is left to it when the watch ends.
    if (m_fits == kMostFits)
        return;
    ++m_fits;
    // Just after a window left the maximised state its frame can still read as the maximised one:
    // the normal frame the window manager said before the show counts then.
    const QMargins margins = m_leftMaximised && !m_frame.isNull() ? m_frame : frame;
    // Asked at once, one answer comes, with no place between. The window's layout yields inside, which
    // may end the watch (its give-up) or the window: nothing of the watch is used then.
    const QPointer<FrameWatch> standing(this);
    m_fitting = true;
    m_window.setGeometry(m_outer.marginsRemoved(margins));
    if (standing)
        m_fitting = false;
}

void FrameWatch::Finish()
{
    m_window.setProperty(kPlacing, false);
    m_poll.stop();
    m_window.removeEventFilter(this);
    if (m_native)
        m_native->removeEventFilter(this);
    deleteLater();
}

} // namespace qhs
