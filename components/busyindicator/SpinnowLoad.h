#pragma once
// The busy indicator: plays the library's built-in animated picture. The host loads it with
// LoadFile, then starts, stops and steps it; every frame keeps its own delay.
#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

class SpinnowLoad : public QWidget
{
    Q_OBJECT
public:
    explicit SpinnowLoad(QWidget *parent = nullptr);

    // Draws the current frame onto the display.
    void CopyTransImage();
    // Loads the built-in animation whatever FileName names; DoNotStart shows frame 1 and waits.
    void LoadFile(const QString &FileName, bool DoNotStart);
    // StopAtFirstFrame false: stops on the current frame. True with StopAtOnce false: plays on
    // and stops once frame 1 shows. Both true: stops showing frame 1 at once.
    void StopAnimate(bool StopAtFirstFrame, bool StopAtOnce);
    // Resumes from the current frame.
    void RestartAnimate();
    void NextFrame();
    // Plays the rest of the cycle at 1 ms a frame and stops on frame 1.
    void FinishCycleFast();
    void setBackColor(const QColor &colour);
    bool TimerStatus() const { return m_timer.isActive(); }

    // The frame on the display, 1 .. frame count; 0 before the first.
    int CurrentFrame() const { return m_currentFrame; }

signals:
    // Button: 1 left, 2 right, 4 middle; Shift: 1 Shift, 2 Ctrl, 4 Alt; X, Y in pixels.
    void MouseDown(qint16 Button, qint16 Shift, float X, float Y);
    void MouseUp(qint16 Button, qint16 Shift, float X, float Y);
    void MouseMove(qint16 Button, qint16 Shift, float X, float Y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void Timer1_Timer();
    void clearDisplay();

    QTimer m_timer;
    QColor m_backColor = Qt::white;
    QImage m_display; // the display's picture (the logical screen)
    int m_currentFrame = 0;
    bool m_stopAtEnd = false;
    bool m_fast = false;
};
