#pragma once
// The timer view: the receiver's timer list in the column tree `tvwColumns` (a group for one-time
// and one for repeating timers), the five timer commands of its toolbar, and timers made from the EPG.
#include "tv/TimerListXml.h"

#include <QList>
#include <QObject>
#include <QString>

class QTreeWidgetItem;

namespace qhs {

class frmQuillhavenSuite;

namespace ui {
class ColumnTree;
}

class TimersView : public QObject
{
    Q_OBJECT
public:
    explicit TimersView(frmQuillhavenSuite &form);

    void Bind();
    // With init True gives the timer tree its columns.
    void setUpColumns(bool &init);
    void GetTimerList();
    void CreateXMLFilmList(const QString &answer);
    void DisplayTimerListNode(const QList<tv::TimerRecord> &timers);
    void cToolbarTimerManager_ButtonClick(int index);
    void AddNewTimer();
    void EditTimer();
    void DeleteTimer(bool force);
    void CleanUpTimerList();
    void DeleteAllTimer();
    // A one-time timer from an EPG entry or search hit.
    void AddToTimerlist(const QString &title, const QString &channel, const QString &reference,
                        const QString &start, const QString &duration);

    ui::ColumnTree &tree();
    qint32 timerCount() const { return m_TimerCount; }

private:
    QTreeWidgetItem *addTop(const QString &caption);
    QTreeWidgetItem *addTimerHeader(QTreeWidgetItem *group, const QString &status);
    void deleteTimer(QTreeWidgetItem *node, bool force);
    bool isGroup(const QTreeWidgetItem *node);
    QString request(const QString &pathAndQuery) const;
    void status(int textId);
    void sendListCommand(int statusText, const QString &pathAndQuery);

    frmQuillhavenSuite &m_form;
    ui::ColumnTree *m_tree = nullptr; // owned by the tree widget
    qint32 m_TimerCount = 0;
    QTreeWidgetItem *m_SingleTimerNode = nullptr;
    QTreeWidgetItem *m_RepeatingTimerNode = nullptr;
};

} // namespace qhs
