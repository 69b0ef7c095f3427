#pragma once
// The add-from-EPG dialog: a one-time timer for a programme picked in the EPG or the EPG search,
// filled with its title, channel, start and stop; saved through /addTimerEvent.
#include "tv/RequestGate.h"
#include "tv/TimerDialogSupport.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qhs::tv {

class frmAddTimerEvent : public QDialog
{
    Q_OBJECT
public:
    explicit frmAddTimerEvent(QWidget *parent = nullptr);

    // False when the programme's start or duration is no number; the dialog is then not shown.
    bool Initialisieren(const QString &description, const QString &channelName, const QString &reference,
                        const QString &start, const QString &duration);

    const TimerFields &fields() const { return m_fields; }

private:
    void Form_Load();
    void Command3_Click();
    void Command2_Click();
    void Save(bool closeOnSuccess);

    TimerFields m_fields;
    QLineEdit *Text2;
    QPushButton *Command3;
    QPushButton *Command2;
    QString m_ChannelName;
    QString m_ChannelRef;
    RequestGate m_saving; // a second Save while the first one's request runs is ignored
};

// Opens the dialog for one programme (the EPG list's and the EPG search's "add to timer list").
void AddToTimerlist(QWidget *owner, const QString &description, const QString &channelName,
                    const QString &reference, const QString &start, const QString &duration);

} // namespace qhs::tv
