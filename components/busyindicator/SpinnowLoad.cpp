/*
 * Plays the shared GifFrames animation in a widget. LoadFile decodes the frames and sizes the
 * widget to the logical screen. A precise QTimer then drives Timer1_Timer, which advances
 * m_currentFrame, redraws m_display through CopyTransImage and sets the next interval from that
 * frame's delay. StopAnimate, FinishCycleFast, RestartAnimate and NextFrame steer playback through
 * the m_stopAtEnd and m_fast flags, which each tick checks. paintEvent lays the back colour under
 * m_display, and mouse events are re-emitted as signals with bit-coded buttons and modifiers.
 */
#include "components/busyindicator/SpinnowLoad.h"
#include "components/busyindicator/GifFrames.h"
#include <QMouseEvent>
#include <QPainter>

using glimmerset::GifFrames;

namespace {

// Each button sets one bit, so left plus middle gives 1 | 4 = 5; buttons other than these three
// add nothing.
qint16 vbButtons(Qt::MouseButtons buttons)
{
    return qint16(((buttons & Qt::LeftButton) ? 1 : 0) | ((buttons & Qt::RightButton) ? 2 : 0) |
                  ((buttons & Qt::MiddleButton) ? 4 : 0));
}

qint16 vbShift(Qt::KeyboardModifiers modifiers)
{
    return qint16(((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0) |
                  ((modifiers & Qt::AltModifier) ? 4 : 0));
}

} // namespace

SpinnowLoad::SpinnowLoad(QWidget *parent) : QWidget(parent)
{
    // This interval applies only until Timer1_Timer sets one from a frame's delay.
    m_timer.setInterval(10);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SpinnowLoad::Timer1_Timer);
}

void SpinnowLoad::clearDisplay()
{
    if (!m_display.isNull())
        m_display.fill(Qt::transparent);
    update();
}

void SpinnowLoad::CopyTransImage()
{
    // Frame 0, before the first tick, or a frame past the count leaves the display as it was.
    if (m_currentFrame < 1 || m_currentFrame > GifFrames::Count())
        return;
    const QSize size = GifFrames::LogicalSize();
    if (m_display.size() != size)
        m_display = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // Frames come composed onto the logical screen, so each replaces the last; the transparent
    // pixels let the back colour through.
    m_display.fill(Qt::transparent);
    QPainter painter(&m_display);
    painter.drawImage(0, 0, GifFrames::Frame(m_currentFrame).picture);
}

void SpinnowLoad::LoadFile(const QString &FileName, bool DoNotStart)
{
    Q_UNUSED(FileName); // the control always plays its own picture
    m_stopAtEnd = false;
    m_fast = false;
    clearDisplay();
    m_timer.stop();

    const int n = GifFrames::LoadGifFrames();
    if (n == 0)
        return;
    resize(GifFrames::LogicalSize());
    m_display = QImage(GifFrames::LogicalSize(), QImage::Format_ARGB32_Premultiplied);
    m_display.fill(Qt::transparent);

    // Starting at 0 makes the first tick, or the direct call below, show frame 1.
    m_currentFrame = 0;
    if (n > 1 && !DoNotStart)
        m_timer.start();
    else
        Timer1_Timer();
}

void SpinnowLoad::Timer1_Timer()
{
    const int n = GifFrames::Count();
    if (n == 0)
        return;
    // 1. The next frame, round the cycle.
    ++m_currentFrame;
    // The cycle wraps: with 8 frames, frame 8 is followed by frame 1.
    if (m_currentFrame > n)
        m_currentFrame = 1;
    // 2. and 3. Draw it and refresh the display.
    CopyTransImage();
    update();
    // 4. The frame stays for its own delay, or 1 ms when finishing fast.
    m_timer.setInterval(m_fast ? 1 : GifFrames::Frame(m_currentFrame).delay);
    // 5. A finishing cycle ends on frame 1.
    if (m_stopAtEnd && m_currentFrame == 1) {
        m_timer.stop();
        m_stopAtEnd = false;
        m_fast = false;
    }
    // 6. A single picture never keeps the timer running.
    if (n == 1) {
        m_timer.setInterval(1);
        m_timer.stop();
    }
}

void SpinnowLoad::StopAnimate(bool StopAtFirstFrame, bool StopAtOnce)
{
    m_stopAtEnd = false;
    m_fast = false;
    // The flags are cleared even when nothing is playing; only a running timer is stopped or told
    // to finish.
    if (!m_timer.isActive())
        return;
    if (!StopAtFirstFrame) {
        m_timer.stop();
    } else if (!StopAtOnce) {
        m_stopAtEnd = true;
    } else {
        // Resetting to 0 makes the forced tick draw frame 1 on a cleared display. The timer stays
        // stopped because Timer1_Timer never starts it.
        m_timer.stop();
        m_currentFrame = 0;
        clearDisplay();
        Timer1_Timer();
    }
}

void SpinnowLoad::FinishCycleFast()
{
    if (m_timer.isActive()) {
        m_stopAtEnd = true;
        m_fast = true;
    }
}

void SpinnowLoad::RestartAnimate()
{
    if (GifFrames::Count() == 0)
        return;
    m_stopAtEnd = false;
    m_fast = false;
    m_timer.start();
}

void SpinnowLoad::NextFrame()
{
    if (GifFrames::Count() == 0)
        return;
    m_stopAtEnd = false;
    m_fast = false;
    Timer1_Timer();
}

void SpinnowLoad::setBackColor(const QColor &colour)
{
    m_backColor = colour;
    update();
}

void SpinnowLoad::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backColor);
    if (!m_display.isNull())
        painter.drawImage(0, 0, m_display);
}

void SpinnowLoad::mousePressEvent(QMouseEvent *event)
{
    const QPointF p = event->position();
    emit MouseDown(vbButtons(event->button()), vbShift(event->modifiers()), float(p.x()), float(p.y()));
}

void SpinnowLoad::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF p = event->position();
    emit MouseUp(vbButtons(event->button()), vbShift(event->modifiers()), float(p.x()), float(p.y()));
}

void SpinnowLoad::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF p = event->position();
    // A move reports every held button through buttons(), while press and release report only the
    // button that changed.
    emit MouseMove(vbButtons(event->buttons()), vbShift(event->modifiers()), float(p.x()), float(p.y()));
}
