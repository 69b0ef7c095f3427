/*
 * Builds an edit dialog for an existing timer and sends the change to the receiver. Intitialize
 * must run before the dialog is shown. It sets the combos and times from the timer list's text
 * values and picks the timer type and weekdays. It also keeps the receiver's address and
 * credentials, and the timer's old type and start, which later identify the timer on the receiver.
 * Changing cboType only re-lays the fields. Command1 checks the entries, packs them into a
 * ChangeTimer, sends it once, and reads the answer text to decide whether to close.
 */
#include "tv/frmEditTimerEvent.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/ScreenPointer.h"
#include "platform/ui/TabStripBackGroundMain.h"
#include "tv/TimerRequests.h"
#include "tv/TimerTimes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace qhs::tv {

namespace {
constexpr int FieldLeft = 120;
// Right edge the description field keeps after its left edge moves with fieldShift.
constexpr int DescriptionRight = 570;
// The time pickers stand right beside their dates (110 wide).
constexpr int TimeLeftOneTime = FieldLeft + 110 + 8;
// Each word's position is the index of its box in chkDays. Only exact matches count, so "Tue"
// checks box 1 but "Tu" checks nothing.
const QStringList DayWords{QStringLiteral("Mo"),  QStringLiteral("Tue"), QStringLiteral("Wed"),
                           QStringLiteral("Thu"), QStringLiteral("Fr"),  QStringLiteral("Sa"),
                           QStringLiteral("Su")};

// The name in `what` appears in the error text, so the caller's message says which value failed.
qint64 seconds(const QString &text, const char *what)
{
    const std::optional<qint64> value = TimerTimes::ParseSeconds(text);
    if (!value)
        throw RunTimeError(ErrTypeMismatch,
                           QStringLiteral("The timer's %1 is no number: ").arg(QLatin1String(what)) + text);
    return *value;
}
} // namespace

frmEditTimerEvent::frmEditTimerEvent(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditTimerEvent"));
    setFixedSize(600, 330);
    auto *background = new ui::TabStripBackGroundMain(this);
    background->setObjectName(QStringLiteral("TabStripBackGroundMain1"));
    background->setGeometry(6, 6, 588, 270);
    lblChannel = new QLabel(background);
    lblChannel->setObjectName(QStringLiteral("lblChannel"));
    lblChannel->setGeometry(10, 10, 560, 20);
    // Label1 gets its text here, not in Form_Load.
    auto *Label1 = new QLabel(Text(3400), background);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(10, 43, 100, 20);
    m_fields.Create(background, true);
    m_fields.cboType->setGeometry(FieldLeft, 40, 200, 24);
    const std::array<QLabel *, 5> captions = TimerFields::CreateCaptions(
        background, {QStringLiteral("Label4"), QStringLiteral("Label5"), QStringLiteral("Label2"),
                     QStringLiteral("Label7"), QStringLiteral("Label10")});
    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(380, 290, 100, 28);
    Command2 = new QPushButton(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(490, 290, 100, 28);
    // Every change of type re-lays the fields through cboType_Click.
    connect(m_fields.cboType, &QComboBox::currentIndexChanged, this, [this] { cboType_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    // Enter in a field saves.
    Command1->setDefault(true);
    Form_Load();
    // Placed with the captions' texts; the type's box stands in line with the other fields.
    m_fields.Place(70, 10, FieldLeft, TimeLeftOneTime, captions);
    const int fieldLeft = FieldLeft + m_fields.fieldShift;
    m_fields.cboType->move(fieldLeft, m_fields.cboType->y());
    // With a fieldShift of 0 the description is 570 - 120 = 450 wide, so its right edge stays put.
    m_fields.txtDescription->resize(DescriptionRight - fieldLeft, m_fields.txtDescription->height());
    // The dialog starts in the one-time layout; Intitialize switches to the recurring one when
    // needed.
    m_fields.ShowLayout(false, TimeLeftOneTime);
}

void frmEditTimerEvent::Form_Load()
{
    setWindowTitle(Text(700));
    findChild<QLabel *>(QStringLiteral("Label2"))->setText(Text(301));
    findChild<QLabel *>(QStringLiteral("Label7"))->setText(Text(302));
    findChild<QLabel *>(QStringLiteral("Label10"))->setText(Text(304));
    Command1->setText(Text(305));
    Command2->setText(Text(306));
}

void frmEditTimerEvent::Intitialize(const QString &ip, const QString &userName, const QString &passwort,
                                    const QString &start, const QString &typedata, const QString &duration,
                                    const QString &description, const QString &channelName,
                                    const QString &reference, const QString &action,
                                    const QString &afterEventAction, const QString &groupCaption,
                                    const QString &days)
{
    // DVR maps to 0, NGRAB to 1, and anything else to 2; the box's item order must follow this.
    m_fields.cboAction->setCurrentIndex(action == QLatin1String("DVR")     ? 0
                                        : action == QLatin1String("NGRAB") ? 1
                                                                           : 2);
    // Standby maps to 1, Shutdown to 2, and anything else to 0. The index itself is sent back as
    // afterEventIndex, so the items must keep this order.
    m_fields.cboAfterEventAction->setCurrentIndex(afterEventAction == QLatin1String("Standby")    ? 1
                                                  : afterEventAction == QLatin1String("Shutdown") ? 2
                                                                                                  : 0);
    // A throw here leaves the action combos already set but the times and the stored values
    // untouched.
    const qint64 startSeconds = seconds(start, "start");
    const qint64 durationSeconds = seconds(duration, "duration");
    if (!TimerTimes::StopSeconds(startSeconds, durationSeconds))
        throw RunTimeError(ErrTypeMismatch, QStringLiteral("The timer's stop is out of range: ") + start +
                                                QLatin1Char('+') + duration);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    m_fields.SetStart(TimerTimes::LocalFromSeconds(startSeconds, zone));
    m_fields.SetStop(TimerTimes::LocalStop(startSeconds, durationSeconds, zone));
    // NUL characters are removed; the old type and start go back unchanged otherwise, because the
    // receiver names the timer by them.
    m_OldType = QString(typedata).remove(QChar(0));
    m_OldStart = QString(start).remove(QChar(0));
    // A caption equal to text 524 selects index 0. Any other caption selects index 1 and checks
    // the boxes of the listed days; unknown words are skipped.
    if (groupCaption == Text(524)) {
        m_fields.cboType->setCurrentIndex(0);
    } else {
        m_fields.cboType->setCurrentIndex(1);
        for (const QString &word : days.split(QLatin1Char(' '))) {
            const qsizetype box = DayWords.indexOf(word);
            if (box >= 0)
                m_fields.chkDays[std::size_t(box)]->setChecked(true);
        }
    }
    // setCurrentIndex emits nothing when the index is already current, so the layout is updated by
    // an explicit call.
    cboType_Click();
    lblChannel->setText(Text(303) + QLatin1Char(' ') + channelName);
    m_ChannelName = channelName;
    m_ChannelRef = reference;
    m_IP = ip;
    m_UserName = userName;
    m_Passwort = passwort;
    m_fields.txtDescription->setText(description);
}

void frmEditTimerEvent::cboType_Click()
{
    m_fields.ShowLayout(m_fields.Recurring(), TimeLeftOneTime);
}

void frmEditTimerEvent::Command1_Click()
{
    // pass lives until Command1_Click returns, so the request and its answer handling stay inside
    // the gate.
    const auto pass = m_saving.Enter();
    if (!pass)
        return;
    const QDateTime localStart = m_fields.Start();
    const QDateTime localStop = m_fields.Stop();
    const bool recurring = m_fields.Recurring();
    // Only a one-time timer needs its start before its stop. Every early return keeps the dialog
    // open with the user's entries.
    if (!recurring && localStart >= localStop) {
        MsgBox(this, Text(307) + QChar(13) + Text(308), QMessageBox::Critical);
        return;
    }
    TimerRequests::ChangeTimer timer;
    timer.recurring = recurring;
    timer.days = m_fields.Days();
    // A recurring timer with none of the seven boxes checked is refused.
    if (recurring && timer.days == std::array<bool, 7>{}) {
        MsgBox(this, Text(708) + QChar(13) + Text(709), QMessageBox::Critical);
        return;
    }
    timer.channelRef = m_ChannelRef;
    timer.sday = localStart.date().day();
    timer.smonth = localStart.date().month();
    timer.syear = localStart.date().year();
    timer.shour = localStart.time().hour();
    timer.smin = localStart.time().minute();
    timer.eday = localStop.date().day();
    timer.emonth = localStop.date().month();
    timer.eyear = localStop.date().year();
    timer.ehour = localStop.time().hour();
    timer.emin = localStop.time().minute();
    timer.description = m_fields.txtDescription->text();
    // The after-event action is sent as its index, the action as its shown text.
    timer.afterEventIndex = m_fields.cboAfterEventAction->currentIndex();
    timer.action = m_fields.cboAction->currentText();
    timer.oldType = m_OldType;
    timer.oldStart = m_OldStart;
    QString answer;
    {
        // The scope ends before any message box, so the hourglass is gone while the user reads it.
        ScreenPointerScope wait(ScreenPointer::Hourglass);
        // The profile's HTTP port, like every other request of the program.
        answer = ReceiverRequest(m_IP, TimerRequests::ChangeTimerEvent(timer), m_UserName, m_Passwort,
                                 ProfileHttpPort());
    }
    // An empty answer and an "Error 401" answer each get a message, then fall through to close
    // like a plain success.
    if (answer.isEmpty()) {
        MsgBox(this, Text(2005) + m_IP, QMessageBox::Critical);
    } else if (answer.contains(QLatin1String("Error 401"))) {
        MsgBox(this, Text(2004), QMessageBox::NoIcon);
    } else if (answer.contains(QLatin1String("This timer event is currently active")) ||
               answer.contains(QLatin1String("Timer event is already active"))) {
        // A running timer was not changed: say so and keep the user's changes.
        MsgBox(this, Text(2400), QMessageBox::Critical);
        return;
    }
    close();
}

void frmEditTimerEvent::Command2_Click()
{
    close();
}

} // namespace qhs::tv
