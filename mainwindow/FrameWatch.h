#pragma once
// Gives a top-level window back its stored outer rectangle, frame included. On X11 the window
// manager's frame is known only after the shown window was framed, and a window manager may place a
// window anew as it frames it: the watch looks at each show, move, resize and expose and every
// little while until the window manager has shown the window, then fits the client inside the
// rectangle where it lies elsewhere, and ends once the window reads at the rectangle. A window
// manager that draws no frame never tells one, so the watch also ends a while after the first
// show. The watch deletes itself when it ends.
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>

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
    // The window's frame around its client area as Qt reads it; none while the frame is not known.
    static QMargins FrameMargins(const QWidget &window);
    // The frame as the window manager says it now, else as Qt reads it: Qt's reading can lag a
    // change of state.
    static QMargins FrameNow(const QWidget &window);
    // The window's outer rectangle with that frame.
    static QRect OuterRect(const QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FrameWatch(QWidget &window, const QRect &outer, const QMargins &frame);
    // Watches the native window's expose as well, once it is made.
    void WatchNative();
    // `fromWindowSystem`: called for the window system's event, not the program's own or the poll.
    void Check(bool fromWindowSystem);
    // Until a window that starts maximised has left that state and the window manager put it
    // back: true while the fit must wait.
    bool WaitsForNormal(bool fromWindowSystem);
    void Finish();

    QWidget &m_window;
    QRect m_outer;
    // Its frame in the normal state where the window manager said it before the show; none else.
    QMargins m_frame;
    QTimer m_poll;
    bool m_shown = false;
    bool m_maximised = false;
    // The frame the window system last gave the window maximised; empty before.
    QRect m_maximisedFrame;
    bool m_leftMaximised = false;
    QPointer<QWindow> m_native;
    int m_fits = 0;
    bool m_fitting = false;
};

} // namespace qhs
