/*
 * Lays out the information panels' shared scrolling frame in twips. UserControl_Resize drives it:
 * it fits the name labels, asks the derived panel's LayoutRule for the content and box size, sizes
 * the description and the box, and then lets ArrangeScrollBars choose which bars show. Moving a
 * bar moves the content box by minus the bar's value. m_initialising holds re-layouts off while
 * UserControl_Initialize places the parts.
 */
#include "mainwindow/InfoPanel.h"
#include "mainwindow/LayoutMath.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/ThemePainter.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace qhs {

namespace layout {

namespace {
// Rounds a step to a whole number within 1 .. 32767, so even a tiny box scrolls by at least one.
int clampedStep(double value)
{
    return int(std::clamp(RoundHalfEven(value), 1.0, 32767.0));
}
} // namespace

// Bars are decided against an area that shrinks by each bar shown, so a vertical bar can bring in
// a horizontal one. Example: inner 3000 by 2000 with content 2900 by 2100 needs no horizontal bar
// at first. The vertical bar narrows the width to 2745, now under 2900, so the horizontal bar
// comes too and the height drops to 1745.
ScrollPlan ArrangeScrollBars(double innerWidth, double innerHeight, double contentWidth, double contentHeight,
                             double boxWidth, double boxHeight)
{
    constexpr double thickness = InfoPanel::ScrollBarThickness;
    ScrollPlan plan;
    double w = innerWidth;
    double h = innerHeight;
    plan.horizontal.needed = w < contentWidth;
    if (plan.horizontal.needed)
        h -= thickness;
    plan.vertical.needed = h < contentHeight;
    if (plan.vertical.needed) {
        w -= thickness;
        if (!plan.horizontal.needed) {
            plan.horizontal.needed = w < contentWidth;
            if (plan.horizontal.needed)
                h -= thickness;
        }
    }
    // Each bar lies at the far edge of what is left of the other axis and scrolls by the overflow.
    // In the example, the horizontal bar is at top 1745, 2745 long, with maximum 155; the vertical
    // one is at left 2745, 1745 long, with maximum 355.
    auto fill = [](ScrollBarPlan &bar, double offset, double length, double range, double box) {
        bar.offset = offset;
        bar.length = std::max(length, 0.0);
        bar.maximum = int(std::clamp(RoundHalfEven(range), 0.0, 32767.0));
        // The large step is a tenth of the box and the small one a quarter of that: a box 3000
        // wide gives 300 and 75.
        bar.largeChange = clampedStep(box / 10);
        bar.smallChange = clampedStep(RoundHalfEven(box / 10) / 4);
    };
    if (plan.horizontal.needed)
        fill(plan.horizontal, h, w, contentWidth - w, boxWidth);
    if (plan.vertical.needed)
        fill(plan.vertical, w, h, contentHeight - h, boxHeight);
    plan.grip = plan.horizontal.needed && plan.vertical.needed;
    return plan;
}

} // namespace layout

// The box starts at the origin with its starting size; the bars and the grip stay hidden until
// ArrangeScrollBars shows the ones needed.
InfoPanel::InfoPanel(QWidget *parent, double boxWidth, double boxHeight) : QWidget(parent)
{
    setProperty("ScaleMode", ui::vbTwips);
    picBoxControls = new ui::PictureBox(this, ui::vbTwips);
    picBoxControls->setObjectName(QStringLiteral("picBoxControls"));
    picBoxControls->SetBorderStyle(0);
    picBoxControls->SetThemedBackground(true);
    ui::MoveWidget(picBoxControls, 0, 0, boxWidth, boxHeight);
    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->hide();
    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->hide();
    picGrip = new ui::PictureBox(this, ui::vbTwips);
    picGrip->setObjectName(QStringLiteral("picGrip"));
    picGrip->SetBorderStyle(0);
    picGrip->SetThemedBackground(true);
    picGrip->hide();
    // Change and Scroll both move the content: the value follows the thumb while it is dragged.
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
}

void InfoPanel::UserControl_Initialize()
{
    // While set, UserControl_Resize returns at once, so the placing below runs no re-layout. The
    // content size starts as the box's own size.
    m_initialising = true;
    ui::SetLeftOf(picBoxControls, 0);
    ui::SetTopOf(picBoxControls, 0);
    m_contentWidth = ui::WidthOf(picBoxControls);
    m_contentHeight = ui::HeightOf(picBoxControls);
    picGrip->resize(int(255 / ui::TwipsPerPixel), int(255 / ui::TwipsPerPixel));
    picGrip->raise();
    ui::SetLeftOf(HScroll1, 0);
    HScroll1->setFixedHeight(int(RoundHalfEven(255.0 / ui::TwipsPerPixel)));
    HScroll1->setFocusPolicy(Qt::NoFocus);
    HScroll1->raise();
    ui::SetTopOf(VScroll1, 0);
    VScroll1->setFixedWidth(int(RoundHalfEven(255.0 / ui::TwipsPerPixel)));
    VScroll1->setFocusPolicy(Qt::NoFocus);
    VScroll1->raise();
    m_initialising = false;
}

double InfoPanel::ScaleWidth() const
{
    return ui::ScaleValue(width(), ui::vbPixels, ui::vbTwips);
}

double InfoPanel::ScaleHeight() const
{
    return ui::ScaleValue(height(), ui::vbPixels, ui::vbTwips);
}

QFont InfoPanel::labelFont(const QString &family, double points, bool bold)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QString InfoPanel::CaptionText(QString caption)
{
    return caption.replace(QLatin1String("&&"), QLatin1String("&"));
}

void InfoPanel::SetNowDescription(const QString &text)
{
    lblNowDescription->setText(m_eventTextsDoubled ? CaptionText(text) : text);
    UserControl_Resize();
}

void InfoPanel::SetCurrentName(const QString &text)
{
    lblCurrentName->setText(m_eventTextsDoubled ? CaptionText(text) : text);
    UserControl_Resize();
}

void InfoPanel::SetName(const QString &text)
{
    lblName->setText(text);
    UserControl_Resize();
}

QLabel *InfoPanel::addLabel(const QString &name, double left, double top, const QString &caption,
                            const QFont &font)
{
    auto *label = new QLabel(caption, picBoxControls);
    label->setObjectName(name);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->adjustSize();
    ui::SetLeftOf(label, left);
    ui::SetTopOf(label, top);
    return label;
}

QLabel *InfoPanel::addMark(const QString &name, double left, double top, double width, double height,
                           const QPixmap &picture)
{
    auto *mark = new QLabel(picBoxControls);
    mark->setObjectName(name);
    mark->setPixmap(picture);
    ui::MoveWidget(mark, left, top, width, height);
    mark->hide();
    return mark;
}

double InfoPanel::labelWidth(const QLabel *label)
{
    return ui::WidthOf(label);
}

double InfoPanel::descriptionHeight(double width) const
{
    // The width becomes whole pixels, at least 1. A negative heightForWidth, given when the height
    // does not follow the width, counts as 0.
    const int pixels = int(RoundHalfEven(width / ui::TwipsPerPixel));
    return double(std::max(lblNowDescription->heightForWidth(std::max(pixels, 1)), 0)) * ui::TwipsPerPixel;
}

void InfoPanel::UserControl_Resize()
{
    // Resizes can come before a derived panel has made its labels, or during
    // UserControl_Initialize; nothing is laid out then.
    if (m_initialising || !lblNowDescription)
        return;
    // Fitted to their new text first, so the panel's rule sees their current size.
    lblName->adjustSize();
    lblCurrentName->adjustSize();
    const layout::PanelContent content = LayoutRule(ScaleWidth(), ScaleHeight());
    const double descTop = ui::TopOf(lblNowDescription);
    // Keeps the description's place and gives it the rule's width, with the wrapped height for
    // that width.
    ui::MoveWidget(lblNowDescription, ui::LeftOf(lblNowDescription), descTop, content.descriptionWidth,
                   descriptionHeight(content.descriptionWidth));
    m_contentWidth = content.contentWidth;
    m_contentHeight = content.contentHeight;
    ui::MoveWidget(picBoxControls, ui::LeftOf(picBoxControls), ui::TopOf(picBoxControls), content.boxWidth,
                   content.boxHeight);
    update();
    // Comes last because the bars are decided from the content and box sizes just set.
    ArrangeScrollBars();
}

void InfoPanel::ArrangeScrollBars()
{
    const layout::ScrollPlan plan =
        layout::ArrangeScrollBars(ScaleWidth(), ScaleHeight(), m_contentWidth, m_contentHeight,
                                  ui::WidthOf(picBoxControls), ui::HeightOf(picBoxControls));
    auto apply = [](QScrollBar *bar, const layout::ScrollBarPlan &entry, bool horizontal) {
        if (!entry.needed) {
            // Zeroing a bar fires valueChanged, which moves the box back to 0 on that axis, so
            // content is not left scrolled out of view once its bar is gone.
            bar->setValue(0);
            bar->hide();
            return;
        }
        if (horizontal) {
            ui::SetTopOf(bar, entry.offset);
            bar->resize(int(RoundHalfEven(entry.length / ui::TwipsPerPixel)), bar->height());
        } else {
            ui::SetLeftOf(bar, entry.offset);
            bar->resize(bar->width(), int(RoundHalfEven(entry.length / ui::TwipsPerPixel)));
        }
        bar->setRange(0, entry.maximum);
        bar->setPageStep(entry.largeChange);
        bar->setSingleStep(entry.smallChange);
        bar->show();
        bar->raise();
    };
    apply(HScroll1, plan.horizontal, true);
    apply(VScroll1, plan.vertical, false);
    if (plan.grip) {
        // The vertical bar's left and the horizontal bar's top mark the square where the two bars
        // would cross.
        picGrip->move(VScroll1->x(), HScroll1->y());
        picGrip->show();
        picGrip->raise();
    } else {
        picGrip->hide();
    }
}

void InfoPanel::HScroll1_Change()
{
    // The value is a twips offset: a value of 300 puts the box's left at -300.
    ui::SetLeftOf(picBoxControls, -HScroll1->value());
}

void InfoPanel::VScroll1_Change()
{
    ui::SetTopOf(picBoxControls, -VScroll1->value());
}

void InfoPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UserControl_Resize();
}

void InfoPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ui::DrawTabPart(painter, this, rect(), ui::TabPart::Body);
}

} // namespace qhs
