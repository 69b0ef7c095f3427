#pragma once
#include <QtGlobal>

class QWidget;

namespace qhs::mdFade {

// Fades a window from opaque to transparent in steps of `step` (positive), letting the event
// loop run after each step but the last.
void FadeOutWindow(QWidget *window, qint16 step);

} // namespace qhs::mdFade
