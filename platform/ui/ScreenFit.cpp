#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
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

QRect FitInto(const QRect &outer, const QRect &area, const QSize &least)
{
    const QSize size = outer.size().boundedTo(area.size()).expandedTo(least);
    const int x = std::max(area.left(), std::min(outer.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(outer.y(), area.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

bool CoversFreeArea(const QRect &outer, const QScreen *screen)
{
    if (!screen)
        return false;
    const QSize area = screen->availableGeometry().size();
    return outer.width() >= area.width() && outer.height() >= area.height();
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

const QWidget *OwnerOf(const QWidget &window)
{
    return window.parentWidget() ? window.parentWidget()->window() : nullptr;
}

QScreen *ScreenOf(const QWidget &window)
{
    const QWidget *owner = OwnerOf(window);
    return owner && owner->isVisible() ? owner->screen() : window.screen();
}

// Shrinks `window` so that it and `frame` fit the free area of `screen`; a shown window is moved
// back inside that area too.
void Fit(QWidget &window, const QScreen &screen, const QMargins &frame)
{
    // A window's position is that of its frame.
    const QRect fitted = FitInto(QRect(window.pos(), window.size().grownBy(frame)),
                                 screen.availableGeometry(), window.minimumSize().grownBy(frame));
    if (fitted.size() != window.size().grownBy(frame))
        window.resize(fitted.size().shrunkBy(frame));
    if (window.isVisible() && fitted.topLeft() != window.pos())
        window.move(fitted.topLeft());
}

// Fits a window again once the window manager framed it: the frame taken before the show was only
// what other windows had, and none may have been known yet.
class FrameWatch : public QObject
{
    Q_OBJECT
public:
    explicit FrameWatch(QWidget &window) : QObject(&window), m_window(window)
    {
        window.installEventFilter(this);
    }

    void Arm() { m_armed = true; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (m_armed && watched == &m_window && (type == QEvent::Move || type == QEvent::Resize) &&
            !FrameMargins(m_window).isNull()) {
            m_armed = false;
            // Not inside the window's own geometry event.
            QMetaObject::invokeMethod(this, &FrameWatch::Refit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Refit()
    {
        if (QScreen *screen = ScreenOf(m_window); screen && m_window.isVisible())
            Fit(m_window, *screen, FrameMargins(m_window));
    }

    QWidget &m_window;
    bool m_armed = false;
};

} // namespace

void FitToScreen(QWidget &window)
{
    QScreen *screen = ScreenOf(window);
    if (!screen)
        return;
    Fit(window, *screen, ExpectedFrame(window, OwnerOf(window)));
    if (window.isVisible())
        return;
    auto *watch = window.findChild<FrameWatch *>(QString(), Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new FrameWatch(window);
    watch->Arm();
}

} // namespace qhs::ui

#include "ScreenFit.moc"
