#include "platform/ui/NativeBackground.h"

#include "platform/ui/DoEvents.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace qhs::ui {

void FillBeforePaint(QWidget &window)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    // Made with the window: the native panes inside it are native windows of their own.
    window.winId();
    QList<QWidget *> natives{&window};
    for (QWidget *child : window.findChildren<QWidget *>())
        if (child->internalWinId() && child->window() == &window)
            natives << child;
    for (QWidget *widget : natives) {
        // A 24-bit true-colour visual, as the window's is, takes the colour as its pixel.
        const uint32_t pixel = widget->palette().color(widget->backgroundRole()).rgb() & 0xffffffu;
        xcb_change_window_attributes(x11->connection(), xcb_window_t(widget->internalWinId()),
                                     XCB_CW_BACK_PIXEL, &pixel);
    }
    xcb_flush(x11->connection());
}

bool PaintWhenExposed(QWidget &window, int timeoutMs)
{
    const auto exposed = [&] { return window.windowHandle() && window.windowHandle()->isExposed(); };
    // A minimised window shows nothing to paint; the wait wakes now and then to look at the time.
    QTimer tick;
    tick.start(20);
    QElapsedTimer waited;
    waited.start();
    while (window.isVisible() && !window.isMinimized() && !exposed() && waited.elapsed() < timeoutMs)
        if (!WaitForEvents())
            return false;
    // The size the window manager gave it with the map comes before the paint.
    if (!DoEvents())
        return false;
    if (window.isVisible() && exposed())
        window.repaint();
    return true;
}

} // namespace qhs::ui
