#pragma once
// What the screen shows of a window before it paints: on X the native window has no background of its
// own, so its area stays black (or shows what lay there) from its map, or a growth, until the program
// draws it. There the window's colour (or its first picture) is given to the native window as its
// background, which the X server fills in at once; elsewhere nothing is done.
class QRect;
class QWidget;

namespace qhs::ui {

// Makes the top-level window's native window (when it has none yet) with its window colour as its
// background.
void FillBeforePaint(QWidget &window);

// Paints the window as it is laid out at its show, before its map, and makes that picture the
// background of its native windows, so that it shows from the map on instead of the window's colour;
// the paint its exposure asks for then only puts what was drawn. PaintWhenExposed gives them back the
// colour. For a window mapped at the size it keeps: a window that grows after its map would show the
// picture repeated. From the call to its show the window is not painted: drawn once, laid out.
void PictureBeforePaint(QWidget &window);

// Lets events run until the shown window is exposed on the screen (at the latest after `timeoutMs`),
// then paints it at once: it is laid out at the size it came up with and drawn before the caller goes
// on. False when the program is ending.
bool PaintWhenExposed(QWidget &window, int timeoutMs = 2000);

// Makes the shown window's picture in `area` (window coordinates) the background of its native
// windows, so that the area shows it the moment what lies over it (the splash) goes, before the
// window's paint of it; PaintUncovered then gives them back the colour.
void PictureUnder(QWidget &window, const QRect &area);
// Once what lay over the window is gone: lets the window take the exposure that brings (its paint of
// the uncovered area; where a window manager framed what lay over it, it comes when the frame goes,
// at the latest after `timeoutMs`) before the caller goes on, then gives its native windows back the
// colour. False when the program is ending.
bool PaintUncovered(QWidget &window, int timeoutMs = 1000);

} // namespace qhs::ui
