#pragma once
// What the three timer dialogs share: texts, message boxes, the hourglass, one receiver request,
// the timer fields (type, pickers, weekday boxes, action, after-event action, description) and the
// save of a new timer through /addTimerEvent.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimeEdit;
class QWidget;

namespace qhs::tv {

QString Text(int id);
// A message box with the program's title; returns the button pressed.
QMessageBox::StandardButton MsgBox(QWidget *parent, const QString &text, QMessageBox::Icon icon,
                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// The active profile's HTTP port as the requests use it; throws RunTimeError when it is no
// port number.
qint16 ProfileHttpPort();

// One GET of `pathAndQuery` at `address` with a new HTTP client: the body as byte text, empty when
// nothing came back.
// `cancelled`, asked while the request waits, ends it with the empty answer.
QString ReceiverRequest(const QString &address, const QString &pathAndQuery, const QString &user,
                        const QString &password, qint16 port, const std::function<bool()> &cancelled = {});

// The timer fields of a dialog, created as children of `parent` with their control names.
struct TimerFields
{
    QComboBox *cboType = nullptr; // null in the dialog without a timer type
    QDateEdit *startDTPicker = nullptr;
    QTimeEdit *startTimeDTPicker = nullptr;
    QDateEdit *endDTPicker = nullptr;
    QTimeEdit *endTimeDTPicker = nullptr;
    std::array<QCheckBox *, 7> chkDays{};
    std::array<QLabel *, 7> lblDays{};
    QComboBox *cboAction = nullptr;
    QComboBox *cboAfterEventAction = nullptr;
    QLineEdit *txtDescription = nullptr;
    // How far Place moved the fields right of where the dialog has them, for a caption's text.
    int fieldShift = 0;

    void Create(QWidget *parent, bool withType);
    // Both pickers of a pair show `value`.
    void SetStart(const QDateTime &value);
    void SetStop(const QDateTime &value);
    QDateTime Start() const;
    QDateTime Stop() const;
    bool Recurring() const;
    std::array<bool, 7> Days() const;
    // The one-time or the recurring layout; time pickers go to `timeLeft` (pixels, moved as Place moved
    // the fields) when one-time.
    void ShowLayout(bool recurring, int timeLeft);
    // Places the fields in rows from `top` with their captions at `labelLeft`: start, stop, weekdays
    // (when the dialog has a type), action, after-event action, description. The fields start at
    // `fieldLeft`, or as far right as the longest caption's text needs. Returns the bottom.
    int Place(int top, int labelLeft, int fieldLeft, int timeLeft, const std::array<QLabel *, 5> &captions);
    // The five captions Place lays out, with the dialog's object names in that order; the start and
    // stop captions carry their texts.
    static std::array<QLabel *, 5> CreateCaptions(QWidget *parent, const QStringList &names);
};

// Checks the fields and sends /addTimerEvent for the channel; answers as the add dialogs report
// them. Returns true when the receiver answered exactly the success text.
bool SaveNewTimer(QWidget *dialog, const TimerFields &fields, const QString &channelRef,
                  const QString &channelName, const QString &address, const QString &user,
                  const QString &password);

} // namespace qhs::tv
