#pragma once
// Turns a tab strip and one container per tab into working tab pages: the containers lie on the
// strip's client area, the selected tab's container shows and the others hide, and the pages
// show the style's tab body behind their controls. Create one per dialog, set TabStripControl,
// call AddOsprel once per tab in tab order, then StartSubClassing once; destroying the manager
// ends the management.
//
// The tab strip control is any widget with a QTabBar (itself or a direct child) that offers the
// readable properties ClientLeft, ClientTop, ClientWidth and ClientHeight in its parent's
// coordinates (qhs::ui::TabStrip does).
#include "components/tabstrip/cOsprel.h"
#include "components/tabstrip/mdTabStripPaneHelper.h"
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

class cTabStripPane;

class cTabStrip
{
public:
    cTabStrip();
    ~cTabStrip();
    cTabStrip(const cTabStrip &) = delete;
    cTabStrip &operator=(const cTabStrip &) = delete;

    void setTabStripControl(QWidget *tabStrip);
    // Adds the page of the next tab. Throws std::invalid_argument for a key already used.
    std::shared_ptr<cOsprel> AddOsprel(qint32 &TabhWnd, QWidget *Container, QWidget *oControls,
                                       const QString &sKey = {});
    QVariant StartSubClassing();

    // Library-internal collection members.
    std::shared_ptr<cOsprel> Item(int index) const;
    std::shared_ptr<cOsprel> Item(const QString &key) const;
    int Count() const { return int(m_panels.size()); }
    void Remove(int index);
    void Remove(const QString &key);
    const std::vector<std::shared_ptr<cTabStripPane>> &Panes() const { return m_panes; }

private:
    void LayoutPanels();

    std::vector<std::shared_ptr<cTabStripPane>> m_panes;
    std::vector<std::pair<QString, std::shared_ptr<cOsprel>>> m_panels;
    QPointer<QWidget> m_tabStrip;
    std::shared_ptr<mdTabStripPaneHelper::ContainerList> m_containerList;
};
