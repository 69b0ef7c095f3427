#pragma once
// A window shown maximised gets its size from the window manager only after its map, so it would
// come up laid out and painted for its normal size and be laid out again a moment later. On X the
// size it will have is asked before the show: the screen's work area less the frame the window
// manager says it gives a maximised window (_NET_REQUEST_FRAME_EXTENTS).
#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace qhs::ui {

// Gives a top-level window that is not shown yet and is to be shown maximised the client size it
// will have then, so that its show lays it out at that size; its state stays maximised. Waits at
// most `timeoutMs` for the window manager's answer (a few ms where it answers); false, the window
// left as it was, where none came, the window manager does not offer the question or this is not X.
bool SizeForMaximisedShow(QWidget &window, int timeoutMs = 200);

// Lets events run until a top-level window whose native window was made, not shown yet, has the
// size it was given (the window system confirms it), at most `timeoutMs`: its show then lays it out
// at that size. False where it did not take it in time.
bool TakeSize(QWidget &window, const QSize &size, int timeoutMs = 200);

// The frame (_NET_REQUEST_FRAME_EXTENTS) the window manager will give a top-level window that is not
// shown yet, in its state as it stands, so that it can be mapped at its client size at once; none
// where no answer came within `timeoutMs`, the window manager does not offer the question or this is
// not X.
std::optional<QMargins> FrameForShow(QWidget &window, int timeoutMs = 200);

// The frame the window manager gives a shown top-level window now, as the X server holds it
// (_NET_FRAME_EXTENTS): Qt's own reading can lag a state change. None before the window manager set
// it, or where this is not X.
std::optional<QMargins> FrameNow(const QWidget &window);

// Where a shown top-level window's client area lies now on the screen, as the X server holds it:
// Qt's own reading after the program's resize or move is the one asked for, and its reports can
// come late. None where this is not X or the window is scaled.
std::optional<QRect> ClientRectNow(const QWidget &window);

} // namespace qhs::ui
