#pragma once
// A window sized to lie whole on the screen it opens on: a dialog taller or wider than the screen's
// free area (its title bar included) would put its buttons past the screen's edge.
#include <QMargins>
#include <QRect>

class QScreen;
class QWidget;

namespace qhs::ui {

// The frame the window manager draws around `window` (none before it is shown or without one).
QMargins FrameMargins(const QWidget &window);

// An outer rectangle moved into `area` as far as it reaches past its edges, then shrunk to fit it,
// not below `least`: where `least` is larger, it lies at the area's left or top edge.
QRect FitInto(const QRect &outer, const QRect &area, const QSize &least);

// Whether an outer rectangle covers the free area of `screen`: the size a window has maximised.
bool CoversFreeArea(const QRect &outer, const QScreen *screen);

// Shrinks `window`, not below its minimum size, so that it and its frame fit the free area of the
// screen it opens on: its owner's screen, else its own. Before the first show the frame is taken
// from the owner's or another shown window's, as a dialog gets the same title bar; once the window
// manager framed it, the window is fitted again to its own frame and kept inside the free area.
void FitToScreen(QWidget &window);

} // namespace qhs::ui
