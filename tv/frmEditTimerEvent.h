#pragma once
// The edit-timer dialog: changes a timer that is on the receiver (type, weekdays, times, action,
// after-event action, description) through /changeTimerEvent, which names the timer by its
// channel, old type and old start.
#include "tv/RequestGate.h"
#include "tv/TimerDialogSupport.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace qhs::tv {

class frmEditTimerEvent : public QDialog
{
    Q_OBJECT
public:
    explicit frmEditTimerEvent(QWidget *parent = nullptr);

    // The timer's values as the timer list holds them; throws RunTimeError for a start or
    // duration that is no number or out of range.
    void Intitialize(const QString &ip, const QString &userName, const QString &passwort,
                     const QString &start, const QString &typedata, const QString &duration,
                     const QString &description, const QString &channelName, const QString &reference,
                     const QString &action, const QString &afterEventAction, const QString &groupCaption,
                     const QString &days);

    const TimerFields &fields() const { return m_fields; }

private:
    void Form_Load();
    void cboType_Click();
    void Command1_Click();
    void Command2_Click();

    TimerFields m_fields;
    QLabel *lblChannel;
    QPushButton *Command1;
    QPushButton *Command2;
    QString m_IP, m_UserName, m_Passwort;
    QString m_ChannelRef, m_ChannelName;
    QString m_OldType, m_OldStart;
    RequestGate m_saving; // a second Save while the first one's request runs is ignored
};

} // namespace qhs::tv
