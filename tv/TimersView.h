#pragma once
// The timer view: the timer tree and the timer commands, and timers made from the EPG.
#include <QObject>
#include <QPoint>
#include <QString>

namespace qhs {

class frmQuillhavenSuite;

class TimersView : public QObject
{
    Q_OBJECT
public:
    explicit TimersView(frmQuillhavenSuite &form) : m_form(form) {}

    void Bind() {}
    // With init True gives the timer tree its columns.
    void setUpColumns(bool & /*init*/) {}
    void GetTimerList() {}
    void cToolbarTimerManager_ButtonClick(int /*index*/) {}
    // A one-time timer from an EPG entry or search hit.
    void AddToTimerlist(const QString & /*title*/, const QString & /*channel*/, const QString & /*reference*/,
                        const QString & /*start*/, const QString & /*duration*/)
    {
    }

private:
    frmQuillhavenSuite &m_form;
};

} // namespace qhs
