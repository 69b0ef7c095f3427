#include "platform/ui/NativeBackground.h"

#include "platform/ui/DoEvents.h"
#include "platform/ui/XcbConnection.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace qhs::ui {

namespace {

// The window and the native panes inside it, each a native window of its own.
QList<QWidget *> nativeWindows(QWidget &window)
{
    QList<QWidget *> natives{&window};
    for (QWidget *child : window.findChildren<QWidget *>())
        if (child->internalWinId() && child->window() == &window)
            natives << child;
    return natives;
}

void fillWithColour(xcb_connection_t *c, QWidget &window)
{
    for (QWidget *widget : nativeWindows(window)) {
        // A 24-bit true-colour visual, as the window's is, takes the colour as its pixel.
        const uint32_t pixel = widget->palette().color(widget->backgroundRole()).rgb() & 0xffffffu;
        xcb_change_window_attributes(c, xcb_window_t(widget->internalWinId()), XCB_CW_BACK_PIXEL, &pixel);
    }
    xcb_flush(c);
}

// Gives a native window of 24 bits a pixel `picture` (of its size) as its background.
void fillWithPicture(xcb_connection_t *c, xcb_window_t window, const QImage &picture)
{
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, pixmap, window, uint16_t(picture.width()), uint16_t(picture.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // In bands that fit a request.
    const qsizetype line = qsizetype(picture.width()) * 4;
    const qsizetype most = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int band = int(std::max<qsizetype>(1, std::min<qsizetype>(picture.height(), most / line)));
    for (int y = 0; y < picture.height(); y += band) {
        const int rows = std::min(band, picture.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(picture.width()), uint16_t(rows), 0,
                      int16_t(y), 0, 24, uint32_t(line * rows), picture.constScanLine(y));
    }
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &pixmap);
    // The window keeps it.
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
}

// At the show, laid out and about to be mapped: the window's picture becomes the background of its
// native windows, so the X server shows it from the map on, before the first paint reaches it.
class PictureAtMap : public QObject
{
public:
    explicit PictureAtMap(QWidget &window) : QObject(&window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            deleteLater();
            Fill();
        }
        return false;
    }

private:
    void Fill()
    {
        xcb_connection_t *c = XcbConnection();
        // The picture is put as the server's pixels: 32 bits a pixel in its byte order, at one
        // device pixel to one pixel.
        if (!c || m_window.devicePixelRatioF() != 1.0 ||
            xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
            return;
        const QImage picture = m_window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (picture.size() != m_window.size())
            return;
        for (QWidget *widget : nativeWindows(m_window)) {
            const auto id = xcb_window_t(widget->internalWinId());
            const QRect area(widget->mapTo(&m_window, QPoint()), widget->size());
            if (!area.isEmpty() && picture.rect().contains(area) && depth(c, id) == 24)
                fillWithPicture(c, id, picture.copy(area));
        }
        xcb_flush(c);
    }

    static int depth(xcb_connection_t *c, xcb_window_t window)
    {
        const XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        return geometry ? geometry->depth : 0;
    }

    QWidget &m_window;
};

} // namespace

void FillBeforePaint(QWidget &window)
{
    xcb_connection_t *c = XcbConnection();
    if (!c)
        return;
    // Made with the window: the native panes inside it are native windows of their own.
    window.winId();
    fillWithColour(c, window);
}

void PictureBeforePaint(QWidget &window)
{
    if (!XcbConnection())
        return;
    window.winId();
    // The window's show event comes after the widget's, where the panes are laid out, and before
    // its map.
    window.windowHandle()->installEventFilter(new PictureAtMap(window));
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
    // Painted: a later growth or exposure shows the window's colour, not its first picture.
    if (xcb_connection_t *c = XcbConnection())
        fillWithColour(c, window);
    return true;
}

} // namespace qhs::ui
