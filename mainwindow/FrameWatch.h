#pragma once
// Gives a top-level window back its stored outer rectangle, frame included. On X11 the window
// manager's frame is known only after the shown window was framed, and a frame that keeps the
// client where it is sends no move: the watch looks at each show, move and resize and every
// little while until the frame is known, then fits the client inside the rectangle. A window
// manager that draws no frame never tells one, so the watch also ends a while after the first
// show. The watch deletes itself when it ends.
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTimer>

class QWidget;

namespace qhs {

class FrameWatch : public QObject
{
public:
    // Places a window that is not shown yet at the rectangle fitted into the free area of the screen
    // it opens on, and returns that: its frame's corner on the rectangle's corner at once, its client
    // area the rectangle less the frame (asked of the window manager before the show, else once the
    // frame is known). A window shown maximised gets the rectangle as its normal place: it takes it
    // when it leaves that state.
    static QRect PlaceOuter(QWidget &window, const QRect &outer);
    // True while the window is being placed: its rectangle is not yet the one it gets.
    static bool Placing(const QWidget &window);
    // Whether a stored outer rectangle can be given back: its top band, where the title bar is,
    // lies on a screen, so the user can reach the window.
    static bool Reachable(const QRect &outer);
    // The window's frame around its client area; none while the frame is not known.
    static QMargins FrameMargins(const QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FrameWatch(QWidget &window, const QRect &outer, const QMargins &frame);
    void Check();
    // Until a window that starts maximised has left that state and the window manager put it
    // back: true while the fit must wait.
    bool WaitsForNormal();
    void Finish();

    QWidget &m_window;
    QRect m_outer;
    // Its frame in the normal state where the window manager said it before the show; none else.
    QMargins m_frame;
    QTimer m_poll;
    bool m_shown = false;
    bool m_maximised = false;
    // The maximised frame the window had when it left that state; empty before.
    QRect m_leaving;
};

} // namespace qhs
