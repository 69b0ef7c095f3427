#include "platform/ui/NativeBackground.h"

#include "platform/ui/DoEvents.h"
#include "platform/ui/PagesAhead.h"
#include "platform/ui/PicturePixmap.h"
#include "platform/ui/XcbConnection.h"

#include <QBackingStore>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <utility>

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

// A widget's colour, as its native window shows it where nothing is drawn.
QRgb colourOf(const QWidget &widget)
{
    return widget.palette().color(widget.backgroundRole()).rgb();
}

void fillWithColour(xcb_connection_t *c, QWidget &window)
{
    for (QWidget *widget : nativeWindows(window)) {
        // A 24-bit true-colour visual, as the window's is, takes the colour as its pixel.
        const uint32_t pixel = colourOf(*widget) & 0xffffffu;
        xcb_change_window_attributes(c, xcb_window_t(widget->internalWinId()), XCB_CW_BACK_PIXEL, &pixel);
    }
    xcb_flush(c);
}

// Asks the server for the geometry of the window and its native panes; fitsPicture reads the
// answers, which come while the picture is drawn.
QList<xcb_get_geometry_cookie_t> askGeometry(xcb_connection_t *c, const QList<QWidget *> &natives)
{
    QList<xcb_get_geometry_cookie_t> asked;
    for (QWidget *widget : natives)
        asked << xcb_get_geometry(c, xcb_window_t(widget->internalWinId()));
    xcb_flush(c);
    return asked;
}

// Whether the window and its native panes have 24 bits a pixel, as the picture is put, and the
// window has the widget's size on the server (a report of an older size may still be on its way,
// and a picture smaller than the window would show repeated).
bool fitsPicture(xcb_connection_t *c, QWidget &window, const QList<QWidget *> &natives,
                 const QList<xcb_get_geometry_cookie_t> &asked)
{
    bool fits = true;
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, asked[i], nullptr));
        fits = fits && geometry && geometry->depth == 24 &&
               (natives[i] != &window || QSize(geometry->width, geometry->height) == window.size());
    }
    return fits;
}

// Paints what waits for a paint into the window's backing store, as its paint on the screen does,
// also before its map (until then the window's paints are held back), the updates its show asked
// for among it: drawn once, it is the picture, and the paint that its exposure asks for finds
// nothing left to draw.
void paintPending(QWidget &window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    const bool mapped = window.testAttribute(Qt::WA_Mapped);
    window.setAttribute(Qt::WA_Mapped);
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &update);
    window.setAttribute(Qt::WA_Mapped, mapped);
}

// Whether the window's backing store image can be put as the window's picture: of its size, 32 bits
// a pixel. An opaque window's store holds its pixels as they go to the screen, premultiplied or not;
// the server leaves out the top byte.
bool putsAsPicture(const QImage *image, const QSize &size)
{
    return image && image->size() == size &&
           (image->format() == QImage::Format_RGB32 ||
            image->format() == QImage::Format_ARGB32_Premultiplied);
}

// Calls `use` with the window's picture as its own paint left it in its backing store, where the store
// holds one of the window's size. A window whose paints are held back has none (its store may be made
// and still blank): it shows its colour.
template <class Use>
void withWindowPicture(QWidget &window, const Use &use)
{
    if (!window.updatesEnabled())
        return;
    paintPending(window);
    QBackingStore *store = window.backingStore();
    if (!store || store->size() != window.size())
        return;
    // Read between a begin and an end of painting, while the store's image stands still.
    store->beginPaint(QRegion());
    if (const auto *painted = dynamic_cast<const QImage *>(store->paintDevice());
        putsAsPicture(painted, window.size()))
        use(*painted);
    store->endPaint();
}

// Makes `area` of the window's picture (window coordinates) the background of the window and of
// the native panes inside it; elsewhere they show the window's colour. One pixmap, sent once: the
// window holds it, each pane takes its parent's with the parent's origin, so it shows its own part.
// False where no picture was given.
bool giveWindowPicture(QWidget &window, const QRect &area)
{
    xcb_connection_t *c = XcbConnection();
    // The picture is put as the server's pixels: 32 bits a pixel in its byte order, at one device
    // pixel to one pixel.
    if (!c || window.devicePixelRatioF() != 1.0 ||
        xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    const QList<QWidget *> natives = nativeWindows(window);
    const QRect part = area.intersected(window.rect());
    if (part.isEmpty())
        return false;
    const QList<xcb_get_geometry_cookie_t> asked = askGeometry(c, natives);
    // Made and filled by the server while the picture is drawn.
    const QRgb colour = colourOf(window);
    BlankPixmap blank = MakeBlankPixmap(c, xcb_window_t(window.winId()), window.size(), colour);
    xcb_flush(c);
    bool answersRead = false;
    bool given = false;
    withWindowPicture(window, [&](const QImage &picture) {
        answersRead = true;
        if (!fitsPicture(c, window, natives, asked))
            return;
        given = true;
        const SentPixmap sent = SendPicture(c, std::exchange(blank, {}), picture, part);
        xcb_change_window_attributes(c, xcb_window_t(window.winId()), XCB_CW_BACK_PIXMAP, &sent.pixmap);
        const uint32_t parents = XCB_BACK_PIXMAP_PARENT_RELATIVE;
        for (QWidget *widget : natives)
            if (widget != &window)
                xcb_change_window_attributes(c, xcb_window_t(widget->internalWinId()), XCB_CW_BACK_PIXMAP,
                                             &parents);
        // The window keeps it.
        xcb_free_pixmap(c, sent.pixmap);
        xcb_flush(c);
    });
    if (!answersRead)
        for (const xcb_get_geometry_cookie_t &cookie : asked)
            xcb_discard_reply(c, cookie.sequence);
    if (blank.pixmap != XCB_NONE)
        xcb_free_pixmap(c, blank.pixmap);
    return given;
}

// At the show, laid out and about to be mapped: the window's picture becomes the background of its
// native windows, so the X server shows it from the map on, before the first paint reaches it.
class PictureAtMap : public QObject
{
public:
    // Its paints are held back until then: its native panes are mapped (and exposed) before the
    // window, inside an unmapped one, and would have it painted before its show has laid it out.
    // Meanwhile the pages of its backing store, which that paint writes first, are made by a worker.
    explicit PictureAtMap(QWidget &window)
        : QObject(&window), m_window(window), m_held(window.updatesEnabled())
    {
        if (!m_held)
            return;
        window.setUpdatesEnabled(false);
        // Held back, nothing resizes the store (and frees its memory) until the paint.
        if (QBackingStore *store = window.backingStore()) {
            store->resize(window.size());
            store->beginPaint(QRegion());
            if (const auto *image = dynamic_cast<const QImage *>(store->paintDevice()))
                m_pages.emplace(image->constBits(), image->sizeInBytes());
            store->endPaint();
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            deleteLater();
            if (m_pages) {
                m_pages.reset();
                // Of another size than the window, the store is drawn whole in one pass, as at a
                // first paint, not widget by widget (where a widget over another is drawn twice);
                // a smaller size keeps its memory.
                if (QBackingStore *store = m_window.backingStore(); store && store->size().height() > 1)
                    store->resize(store->size() - QSize(0, 1));
            }
            if (m_held)
                m_window.setUpdatesEnabled(true);
            giveWindowPicture(m_window, m_window.rect());
        }
        return false;
    }

private:
    QWidget &m_window;
    const bool m_held;
    std::optional<PagesAhead> m_pages;
};

// Whether an exposure reached the window or one of its native panes since the picture was given
// under what lies over it: that is gone then, and the server has filled the area it left with the
// picture. A window manager takes away the frame it put around a window a moment after the window's
// own unmap.
class UncoverWatch : public QObject
{
public:
    explicit UncoverWatch(QWidget &window) : QObject(&window)
    {
        setObjectName(QLatin1String(kName));
        for (QWidget *widget : nativeWindows(window))
            if (QWindow *native = widget->windowHandle()) {
                native->installEventFilter(this);
                m_watched << native;
            }
    }
    ~UncoverWatch() override
    {
        for (const QPointer<QWindow> &native : std::as_const(m_watched))
            if (native)
                native->removeEventFilter(this);
    }
    bool exposed = false;

    // The window's watch, where one was made.
    static UncoverWatch *of(QWidget &window)
    {
        return dynamic_cast<UncoverWatch *>(
            window.findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        exposed = exposed || event->type() == QEvent::Expose;
        return false;
    }

private:
    static constexpr const char *kName = "qhs-uncover-watch";
    QList<QPointer<QWindow>> m_watched;
};

// Lets events run until `done` holds, the window is gone from the screen or `timeoutMs` passed; the
// wait wakes now and then to look at the time. False when the program is ending.
template <class Done>
bool waitUntil(QWidget &window, const Done &done, int timeoutMs)
{
    QTimer tick;
    tick.start(20);
    QElapsedTimer waited;
    waited.start();
    while (window.isVisible() && !window.isMinimized() && !done() && waited.elapsed() < timeoutMs)
        if (!WaitForEvents())
            return false;
    return true;
}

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

void PictureUnder(QWidget &window, const QRect &area)
{
    delete UncoverWatch::of(window);
    if (window.isVisible() && giveWindowPicture(window, area))
        new UncoverWatch(window);
}

bool PaintUncovered(QWidget &window, int timeoutMs)
{
    xcb_connection_t *c = XcbConnection();
    if (!c)
        return true;
    // Answered once the server has dealt with what came before: an exposure of the window's own
    // unmap is on its way then.
    const XcbReply<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // Where the picture lies under it, the colour comes back once the area is uncovered.
    if (QPointer<UncoverWatch> watch = UncoverWatch::of(window)) {
        const bool goOn = waitUntil(
            window, [&] { return !watch || watch->exposed; }, timeoutMs);
        delete watch;
        if (!goOn)
            return false;
    }
    if (!DoEvents())
        return false;
    fillWithColour(c, window);
    return true;
}

bool PaintWhenExposed(QWidget &window, int timeoutMs)
{
    const auto exposed = [&] { return window.windowHandle() && window.windowHandle()->isExposed(); };
    // A minimised window shows nothing to paint.
    if (!waitUntil(window, exposed, timeoutMs))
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
