#include "platform/ui/TabStrip.h"
#include "platform/ui/ThemePainter.h"
#include <QPainter>
#include <QStyle>
#include <QTabBar>

namespace qhs::ui {

TabStrip::TabStrip(QWidget *parent) : QWidget(parent), m_tabs(new QTabBar(this))
{
    m_tabs->setObjectName("tabBar");
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    connect(m_tabs, &QTabBar::currentChanged, this, &TabStrip::currentChanged);
}

int TabStrip::AddTab(const QString &caption)
{
    const int index = m_tabs->addTab(caption);
    layoutTabs();
    return index;
}

int TabStrip::SelectedIndex() const
{
    return m_tabs->currentIndex();
}

void TabStrip::SetSelectedIndex(int index)
{
    m_tabs->setCurrentIndex(index);
}

QRect TabStrip::paneRect() const
{
    const int top = m_tabs->sizeHint().height();
    return QRect(0, top, width(), std::max(0, height() - top));
}

QRect TabStrip::clientRect() const
{
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    return paneRect().adjusted(border, border, -border, -border);
}

QRect TabStrip::clientArea() const
{
    // In the parent's coordinates, where the page containers live.
    return clientRect().translated(pos());
}

void TabStrip::layoutTabs()
{
    m_tabs->setGeometry(0, 0, std::min(width(), m_tabs->sizeHint().width()), m_tabs->sizeHint().height());
}

void TabStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawTabPart(painter, this, paneRect(), TabPart::Pane);
}

bool TabStrip::event(QEvent *event)
{
    // A tab given a new text (a translation) asks for room: the bar takes its new width, also when the
    // text came before the strip was shown.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        layoutTabs();
    return QWidget::event(event);
}

void TabStrip::resizeEvent(QResizeEvent *event)
{
    layoutTabs();
    QWidget::resizeEvent(event);
}

} // namespace qhs::ui
