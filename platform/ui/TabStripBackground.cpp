#include "platform/ui/TabStripBackground.h"
#include "platform/ui/ThemePainter.h"
#include <QPainter>

namespace qhs::ui {

TabStripBackground::TabStripBackground(QWidget *parent) : QWidget(parent) {}

bool TabStripBackground::DrawTabBackground(int part)
{
    QPainter painter(this);
    return DrawTabPart(painter, this, rect(), TabPart(part));
}

void TabStripBackground::paintEvent(QPaintEvent *)
{
    DrawTabBackground(int(TabPart::Body));
}

void TabStripBackground::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The owner lays out its content first, then the control repaints.
    emit Resize();
    update();
}

} // namespace qhs::ui
