#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace qhs::ui {

QMargins FrameMargins(const QWidget &window)
{
    if (!window.isVisible())
        return {};
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

namespace {

// The frame a window about to be shown will get: its own once shown, else that of a shown window.
QMargins ExpectedFrame(const QWidget &window, const QWidget *owner)
{
    if (window.isVisible())
        return FrameMargins(window);
    const QWidget *model = owner && owner->isVisible() ? owner : nullptr;
    for (const QWidget *other : QApplication::topLevelWidgets())
        if (!model && other != &window && other->isVisible() && !other->isMinimized())
            model = other;
    if (!model)
        return {};
    QMargins frame = FrameMargins(*model);
    // A maximised window shows its title bar only; a dialog gets borders too: half a title bar
    // leaves room for them.
    if (model->isMaximized() || model->isFullScreen())
        frame = QMargins(std::max(frame.left(), frame.top() / 4), frame.top(),
                         std::max(frame.right(), frame.top() / 4), std::max(frame.bottom(), frame.top() / 2));
    return frame;
}

} // namespace

void FitToScreen(QWidget &window)
{
    const QWidget *owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    QScreen *screen = owner && owner->isVisible() ? owner->screen() : window.screen();
    if (!screen)
        return;
    const QMargins frame = ExpectedFrame(window, owner);
    const QSize room = screen->availableGeometry().size().shrunkBy(frame);
    const QSize fitted = window.size().boundedTo(room).expandedTo(window.minimumSize());
    if (fitted != window.size())
        window.resize(fitted);
}

} // namespace qhs::ui
