#include "components/tabstrip/cTabStripPane.h"
#include "components/tabstrip/mdTabStripPaneHelper.h"
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QPaintEvent>
#include <QPainter>
#include <QTabBar>

using namespace mdTabStripPaneHelper;

namespace {

// The dialog toolkit's containers: a frame (group box) or a picture box (a plain widget or
// frame, or a tab-page background).
bool isFrame(const QWidget *w)
{
    return qobject_cast<const QGroupBox *>(w) != nullptr;
}

bool isContainer(const QWidget *w)
{
    const QMetaObject *type = w->metaObject();
    return isFrame(w) || type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject ||
           qstrcmp(type->className(), "qhs::ui::TabStripBackground") == 0;
}

} // namespace

std::shared_ptr<cTabStripPane> CreateTabStripPane(QWidget *oTabStrip, QWidget *oContainer, QWidget *oControls,
                                                  std::shared_ptr<cTabStripPane> &pane)
{
    pane = std::make_shared<cTabStripPane>();
    if (pane->Init(oTabStrip, oContainer, oControls))
        return pane;
    return nullptr;
}

cTabStripPane::~cTabStripPane()
{
    Terminate();
}

bool cTabStripPane::Init(QWidget *oTabStrip, QWidget *oContainer, QWidget *oControls)
{
    // 1. The tab strip and the container.
    m_tabStrip = oTabStrip;
    if (!oTabStrip || !oContainer) {
        LogError("cTabStripPane", "Init", QStringLiteral("Object variable not set"));
        return true;
    }
    m_hWndTab = oTabStrip;
    m_hWndContainer = oContainer;
    m_containerIsFrame = isFrame(oContainer);

    // 2a. Panes of the containers nested directly in this one, depth first.
    if (oControls) {
        const QList<QWidget *> controls = oControls->findChildren<QWidget *>();
        for (QWidget *control : controls) {
            if (control->parentWidget() != oContainer || !isContainer(control))
                continue;
            std::shared_ptr<cTabStripPane> child;
            CreateTabStripPane(oTabStrip, control, oControls, child);
            m_childPanes.insert(QStringLiteral("#%1").arg(quintptr(control)), child);
        }
    }
    // 2c. The container paints the tab body behind its controls.
    oContainer->installEventFilter(this);
    oContainer->update();

    // 3. The first pane to get here follows the tab strip.
    if (!TabStripSubclassed()) {
        SetTabStripSubclassed(true);
        m_ownsTabStrip = true;
        oTabStrip->installEventFilter(this);
        if (QTabBar *bar = TabBarOf(oTabStrip))
            m_selectionConnection =
                connect(bar, &QTabBar::currentChanged, this, [this](int) { frTabWndProc(true); });
        // Stands in for the strip's first paint, once every page of the manager is in the list:
        // the selected page shows from the start.
        QMetaObject::invokeMethod(
            this, [this] { frTabWndProc(true); }, Qt::QueuedConnection);
    }
    return true;
}

void cTabStripPane::Terminate()
{
    if (!m_hWndTab)
        return;
    for (const std::shared_ptr<cTabStripPane> &child : std::as_const(m_childPanes)) {
        if (child)
            child->Terminate();
    }
    m_childPanes.clear();
    if (m_hWndContainer) {
        m_hWndContainer->removeEventFilter(this);
        m_hWndContainer->update();
    }
    if (m_ownsTabStrip) {
        m_hWndTab->removeEventFilter(this);
        disconnect(m_selectionConnection);
        m_ownsTabStrip = false;
        SetTabStripSubclassed(false);
    }
    m_hWndTab = nullptr;
}

bool cTabStripPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_hWndTab && m_ownsTabStrip) {
        if (event->type() == QEvent::Resize)
            frTabWndProc(false);
    } else if (watched == m_hWndContainer) {
        frWndProc(event);
    }
    return false; // every event goes on to the widget
}

void cTabStripPane::frTabWndProc(bool showSelected)
{
    try {
        if (!m_tabStrip)
            return;
        const std::shared_ptr<ContainerList> containers = ContainerListInstance();
        if (!containers)
            return;
        QTabBar *bar = TabBarOf(m_tabStrip);
        const int selected = (bar ? bar->currentIndex() : -1) + 1;
        const QRect client = ClientArea(m_tabStrip);
        int position = 0;
        for (const QPointer<QWidget> &container : std::as_const(*containers)) {
            ++position;
            if (!container)
                continue;
            container->setGeometry(client);
            if (showSelected)
                container->setVisible(position == selected);
        }
    } catch (const std::exception &e) {
        LogError("cTabStripPane", "frTabWndProc", QString::fromUtf8(e.what()));
    }
}

void cTabStripPane::frWndProc(QEvent *event)
{
    if (event->type() != QEvent::Paint || !m_tabStrip)
        return;
    QWidget *container = m_hWndContainer;
    QPainter painter(container);
    pvPaintCtlBackground(m_tabStrip, container, static_cast<QPaintEvent *>(event)->rect(), painter);
}
