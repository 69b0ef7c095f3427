#pragma once
// What the two information panels share: a twips-measured control on the themed tab-page
// background with a content box of labels and marks, scrolled by its own two scroll bars when the
// content does not fit. Each panel gives its own rule for the content size.
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QScrollBar;

namespace qhs {

namespace ui {
class PictureBox;
}

namespace layout {

// One scroll bar as the arrangement sets it; the range and steps are 16-bit values in twips.
struct ScrollBarPlan
{
    bool needed = false;
    double offset = 0; // top of the horizontal bar, left of the vertical bar
    double length = 0; // width of the horizontal bar, height of the vertical bar
    int maximum = 0;
    int largeChange = 1;
    int smallChange = 1;
};

struct ScrollPlan
{
    ScrollBarPlan horizontal;
    ScrollBarPlan vertical;
    bool grip = false;
};

// Bars are 255 twips thick. A range over 32,767 twips is clamped to it, steps are at least 1.
ScrollPlan ArrangeScrollBars(double innerWidth, double innerHeight, double contentWidth, double contentHeight,
                             double boxWidth, double boxHeight);

struct PanelContent
{
    double descriptionWidth; // never negative
    double contentWidth;
    double contentHeight;
    double boxWidth;
    double boxHeight;
};

// The description's wrapped height for a width.
using HeightForWidth = std::function<double(double width)>;

} // namespace layout

class InfoPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr double ScrollBarThickness = 255;

    // Inner size in twips.
    double ScaleWidth() const;
    double ScaleHeight() const;
    double ContentWidth() const { return m_contentWidth; }
    double ContentHeight() const { return m_contentHeight; }

    ui::PictureBox *picBoxControls = nullptr;
    QScrollBar *HScroll1 = nullptr;
    QScrollBar *VScroll1 = nullptr;
    ui::PictureBox *picGrip = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblCurrentName = nullptr;
    QLabel *lblNowDescription = nullptr;

    void UserControl_Resize();
    // Each text runs the re-layout. The TV panel's event title and description come from the
    // TV-list server with every "&" written as "&&": that panel shows them single again.
    void SetNowDescription(const QString &text);
    void SetCurrentName(const QString &text);
    void SetName(const QString &text);
    // A text with every "&&" made one "&".
    static QString CaptionText(QString caption);

protected:
    InfoPanel(QWidget *parent, double boxWidth, double boxHeight);
    // Set by the TV panel: its event title and description arrive with "&" doubled.
    bool m_eventTextsDoubled = false;
    void UserControl_Initialize();
    // The panel's rule: content size and description width from the inner size.
    virtual layout::PanelContent LayoutRule(double innerWidth, double innerHeight) = 0;

    static QFont labelFont(const QString &family, double points, bool bold);
    QLabel *addLabel(const QString &name, double left, double top, const QString &caption, const QFont &font);
    QLabel *addMark(const QString &name, double left, double top, double width, double height,
                    const QPixmap &picture);
    // The description's wrapped height at a width (twips).
    double descriptionHeight(double width) const;
    // A label's own width and place (twips in the content box).
    static double labelWidth(const QLabel *label);

    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void ArrangeScrollBars();
    void HScroll1_Change();
    void VScroll1_Change();

    bool m_initialising = false;
    double m_contentWidth = 0;
    double m_contentHeight = 0;
};

} // namespace qhs
