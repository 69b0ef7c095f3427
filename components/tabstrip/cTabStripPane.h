#pragma once
// One page container of a tab strip, with the panes of the containers nested in it. A pane
// paints the tab body behind its container; the first pane set up for a tab strip also follows
// the strip, moving the page containers onto its client area and showing the selected tab's.
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class QTabBar;

class cTabStripPane : public QObject
{
    Q_OBJECT
public:
    cTabStripPane() = default;
    ~cTabStripPane() override;

    bool Init(QWidget *oTabStrip, QWidget *oContainer, QWidget *oControls);
    void Terminate();

    QWidget *hWndTab() const { return m_hWndTab; }
    QWidget *hWndContainer() const { return m_hWndContainer; }
    bool ContainerIsFrame() const { return m_containerIsFrame; }
    int ChildPaneCount() const { return int(m_childPanes.size()); }
    bool OwnsTabStrip() const { return m_ownsTabStrip; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the tab strip's paint and size notifications do to the page containers.
    void frTabWndProc(bool showSelected);
    void frWndProc(QEvent *event);

    QPointer<QWidget> m_tabStrip;
    QPointer<QWidget> m_hWndTab;
    QPointer<QWidget> m_hWndContainer;
    bool m_containerIsFrame = false;
    QMap<QString, std::shared_ptr<cTabStripPane>> m_childPanes;
    bool m_ownsTabStrip = false;
    QMetaObject::Connection m_selectionConnection;
};

// Creates a pane into pane and initialises it; returns it when that worked, else null.
std::shared_ptr<cTabStripPane> CreateTabStripPane(QWidget *oTabStrip, QWidget *oContainer, QWidget *oControls,
                                                  std::shared_ptr<cTabStripPane> &pane);
