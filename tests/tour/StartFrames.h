#pragma once
// The first frames of a start as the screen shows them: from its own connection to the X server, a
// thread looks at the program's main window from its first showing on, over the splash and its
// close, and keeps each frame that differs from the one before. Compared with the window once
// settled, a frame shows an unpainted area where whole blocks show only the window's colour (what
// the X server fills in before a paint) while the settled window draws something there (black is
// no sign: the TV pane is black until its picture comes).
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <atomic>
#include <thread>

namespace tour {

class StartFrames
{
public:
    struct Frame
    {
        qint64 ms = 0; // after the window first showed
        QImage image;
        bool covered = false; // another window (the splash) lay over it
    };

    // Starts looking on `display` for the main window of this process.
    explicit StartFrames(const QString &display);
    ~StartFrames();
    StartFrames(const StartFrames &) = delete;
    StartFrames &operator=(const StartFrames &) = delete;

    // Stops looking; the frames seen until then.
    QList<Frame> stop();

    // The bounding rectangle of the blocks that `frame` leaves unpainted (the window's colour `colour`
    // where `settled` shows something else there), and how many such blocks; empty when none.
    static QRect unpainted(const QImage &frame, const QImage &settled, QRgb colour, int *blocks = nullptr);

private:
    void look();

    QString m_display;
    std::atomic<bool> m_stop{false};
    QList<Frame> m_frames;
    std::thread m_thread;
};

} // namespace tour
