#pragma once
// Library-wide state and routines of the tab strip panels: the list of page containers in
// panel order, whether the current tab strip is already handled, the painting of the tab body
// into a page, and the library's error log.
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>

class QPainter;
class QTabBar;

namespace mdTabStripPaneHelper {

using ContainerList = QList<QPointer<QWidget>>;

// The container list of the current manager (the library serves one tab strip at a time).
std::shared_ptr<ContainerList> ContainerListInstance();
void SetContainerList(std::shared_ptr<ContainerList> list);
bool TabStripSubclassed();
void SetTabStripSubclassed(bool subclassed);

// The tab row of a tab strip control: the control itself or its tab bar child.
QTabBar *TabBarOf(QWidget *tabStrip);
// One of the client-area members ("ClientLeft", ...) of the tab strip, read by name. Throws
// std::runtime_error when the control has no such member.
int ClientMember(const QWidget *tabStrip, const char *name);
// The tab strip's client area in its parent's coordinates.
QRect ClientArea(const QWidget *tabStrip);

// Paints the tab body of the tab strip into the target, aligned with the tab strip so that the
// pattern joins; only the part inside clip shows when clip is not empty.
void pvPaintCtlBackground(QWidget *tabStrip, QWidget *target, const QRect &clip, QPainter &painter);

// One line on the debug output: "<module>.<procedure>: <description> <seconds since midnight>".
void LogError(const char *module, const char *procedure, const QString &description);

} // namespace mdTabStripPaneHelper
