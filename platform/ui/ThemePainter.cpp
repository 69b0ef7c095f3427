/*
 * Draws a tab pane or a tab body by asking the widget's style for its north-tab frame primitive;
 * clipping to rect hides the grown border of the body.
 */
#include "platform/ui/ThemePainter.h"
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QWidget>

namespace qhs::ui {

bool DrawTabPart(QPainter &painter, const QWidget *widget, const QRect &rect, TabPart part, const QRect &clip)
{
    if (!widget || !painter.isActive() || rect.isEmpty())
        return false;
    QStyleOptionTabWidgetFrame option;
    option.initFrom(widget);
    option.shape = QTabBar::RoundedNorth;
    option.lineWidth = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    option.rect = rect;
    painter.save();
    QRect visible = rect;
    if (part == TabPart::Body) {
        // The pane drawn one border width larger: only its fill falls inside rect.
        option.rect = rect.adjusted(-option.lineWidth, -option.lineWidth, option.lineWidth, option.lineWidth);
    }
    if (!clip.isEmpty())
        visible &= clip;
    // Intersected with the caller's own clip; the save and restore around it keep this clip from
    // outlasting the call.
    painter.setClipRect(visible, Qt::IntersectClip);
    widget->style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, widget);
    painter.restore();
    return true;
}

} // namespace qhs::ui
