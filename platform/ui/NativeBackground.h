#pragma once
// What the screen shows of a window before it paints: on X the native window has no background of its
// own, so its area stays black (or shows what lay there) from its map, or a growth, until the program
// draws it. There the window's colour is given to the native window as its background, which the X
// server fills in at once; elsewhere nothing is done.
class QWidget;

namespace qhs::ui {

// Makes the top-level window's native window (when it has none yet) with its window colour as its
// background.
void FillBeforePaint(QWidget &window);

// Lets events run until the shown window is exposed on the screen (at the latest after `timeoutMs`),
// then paints it at once: it is laid out at the size it came up with and drawn before the caller goes
// on. False when the program is ending.
bool PaintWhenExposed(QWidget &window, int timeoutMs = 2000);

} // namespace qhs::ui
