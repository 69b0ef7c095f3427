#pragma once
// The tab strip control of the dialogs: a row of tabs above a pane. The pages are separate
// containers that lie over the pane's client area (the tab strip panel library moves and shows
// them). ClientLeft, ClientTop, ClientWidth and ClientHeight give that area in the coordinates of
// the tab strip's parent and are readable by name, as the library reads them.
#include <QWidget>

class QTabBar;

namespace qhs::ui {

class TabStrip : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int ClientLeft READ ClientLeft)
    Q_PROPERTY(int ClientTop READ ClientTop)
    Q_PROPERTY(int ClientWidth READ ClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight)
    Q_PROPERTY(int SelectedIndex READ SelectedIndex WRITE SetSelectedIndex NOTIFY currentChanged)
public:
    explicit TabStrip(QWidget *parent = nullptr);

    QTabBar *tabBar() const { return m_tabs; }
    // Returns the new tab's 0-based index.
    int AddTab(const QString &caption);

    int ClientLeft() const { return clientArea().left(); }
    int ClientTop() const { return clientArea().top(); }
    int ClientWidth() const { return clientArea().width(); }
    int ClientHeight() const { return clientArea().height(); }
    // The selected tab, 0-based, -1 for none.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);

    // The pane below the tabs and the client area inside its border, in the strip's coordinates.
    QRect paneRect() const;
    QRect clientRect() const;

signals:
    void currentChanged(int index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect clientArea() const;
    void layoutTabs();

    QTabBar *m_tabs;
};

} // namespace qhs::ui
