#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace testsupport {

// Measures how long the event loop went without running: a 5 ms timer notes the longest gap between
// its ticks. A window that waits on the network or parses a large page on its thread shows a long gap.
class StallProbe : public QObject
{
public:
    explicit StallProbe(QObject *parent = nullptr) : QObject(parent)
    {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        start();
    }

    // Starts (again) from now, forgetting earlier gaps.
    void start()
    {
        m_longestMs = 0;
        m_clock.start();
        m_timer.start();
    }

    // The stall that a window test tolerates: a second, or ten under the sanitizers, which slow every
    // step of the program several times over.
    static qint64 BoundMs() { return qEnvironmentVariableIsSet("ASAN_OPTIONS") ? 10000 : 1000; }

    // The longest time in milliseconds between two runs of the event loop since start(), including
    // the time since the last run.
    qint64 longestStallMs() const { return std::max(m_longestMs, m_clock.elapsed()); }

private:
    void tick()
    {
        m_longestMs = std::max(m_longestMs, m_clock.elapsed());
        m_clock.restart();
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longestMs = 0;
};

} // namespace testsupport
