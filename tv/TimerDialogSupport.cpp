/*
 * Helpers for the timer dialogs: language texts, modal message boxes, a single GET to the
 * receiver, and TimerFields, which creates, lays out and reads the date, time, day and action
 * fields. Create must run before any other TimerFields call; Place computes fieldShift, which
 * ShowLayout uses to put the time pickers back. SaveNewTimer reads the fields, checks them, turns
 * local start and stop into a start and duration and sends the add-timer request, reporting the
 * answer in a message box.
 */
#include "tv/TimerDialogSupport.h"

#include "core/errors/RunTimeError.h"
#include "core/helpers/PortNumber.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "platform/ui/TextRoom.h"
#include "servers/http/clsPlumweb.h"
#include "tv/TimerRequests.h"
#include "tv/TimerTimes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>

namespace qhs::tv {

QString Text(int id)
{
    // The id is narrowed to qint16 for the language table.
    return mdLanguage::LoadLanguageString(qint16(id));
}

QMessageBox::StandardButton MsgBox(QWidget *parent, const QString &text, QMessageBox::Icon icon,
                                   QMessageBox::StandardButtons buttons)
{
    // exec blocks in its own event loop until the user answers; the pressed button comes back as
    // the result.
    QMessageBox box(icon, QStringLiteral("QuillhavenSuite"), text, buttons, parent);
    return QMessageBox::StandardButton(box.exec());
}

qint16 ProfileHttpPort()
{
    // Needs an active profile, as CurrentProfile is dereferenced as it is.
    return HttpPortValue(CurrentProfile->HTTPPort);
}

QString ReceiverRequest(const QString &address, const QString &pathAndQuery, const QString &user,
                        const QString &password, qint16 port, const std::function<bool()> &cancelled)
{
    // A new client per call; the path and query are appended to the address and given as one
    // string, and the cancel check is set only when one is passed.
    clsPlumweb web;
    web.setIP(address + pathAndQuery);
    web.setPort(port);
    web.setUsername(user);
    web.setPassword(password);
    if (cancelled)
        web.setCancelCheck(cancelled);
    return web.GetUrlText();
}

void TimerFields::Create(QWidget *parent, bool withType)
{
    // Names a widget and returns it as QWidget*, hence the casts back to each concrete type.
    auto named = [](QWidget *widget, const QString &name) {
        widget->setObjectName(name);
        return widget;
    };
    // Without the type box the fields describe a single timer: Recurring and Place both test
    // cboType for null.
    if (withType) {
        cboType = static_cast<QComboBox *>(named(new QComboBox(parent), QStringLiteral("cboType")));
        cboType->addItems({Text(4543), Text(4544)});
    }
    startDTPicker = static_cast<QDateEdit *>(named(new QDateEdit(parent), QStringLiteral("startDTPicker")));
    endDTPicker = static_cast<QDateEdit *>(named(new QDateEdit(parent), QStringLiteral("endDTPicker")));
    startTimeDTPicker =
        static_cast<QTimeEdit *>(named(new QTimeEdit(parent), QStringLiteral("startTimeDTPicker")));
    endTimeDTPicker =
        static_cast<QTimeEdit *>(named(new QTimeEdit(parent), QStringLiteral("endTimeDTPicker")));
    for (QDateEdit *picker : {startDTPicker, endDTPicker}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    for (QTimeEdit *picker : {startTimeDTPicker, endTimeDTPicker})
        picker->setDisplayFormat(QStringLiteral("HH:mm"));
    // Seven day boxes, each tagged with its entry of TimerRequests::DayTags(); their labels take
    // texts 701 to 707 in order.
    for (int i = 0; i < 7; ++i) {
        chkDays[i] =
            static_cast<QCheckBox *>(named(new QCheckBox(parent), QStringLiteral("chkDays_%1").arg(i)));
        chkDays[i]->setProperty("Tag", TimerRequests::DayTags()[std::size_t(i)]);
        lblDays[i] = static_cast<QLabel *>(named(new QLabel(parent), QStringLiteral("lblDays_%1").arg(i)));
        lblDays[i]->setText(Text(701 + i));
    }
    cboAction = static_cast<QComboBox *>(named(new QComboBox(parent), QStringLiteral("cboAction")));
    // SaveNewTimer sends currentText, so these spellings are what the receiver gets; the
    // after-event box is sent by index.
    cboAction->addItems({QStringLiteral("DVR"), QStringLiteral("NGRAB"), QStringLiteral("ZAP")});
    cboAfterEventAction =
        static_cast<QComboBox *>(named(new QComboBox(parent), QStringLiteral("cboAfterEventAction")));
    cboAfterEventAction->addItems({Text(4540), Text(4541), Text(4542)});
    txtDescription = static_cast<QLineEdit *>(named(new QLineEdit(parent), QStringLiteral("txtDescription")));
}

void TimerFields::SetStart(const QDateTime &value)
{
    startDTPicker->setDate(value.date());
    startTimeDTPicker->setTime(value.time());
}

void TimerFields::SetStop(const QDateTime &value)
{
    endDTPicker->setDate(value.date());
    endTimeDTPicker->setTime(value.time());
}

QDateTime TimerFields::Start() const
{
    return TimerTimes::PickerDateTime(startDTPicker->date(), startTimeDTPicker->time());
}

QDateTime TimerFields::Stop() const
{
    return TimerTimes::PickerDateTime(endDTPicker->date(), endTimeDTPicker->time());
}

bool TimerFields::Recurring() const
{
    // Index 1 of the type box means recurring; with no type box the timer is never recurring.
    return cboType && cboType->currentIndex() == 1;
}

std::array<bool, 7> TimerFields::Days() const
{
    std::array<bool, 7> days{};
    for (std::size_t i = 0; i < days.size(); ++i)
        days[i] = chkDays[i]->isChecked();
    return days;
}

void TimerFields::ShowLayout(bool recurring, int timeLeft)
{
    // A recurring timer hides the dates and moves the time pickers into the date column; otherwise
    // they go back to timeLeft plus the fieldShift that Place computed.
    if (recurring) {
        startDTPicker->hide();
        endDTPicker->hide();
        startTimeDTPicker->move(startDTPicker->x(), startTimeDTPicker->y());
        endTimeDTPicker->move(endDTPicker->x(), endTimeDTPicker->y());
    } else {
        startDTPicker->show();
        endDTPicker->show();
        startTimeDTPicker->move(timeLeft + fieldShift, startTimeDTPicker->y());
        endTimeDTPicker->move(timeLeft + fieldShift, endTimeDTPicker->y());
    }
    for (std::size_t i = 0; i < chkDays.size(); ++i) {
        chkDays[i]->setVisible(recurring);
        lblDays[i]->setVisible(recurring);
    }
}

std::array<QLabel *, 5> TimerFields::CreateCaptions(QWidget *parent, const QStringList &names)
{
    // Five captions, named from names (an empty name where the list is shorter); only the first
    // two get text here.
    std::array<QLabel *, 5> captions{};
    for (std::size_t i = 0; i < captions.size(); ++i) {
        captions[i] = new QLabel(parent);
        captions[i]->setObjectName(names.value(int(i)));
    }
    captions[0]->setText(Text(4545));
    captions[1]->setText(Text(4546));
    return captions;
}

int TimerFields::Place(int top, int labelLeft, int fieldLeft, int timeLeft,
                       const std::array<QLabel *, 5> &captions)
{
    constexpr int RowHeight = 30;
    constexpr int CaptionGap = 6;
    QList<QLabel *> shown;
    for (QLabel *caption : captions)
        if (caption)
            shown << caption;
    // The field column's offset from ui::FieldColumnLeft for the shown captions; the time column
    // moves by the same amount so both keep their distance.
    fieldShift = ui::FieldColumnLeft(shown, labelLeft, fieldLeft, CaptionGap) - fieldLeft;
    fieldLeft += fieldShift;
    timeLeft += fieldShift;
    // Rows lie 30 px apart: with top 10 the start row is at 10, stop 40, days 70 (only with a type
    // box), action 100, after-event 130, description 160, and 190 is returned.
    int y = top;
    auto caption = [&](std::size_t index) {
        if (captions[index])
            captions[index]->setGeometry(labelLeft, y + 3, fieldLeft - labelLeft - CaptionGap, 20);
    };
    caption(0);
    startDTPicker->setGeometry(fieldLeft, y, 110, 24);
    startTimeDTPicker->setGeometry(timeLeft, y, 70, 24);
    y += RowHeight;
    caption(1);
    endDTPicker->setGeometry(fieldLeft, y, 110, 24);
    endTimeDTPicker->setGeometry(timeLeft, y, 70, 24);
    y += RowHeight;
    if (cboType) {
        for (std::size_t i = 0; i < chkDays.size(); ++i) {
            // Each day takes 56 px: a 20 px box and a 34 px label right of it.
            chkDays[i]->setGeometry(fieldLeft + int(i) * 56, y, 20, 24);
            lblDays[i]->setGeometry(fieldLeft + int(i) * 56 + 20, y + 3, 34, 20);
        }
        y += RowHeight;
    }
    caption(2);
    cboAction->setGeometry(fieldLeft, y, 150, 24);
    y += RowHeight;
    caption(3);
    cboAfterEventAction->setGeometry(fieldLeft, y, 150, 24);
    y += RowHeight;
    caption(4);
    // The description spans from the field column to the right edge of the time pickers (timeLeft
    // + 70).
    txtDescription->setGeometry(fieldLeft, y, timeLeft + 70 - fieldLeft, 24);
    return y + RowHeight;
}

bool SaveNewTimer(QWidget *dialog, const TimerFields &fields, const QString &channelRef,
                  const QString &channelName, const QString &address, const QString &user,
                  const QString &password)
{
    // A timer without a channel reference is refused before anything is read or sent.
    if (channelRef.isEmpty()) {
        MsgBox(dialog, Text(309), QMessageBox::Critical);
        return false;
    }
    const QDateTime localStart = fields.Start();
    const QDateTime localStop = fields.Stop();
    const bool recurring = fields.Recurring();
    // A single timer needs its start before its stop; recurring timers skip this check.
    if (!recurring && localStart >= localStop) {
        MsgBox(dialog, Text(307) + QChar(13) + Text(308), QMessageBox::Critical);
        return false;
    }
    // Local picker times become start and duration in the system time zone.
    const TimerTimes::StartAndDuration span =
        TimerTimes::TimerSpan(localStart, localStop, recurring, QTimeZone::systemTimeZone());
    TimerRequests::AddTimer timer;
    timer.channelRef = channelRef;
    timer.channelName = channelName;
    timer.start = span.start;
    timer.duration = span.duration;
    timer.description = fields.txtDescription->text();
    timer.action = fields.cboAction->currentText();
    timer.afterEventIndex = fields.cboAfterEventAction->currentIndex();
    timer.recurring = recurring;
    timer.days = fields.Days();
    // A recurring timer needs at least one day; with none checked nothing is sent.
    if (recurring && timer.days == std::array<bool, 7>{}) {
        MsgBox(dialog, Text(708) + QChar(13) + Text(709), QMessageBox::Critical);
        return false;
    }
    QString answer;
    {
        // The hourglass shows only while the request runs, not while the message boxes wait.
        ScreenPointerScope wait(ScreenPointer::Hourglass);
        answer =
            ReceiverRequest(address, TimerRequests::AddTimerEvent(timer), user, password, ProfileHttpPort());
    }
    // An empty answer names the address, an answer containing "Error 401" gets its own text, any
    // other answer is shown as it came.
    if (answer.isEmpty())
        MsgBox(dialog, Text(2005) + address, QMessageBox::Critical);
    else if (answer.contains(QLatin1String("Error 401")))
        MsgBox(dialog, Text(2004), QMessageBox::NoIcon);
    else
        MsgBox(dialog, answer, QMessageBox::NoIcon);
    // Only this exact sentence counts as saved; any other answer returns false even though it was
    // shown.
    return answer == QLatin1String("Timer event was created successfully.");
}

} // namespace qhs::tv
