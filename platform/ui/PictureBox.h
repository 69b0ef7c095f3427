#pragma once
// A pane: a plain container with its own scale (pixels or twips), an optional border, a settable
// container and the mouse and resize events its owner forwards to a splitter. Move applies a new
// size at once and runs Resize inside the move, visible or hidden, so that layout cascades run in
// the order the owner calls them.
#include <QFrame>
#include <QImage>
#include <QStringList>
#include <stdexcept>

namespace qhs::ui {

// Scale modes of a pane's inside.
enum ScaleModes : int { vbTwips = 1, vbPixels = 3 };
// Twips per screen pixel, horizontally and vertically.
constexpr int TwipsPerPixel = 15;

// A property value the control refuses (a negative size).
class InvalidPropertyValue : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Converts between pixels and twips (scale modes above).
double ScaleValue(double value, int fromScale, int toScale);
// The scale in which a widget's position and size are given: its container's inside scale.
int ContainerScale(const QWidget *widget);
// Any control's position and size in its container's units, and a four-value move in them.
double LeftOf(const QWidget *widget);
double TopOf(const QWidget *widget);
double WidthOf(const QWidget *widget);
double HeightOf(const QWidget *widget);
// Fails on a negative width or height with InvalidPropertyValue and changes nothing.
void MoveWidget(QWidget *widget, double left, double top, double width, double height);
void SetLeftOf(QWidget *widget, double left);
void SetTopOf(QWidget *widget, double top);

class PictureBox : public QFrame
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr, int scaleMode = vbPixels);

    int ScaleMode() const { return m_scaleMode; }
    void SetScaleMode(int scaleMode) { m_scaleMode = scaleMode; }
    // Inner size in the pane's own scale.
    double ScaleWidth() const;
    double ScaleHeight() const;
    double ScaleX(double value, int fromScale, int toScale) const
    {
        return ScaleValue(value, fromScale, toScale);
    }
    double ScaleY(double value, int fromScale, int toScale) const
    {
        return ScaleValue(value, fromScale, toScale);
    }

    // Position and outer size in the container's units.
    double Left() const { return LeftOf(this); }
    double Top() const { return TopOf(this); }
    double Width() const { return WidthOf(this); }
    double Height() const { return HeightOf(this); }
    void Move(double left, double top, double width, double height);

    // 0 none, 1 a thin sunken frame.
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);
    // Also gives the pane's text (and its children's) black or white, whichever reads on the colour.
    void SetBackColor(const QColor &colour);
    // Paints the style's tab-page body behind the children (themed-background panes).
    void SetThemedBackground(bool on);

    QWidget *Container() const { return parentWidget(); }
    // Becomes a child of the container and is shown again.
    void SetContainer(QWidget *container);

    // The picture drawn at the top left of the inside (a null picture: none).
    const QImage &Picture() const { return m_picture; }
    void SetPicture(const QImage &picture);
    // Text lines printed from the top left over the background and the picture; a tab goes to
    // the next print column. Cls removes them.
    void Print(const QString &line);
    void Cls();
    const QStringList &PrintedLines() const { return m_printed; }
    // The right edge of the printed lines in pixels from the pane's left; 0 without lines.
    int PrintedRight() const;

signals:
    void Resize();
    // Button: 1 left, 2 right, 4 middle; Shift: 1 Shift, 2 Ctrl, 4 Alt; X, Y in the pane's scale.
    void MouseDown(qint16 Button, qint16 Shift, float X, float Y);
    void MouseMove(qint16 Button, qint16 Shift, float X, float Y);
    void MouseUp(qint16 Button, qint16 Shift, float X, float Y);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void raiseResize(const QSize &size);
    void forwardMouse(QMouseEvent *event, int kind);

    int m_scaleMode;
    int m_borderStyle = 1;
    bool m_themed = false;
    QSize m_lastResized{-1, -1};
    QImage m_picture;
    QStringList m_printed;
};

} // namespace qhs::ui
