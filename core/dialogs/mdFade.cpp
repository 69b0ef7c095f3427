/*
 * Fades a window out by lowering its opacity from 255 towards zero in equal steps, letting pending
 * events run between steps so each level gets painted.
 */
#include "core/dialogs/mdFade.h"

#include "core/errors/RunTimeError.h"

#include <QCoreApplication>
#include <QWidget>

namespace qhs::mdFade {

void FadeOutWindow(QWidget *window, qint16 step)
{
    if (step <= 0)
        throw RunTimeError(ErrInvalidCall, QStringLiteral("The fading step must be positive."),
                           QStringLiteral("mdFade"));
    qint16 opacity = 255;
    do {
        window->setWindowOpacity(opacity / 255.0);
        QCoreApplication::processEvents();
        // With step 100 the levels shown are 255, 155 and 55; the next value, -45, ends the loop
        // and opacity is set to exactly 0.
        opacity = static_cast<qint16>(opacity - step);
    } while (opacity > 0);
    window->setWindowOpacity(0.0);
}

} // namespace qhs::mdFade
