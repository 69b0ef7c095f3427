/*
 * Holds the state that all tab strip panes share on the UI thread: the current container list and
 * whether some pane already follows a tab strip. Also provides the helpers the panes call, which
 * find the strip's QTabBar, read its client area from dynamic properties, paint the tab body under
 * a container and log errors to debug output.
 */
#include "components/tabstrip/mdTabStripPaneHelper.h"
#include "platform/ui/ThemePainter.h"
#include <QDebug>
#include <QPainter>
#include <QTabBar>
#include <QTime>
#include <stdexcept>

namespace mdTabStripPaneHelper {

namespace {

// Used on the user-interface thread only.
std::shared_ptr<ContainerList> g_containerList;
// Set by the first pane of a strip and cleared when that pane terminates, so only one pane handles
// the strip's resizes and tab changes.
bool g_tabStripSubclassed = false;

} // namespace

std::shared_ptr<ContainerList> ContainerListInstance()
{
    return g_containerList;
}

void SetContainerList(std::shared_ptr<ContainerList> list)
{
    g_containerList = std::move(list);
}

bool TabStripSubclassed()
{
    return g_tabStripSubclassed;
}

void SetTabStripSubclassed(bool subclassed)
{
    g_tabStripSubclassed = subclassed;
}

QTabBar *TabBarOf(QWidget *tabStrip)
{
    if (!tabStrip)
        return nullptr;
    if (auto *bar = qobject_cast<QTabBar *>(tabStrip))
        return bar;
    // Only a direct child is searched, so a bar nested deeper gives null.
    return tabStrip->findChild<QTabBar *>(QString(), Qt::FindDirectChildrenOnly);
}

int ClientMember(const QWidget *tabStrip, const char *name)
{
    const QVariant value = tabStrip->property(name);
    bool ok = false;
    const int result = value.toInt(&ok);
    // A missing property, or one that does not convert to int, throws; a string property "12"
    // reads as 12.
    if (!value.isValid() || !ok)
        throw std::runtime_error("Object doesn't support this property or method: " + std::string(name));
    return result;
}

QRect ClientArea(const QWidget *tabStrip)
{
    return QRect(ClientMember(tabStrip, "ClientLeft"), ClientMember(tabStrip, "ClientTop"),
                 ClientMember(tabStrip, "ClientWidth"), ClientMember(tabStrip, "ClientHeight"));
}

void pvPaintCtlBackground(QWidget *tabStrip, QWidget *target, const QRect &clip, QPainter &painter)
{
    try {
        // The tab strip's page area (below its tabs), in the target's coordinates.
        QRect pane = tabStrip->rect();
        if (const QTabBar *bar = TabBarOf(tabStrip); bar && bar != tabStrip)
            pane.setTop(bar->geometry().bottom() + 1);
        // Mapping through global coordinates lets the strip and the target sit under different
        // parents.
        const QPoint offset = target->mapFromGlobal(tabStrip->mapToGlobal(QPoint(0, 0)));
        qhs::ui::DrawTabPart(painter, tabStrip, pane.translated(offset), qhs::ui::TabPart::Body, clip);
    } catch (const std::exception &e) {
        LogError("cTabStripPane", "pvPaintCtlBackground", QString::fromUtf8(e.what()));
    }
}

void LogError(const char *module, const char *procedure, const QString &description)
{
    // Seconds since midnight, so 13:00:01.5 gives 46801.5.
    const float seconds = float(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
    qDebug().noquote() << QStringLiteral("%1.%2: %3 %4\r\n")
                              .arg(QLatin1String(module), QLatin1String(procedure), description)
                              .arg(double(seconds));
}

} // namespace mdTabStripPaneHelper
