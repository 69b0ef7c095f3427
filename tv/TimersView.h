#pragma once
// The timer view: the receiver's timer list in the column tree `tvwColumns` (a group for one-time
// and one for repeating timers), the five timer commands of its toolbar, and timers made from the EPG.
#include "tv/RequestGate.h"
#include "tv/TimerListFetch.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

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
    // Reads the list in a worker (the window keeps answering) and fills the tree in steps that let
    // window events run. A later call takes over: the earlier reading is cancelled and its answer and
    // the rest of its fill are dropped, so two readings never mix.
    void GetTimerList();
    // The window closes: the running reading and command end at once; their answers are dropped.
    void Close();
    void CreateXMLFilmList(const tv::TimerListRead &read, const tv::AnswerTicket &ticket);
    void DisplayTimerListNode(const QList<tv::TimerListEntry> &timers, const tv::AnswerTicket &ticket);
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
    // What identifies a timer on the receiver: a command's answer finds its row again by these.
    struct TimerRow
    {
        QString reference;
        QString start;
        QString typedata;
    };
    TimerRow rowOf(const QTreeWidgetItem *node);
    // anyType: the type may have changed (an edit), the reference and start find the row.
    QTreeWidgetItem *shownNode(const TimerRow &row, bool anyType = false);
    void fitColumns(const std::function<bool()> &goOn);
    void fitDescription();
    bool eventFilter(QObject *watched, QEvent *event) override;
    QTreeWidgetItem *addTop(const QString &caption);
    QTreeWidgetItem *addTimerHeader(QTreeWidgetItem *group, const QString &status);
    void deleteTimer(const TimerRow &row, const tv::CommandReceiver &receiver, bool force);
    bool isGroup(const QTreeWidgetItem *node);
    QString request(const cProfiles &profile, const QString &pathAndQuery) const;
    void status(int textId);
    void sendListCommand(int statusText, const QString &pathAndQuery, const tv::CommandReceiver &receiver);

    frmQuillhavenSuite &m_form;
    ui::ColumnTree *m_tree = nullptr; // owned by the tree widget
    qint32 m_TimerCount = 0;
    QTreeWidgetItem *m_SingleTimerNode = nullptr;
    QTreeWidgetItem *m_RepeatingTimerNode = nullptr;
    tv::ShownContent m_list;                     // the reading the tree shows
    std::shared_ptr<std::atomic_bool> m_reading; // cancels the running reading
    tv::RequestGate m_commands;                  // the five toolbar commands
    QSet<int> m_userSized;                       // columns whose width the user chose
    bool m_fitting = false;
    bool m_closing = false;
};

} // namespace qhs
