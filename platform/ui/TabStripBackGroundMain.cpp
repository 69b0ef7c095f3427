/*
 * Paints the style's tab pane over the widget's whole rectangle on every paint, and schedules a
 * repaint after each resize so that the border follows the new size.
 */
#include "platform/ui/TabStripBackGroundMain.h"
#include "platform/ui/ThemePainter.h"
#include <QPainter>

namespace qhs::ui {

TabStripBackGroundMain::TabStripBackGroundMain(QWidget *parent) : QWidget(parent) {}

bool TabStripBackGroundMain::DrawTabBackground(int part)
{
    QPainter painter(this);
    return DrawTabPart(painter, this, rect(), TabPart(part));
}

void TabStripBackGroundMain::paintEvent(QPaintEvent *)
{
    DrawTabBackground(int(TabPart::Pane));
}

void TabStripBackGroundMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

} // namespace qhs::ui
