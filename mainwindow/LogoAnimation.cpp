#include "mainwindow/LogoAnimation.h"

#include <QEvent>
#include <QMovie>
#include <QWidget>
#include <QWindow>

namespace qhs {

LogoAnimation::LogoAnimation(QMovie &movie, QWidget &logo, QWidget &window)
    : QObject(&movie), m_movie(movie), m_logo(logo), m_window(window)
{
    m_window.installEventFilter(this);
    m_movie.start();
    Follow();
}

bool LogoAnimation::WindowSeen() const
{
    return m_window.isVisible() && !m_window.isMinimized() && m_handle && m_handle->isExposed();
}

bool LogoAnimation::LogoSeen() const
{
    // Clipped away by the widgets it lies in, its frames would paint nothing.
    return m_logo.isVisible() && !m_logo.visibleRegion().isEmpty();
}

void LogoAnimation::WatchLogo()
{
    // Installing again only moves the filter; the bars take the logo in after it was made.
    for (QWidget *widget = &m_logo; widget && widget != &m_window; widget = widget->parentWidget())
        widget->installEventFilter(this);
}

void LogoAnimation::Follow()
{
    m_followPending = false;
    // The native window exists once the window has been shown; its exposure tells "covered".
    if (!m_handle && m_window.windowHandle()) {
        m_handle = m_window.windowHandle();
        m_handle->installEventFilter(this);
    }
    WatchLogo();
    if (m_movie.state() == QMovie::NotRunning)
        return;
    m_movie.setPaused(!WindowSeen() || !LogoSeen());
}

bool LogoAnimation::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
        // Exposure and the new place are known once the event has been handled; a layout's many
        // moves are looked at once.
        if (!m_followPending) {
            m_followPending = true;
            QMetaObject::invokeMethod(this, &LogoAnimation::Follow, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qhs
