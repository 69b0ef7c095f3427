#include "mainwindow/FrameWatch.h"

#include "platform/ui/MaximisedShow.h"
#include "platform/ui/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qhs {

namespace {
constexpr int kGiveUpMs = 5000;
constexpr int kPollMs = 50;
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
    // Resized first: what the window system reports for the move then carries the new size too.
    window.resize(placed.size().shrunkBy(frame));
    // Moved before it is shown, a window is placed by its frame's corner.
    window.move(placed.topLeft());
    // Its native window is made: the widget takes the size once the window system confirmed it.
    ui::TakeSize(window, placed.size().shrunkBy(frame));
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
    connect(&m_poll, &QTimer::timeout, this, &FrameWatch::Check);
    window.setProperty(kPlacing, true);
    window.installEventFilter(this);
}

bool FrameWatch::eventFilter(QObject *, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize ||
        type == QEvent::WindowStateChange)
        Check();
    return false;
}

bool FrameWatch::WaitsForNormal()
{
    if (!m_maximised)
        return false;
    if (m_window.windowState() != Qt::WindowNoState)
        return true;
    // The state changes at once; the frame follows when the window manager has put it back.
    if (m_leaving.isEmpty())
        m_leaving = m_window.frameGeometry();
    if (m_window.frameGeometry().size() == m_leaving.size())
        return true;
    m_maximised = false;
    return false;
}

void FrameWatch::Check()
{
    if (!m_window.isVisible())
        return;
    // Shown maximised: the rectangle is its normal place.
    if (!m_shown && !m_maximised && m_window.windowState().testFlag(Qt::WindowMaximized))
        m_maximised = true;
    if (WaitsForNormal())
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
    // Once framed: the window manager may place a window it frames anew.
    const QMargins measured = FrameMargins(m_window);
    if (measured.isNull())
        return;
    // Just after a window left the maximised state its frame can still read as the maximised one:
    // the normal frame the window manager said before the show counts then.
    const QMargins margins = !m_leaving.isEmpty() && !m_frame.isNull() ? m_frame : measured;
    // Ended first, nothing of the watch used after: the window's layout yields inside the resize.
    QWidget &window = m_window;
    const QRect outer = m_outer;
    Finish();
    const QPointer<QWidget> standing(&window);
    window.resize(outer.size().shrunkBy(margins));
    if (standing)
        window.move(outer.topLeft());
}

void FrameWatch::Finish()
{
    m_window.setProperty(kPlacing, false);
    m_poll.stop();
    m_window.removeEventFilter(this);
    deleteLater();
}

} // namespace qhs
