#include "mainwindow/FrameWatch.h"

#include <QEvent>
#include <QMargins>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace qhs {

namespace {
constexpr int kGiveUpMs = 5000;
} // namespace

FrameWatch::FrameWatch(QWidget *window, std::function<bool()> step) : QObject(window), m_step(std::move(step))
{
    window->installEventFilter(this);
}

QMargins FrameWatch::FrameMargins(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

bool FrameWatch::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!window->isVisible())
        return false;
    if (!m_shown) {
        m_shown = true;
        QTimer::singleShot(kGiveUpMs, this, [this] { deleteLater(); });
    }
    if (m_step()) {
        window->removeEventFilter(this);
        deleteLater();
    }
    return false;
}

} // namespace qhs
