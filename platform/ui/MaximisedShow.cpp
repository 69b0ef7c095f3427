#include "platform/ui/MaximisedShow.h"

#include "platform/ui/ScreenFit.h"
#include "platform/ui/XcbConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <optional>

namespace qhs::ui {

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QList<xcb_atom_t> atoms(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto *first = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    return QList<xcb_atom_t>(first, first + xcb_get_property_value_length(reply.get()) / 4);
}

// The frame (left, right, top, bottom) once the window manager has set it on the window.
std::optional<QMargins> frameExtents(xcb_connection_t *c, xcb_window_t window, xcb_atom_t extents)
{
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    uint32_t frame[4];
    std::memcpy(frame, xcb_get_property_value(reply.get()), sizeof frame);
    // Read with its range: no frame is wider than a screen.
    constexpr uint32_t kWidest = 4096;
    for (const uint32_t side : frame)
        if (side > kWidest)
            return std::nullopt;
    return QMargins(int(frame[0]), int(frame[2]), int(frame[1]), int(frame[3]));
}

// The frame the window manager will give the window in its state, with the maximised states added
// first where `maximised`; none without an answer in time.
std::optional<QMargins> askFrame(xcb_connection_t *c, xcb_window_t window, bool maximised, int timeoutMs)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    // Only a window manager that offers the question is asked: nothing would answer otherwise.
    if (request == XCB_ATOM_NONE || !atoms(c, root, atom(c, "_NET_SUPPORTED")).contains(request))
        return std::nullopt;
    // The frame depends on the state (a maximised window often has no borders): the state is set as
    // the show sets it.
    if (maximised) {
        const xcb_atom_t state = atom(c, "_NET_WM_STATE");
        QList<xcb_atom_t> states = atoms(c, window, state);
        for (const char *name : {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"})
            if (const xcb_atom_t maximisedState = atom(c, name); !states.contains(maximisedState))
                states << maximisedState;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            uint32_t(states.size()), states.constData());
    }
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    xcb_delete_property(c, window, extents);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (const auto frame = frameExtents(c, window, extents))
            return frame;
        if (waited.elapsed() >= timeoutMs)
            return std::nullopt;
        QThread::msleep(2);
    }
}

// The window manager puts a window that leaves the maximised state back to the size it was mapped
// with, here the maximised one (or, where it answered late, the one it gave meanwhile): the first
// time it does, the window gets back the size it had before.
class NormalSizeKeeper : public QObject
{
public:
    NormalSizeKeeper(QWidget &window, const QSize &normal, const QSize &maximised)
        : QObject(&window), m_window(window), m_normal(normal), m_maximised(maximised)
    {
        window.installEventFilter(this);
        m_bound.setSingleShot(true);
        m_bound.setInterval(kPutBackMs);
        connect(&m_bound, &QTimer::timeout, this, &NormalSizeKeeper::PutBack);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::WindowStateChange:
            if (m_window.windowState().testFlag(Qt::WindowMaximized))
                m_bound.stop();
            else if (static_cast<QWindowStateChangeEvent *>(event)->oldState().testFlag(Qt::WindowMaximized))
                m_bound.start();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The window manager's put-back moves the frame at least (a maximised one has no borders).
            if (m_bound.isActive())
                QTimer::singleShot(0, this, &NormalSizeKeeper::PutBack);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A window manager that moves nothing when it puts the window back.
    static constexpr int kPutBackMs = 500;

    // The resize may run events, this one's deferred delete among them (a call queued before an
    // earlier one ran): nothing of this is used after it.
    void PutBack()
    {
        if (m_done || m_window.windowState().testFlag(Qt::WindowMaximized))
            return;
        m_done = true;
        m_bound.stop();
        QWidget &window = m_window;
        const QSize normal = m_normal;
        const bool back =
            window.windowState() == Qt::WindowNoState &&
            (window.size() == m_maximised || CoversFreeArea(window.frameGeometry(), window.screen()));
        window.removeEventFilter(this);
        deleteLater();
        if (back)
            window.resize(normal);
    }

    QWidget &m_window;
    QSize m_normal;
    QSize m_maximised;
    QTimer m_bound;
    bool m_done = false;
};

} // namespace

bool SizeForMaximisedShow(QWidget &window, int timeoutMs)
{
    xcb_connection_t *c = XcbConnection();
    if (!c || window.isVisible() || !window.isWindow())
        return false;
    QElapsedTimer waited;
    waited.start();
    const auto frame = askFrame(c, xcb_window_t(window.winId()), true, timeoutMs);
    const QScreen *screen = window.screen();
    if (!frame || !screen) {
        // The window manager may still answer and maximise the window at its show.
        new NormalSizeKeeper(window, window.size(), QSize());
        return false;
    }
    const QSize size = screen->availableGeometry().size().shrunkBy(*frame);
    if (size.isEmpty())
        return false;
    // Through the native window: a resize of the widget would end its maximised state. The widget
    // takes the size when the window system has confirmed it.
    new NormalSizeKeeper(window, window.size(), size);
    window.windowHandle()->resize(size);
    return TakeSize(window, size, int(std::max<qint64>(0, timeoutMs - waited.elapsed())));
}

bool TakeSize(QWidget &window, const QSize &size, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    // A window manager handles the requests: once the server has the size, the reports of earlier
    // requests (the native window's making, with older sizes) came before and are on their way. Taken
    // before the show, they would lay the window out at the old size.
    if (xcb_connection_t *c = XcbConnection())
        while (waited.elapsed() < timeoutMs) {
            const XcbReply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window.winId())), nullptr));
            if (!geometry || QSize(geometry->width, geometry->height) == size)
                break;
            QThread::msleep(1);
        }
    constexpr int kReportsMs = 5;
    const qint64 reportsFrom = waited.elapsed();
    while ((window.size() != size || waited.elapsed() - reportsFrom < kReportsMs) &&
           waited.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(1);
    }
    return window.size() == size;
}

std::optional<QMargins> FrameForShow(QWidget &window, int timeoutMs)
{
    xcb_connection_t *c = XcbConnection();
    if (!c || window.isVisible() || !window.isWindow())
        return std::nullopt;
    return askFrame(c, xcb_window_t(window.winId()), false, timeoutMs);
}

std::optional<QMargins> FrameNow(const QWidget &window)
{
    xcb_connection_t *c = XcbConnection();
    if (!c || !window.isWindow() || window.internalWinId() == 0)
        return std::nullopt;
    return frameExtents(c, xcb_window_t(window.internalWinId()), atom(c, "_NET_FRAME_EXTENTS"));
}

std::optional<QRect> ClientRectNow(const QWidget &window)
{
    xcb_connection_t *c = XcbConnection();
    if (!c || !window.isWindow() || window.internalWinId() == 0 || window.devicePixelRatioF() != 1.0)
        return std::nullopt;
    const auto id = xcb_window_t(window.internalWinId());
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry)
        return std::nullopt;
    const XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, geometry->root, 0, 0), nullptr));
    if (!origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

} // namespace qhs::ui
