#pragma once
// One tab page of a tab strip: the page's container and the dialog whose controls it holds.
#include <QPointer>
#include <QWidget>

class cOsprel
{
public:
    // The caller's tab strip handle; kept and returned, never used here.
    qint32 TabhWnd() const { return m_TabhWnd; }
    void setTabhWnd(qint32 value) { m_TabhWnd = value; }

    QWidget *Container() const { return m_Container; }
    void setContainer(QWidget *container) { m_Container = container; }
    // The dialog; its child widgets are the control collection.
    QWidget *Controls() const { return m_Controls; }
    void setControls(QWidget *controls) { m_Controls = controls; }

private:
    qint32 m_TabhWnd = 0;
    QPointer<QWidget> m_Container;
    QPointer<QWidget> m_Controls;
};
