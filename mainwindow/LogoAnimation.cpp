#include "mainwindow/LogoAnimation.h"

#include <QEvent>
#include <QMovie>
#include <QWidget>
#include <QWindow>

namespace qhs {

LogoAnimation::LogoAnimation(QMovie &movie, QWidget &window)
    : QObject(&movie), m_movie(movie), m_window(window)
{
    m_window.installEventFilter(this);
    m_movie.start();
    Follow();
}

bool LogoAnimation::WindowSeen() const
{
    return m_window.isVisible() && !m_window.isMinimized() && m_handle && m_handle->isExposed();
}

void LogoAnimation::Follow()
{
    // The native window exists once the window has been shown; its exposure tells "covered".
    if (!m_handle && m_window.windowHandle()) {
        m_handle = m_window.windowHandle();
        m_handle->installEventFilter(this);
    }
    if (m_movie.state() == QMovie::NotRunning)
        return;
    m_movie.setPaused(!WindowSeen());
}

bool LogoAnimation::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
        // Exposure is known once the event has been handled.
        QMetaObject::invokeMethod(this, &LogoAnimation::Follow, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qhs
