// The edit-timer dialog against the simulated receiver's timer store (zone pinned to Berlin).
#include "tests/tv/TimerFixture.h"
#include "tv/frmEditTimerEvent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

using namespace timertest;
using qhs::tv::frmEditTimerEvent;

namespace {

const QString DasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";

qint64 berlin(int y, int mo, int d, int h, int mi)
{
    // Reads the wall-clock time in the Berlin zone, so the expected start is the same epoch second
    // whatever zone the test host runs in; for example, 5 March 2027 07:05 Berlin is 06:05 UTC.
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone("Europe/Berlin")).toSecsSinceEpoch();
}

class EditTimerDialog : public TimerTest
{
protected:
    // The seeded one-time timer "Tatort", 15 January 2027 20:15 to 21:45.
    void openTatort(frmEditTimerEvent &dialog, const QString &password = {})
    {
        // The start is passed as epoch seconds and the duration as "5400" seconds, so the end box
        // shows 20:15 plus 90 minutes, which is 21:45. The password parameter replaces the
        // fixture's password only when it is not empty.
        dialog.Intitialize(host(), user(), password.isEmpty() ? this->password() : password, "1800040500",
                           "44", "5400", "Tatort", "Das Erste", DasErste, "DVR", "Nothing", text(524), "");
        dialog.show();
    }
    void click(frmEditTimerEvent &dialog, const char *button)
    {
        // findChild looks the button up by its object name, so these tests depend on the dialog
        // keeping that name.
        dialog.findChild<QPushButton *>(button)->click();
    }
};

} // namespace

TEST_F(EditTimerDialog, SendsLocalDatePartsInOrderAndChangesTheTimer)
{
    frmEditTimerEvent dialog;
    openTatort(dialog);
    const qhs::tv::TimerFields &f = dialog.fields();
    EXPECT_EQ(f.startDTPicker->date(), QDate(2027, 1, 15));
    EXPECT_EQ(f.startTimeDTPicker->time(), QTime(20, 15));
    EXPECT_EQ(f.endTimeDTPicker->time(), QTime(21, 45));
    EXPECT_EQ(f.startTimeDTPicker->displayFormat(), "HH:mm");
    EXPECT_EQ(f.cboType->currentIndex(), 0);
    // A one-time timer (type index 0) shows its date pickers and hides the seven weekday boxes.
    EXPECT_TRUE(f.startDTPicker->isVisible());
    EXPECT_FALSE(f.chkDays[0]->isVisible());

    f.startDTPicker->setDate(QDate(2027, 3, 5));
    f.startTimeDTPicker->setTime(QTime(7, 5));
    f.endDTPicker->setDate(QDate(2027, 3, 5));
    f.endTimeDTPicker->setTime(QTime(8, 30));
    // An apostrophe, "&", "+", "%", "#" and a non-ASCII letter would each corrupt a query string
    // if sent raw. The store must hand back exactly this text, so the timer can be found by it.
    const QString typed = QString::fromUtf8("Tom's A & B + 100% #1 K\xC3\xA4se");
    f.txtDescription->setText(typed);
    f.cboAfterEventAction->setCurrentIndex(1);
    click(dialog, "Command1");

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Sent to the profile's HTTP port (the receiver listens on no other).
    const QStringList sent = requestsTo("/changeTimerEvent");
    ASSERT_EQ(sent.size(), 1);
    // Day and month are sent with two digits ("05", "03"), while hour and minute are not ("7",
    // "5").
    EXPECT_TRUE(sent[0].startsWith("/changeTimerEvent?type=regular&ref=" + DasErste +
                                   "&sday=05&smonth=03&syear=2027&shour=7&smin=5"
                                   "&eday=05&emonth=03&eyear=2027&ehour=8&emin=30&descr="))
        << sent[0].toStdString();
    // old_type and old_stime repeat the type and start the dialog was opened with, so the request
    // names the timer it replaces.
    EXPECT_TRUE(sent[0].endsWith("&after_event=134217728&action=dvr&old_type=44&old_stime=1800040500"));

    const std::optional<qhs::tv::TimerRecord> changed = timer(typed);
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->start, QString::number(berlin(2027, 3, 5, 7, 5)));
    // 07:05 to 08:30 is 85 minutes, which is 5100 seconds.
    EXPECT_EQ(changed->duration, "5100");
    EXPECT_EQ(changed->postaction, "Standby");
    EXPECT_EQ(changed->name, "Das Erste");
    // The old entry is gone, so the timer was changed rather than a second one added.
    EXPECT_FALSE(timer("Tatort").has_value());
}

// A one-time timer's time boxes stand right beside their dates, on the same rows.
TEST_F(EditTimerDialog, TimeBoxesStandBesideTheirDates)
{
    frmEditTimerEvent dialog;
    openTatort(dialog);
    const qhs::tv::TimerFields &f = dialog.fields();
    const std::pair<QWidget *, QWidget *> rows[] = {{f.startDTPicker, f.startTimeDTPicker},
                                                    {f.endDTPicker, f.endTimeDTPicker}};
    for (const auto &[date, time] : rows) {
        EXPECT_EQ(time->y(), date->y());
        // geometry().right() is the date box's last pixel column, so the gap is the free space
        // between the two boxes, and it must be from 1 to 16 pixels.
        const int gap = time->x() - date->geometry().right();
        EXPECT_GT(gap, 0);
        EXPECT_LE(gap, 16);
    }
    EXPECT_GT(f.txtDescription->width(), 400);
    dialog.close();
}

TEST_F(EditTimerDialog, DayWordsAndUnknownWords)
{
    struct Case
    {
        QString days;
        std::array<bool, 7> checked;
    } cases[] = {
        {"Mo Tue Wed", {true, true, true, false, false, false, false}},
        {"Su Mo Tue Wed Thu Fr Sa", {true, true, true, true, true, true, true}},
        {"Mo  Fr ", {true, false, false, false, true, false, false}},
        {"mo Monday Tu We", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        frmEditTimerEvent dialog;
        dialog.Intitialize(host(), user(), password(), "64800", "32768044", "900", "heute", "ZDF", DasErste,
                           "REC", "Later", text(525), c.days);
        dialog.show();
        const qhs::tv::TimerFields &f = dialog.fields();
        EXPECT_EQ(f.Days(), c.checked) << c.days.toStdString();
        // With these type and start values the dialog opens as recurring (index 1). There the date
        // picker is hidden and the time box takes its x position.
        EXPECT_EQ(f.cboType->currentIndex(), 1);
        EXPECT_FALSE(f.startDTPicker->isVisible());
        EXPECT_TRUE(f.chkDays[6]->isVisible());
        EXPECT_EQ(f.startTimeDTPicker->x(), f.startDTPicker->x());
        // Unknown words select ZAP and Nothing.
        EXPECT_EQ(f.cboAction->currentText(), "ZAP");
        EXPECT_EQ(f.cboAfterEventAction->currentText(), text(4540));
        dialog.close();
    }
}

TEST_F(EditTimerDialog, RecurringWithoutDaysIsRefused)
{
    frmEditTimerEvent dialog;
    dialog.Intitialize(host(), user(), password(), "64800", "32768044", "900", "heute", "ZDF",
                       "1:0:1:6d66:437:1:c00000:0:0:0:", "DVR", "Nothing", text(525), "");
    dialog.show();
    answerMessage();
    click(dialog, "Command1");
    // Both texts are joined by a carriage return into one message.
    EXPECT_EQ(messages, QStringList{text(708) + QChar(13) + text(709)});
    // Refused input leaves the dialog open and sends nothing, so the user can correct it.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(requestsTo("/changeTimerEvent").isEmpty());

    // With Monday and Wednesday the days come before the reference.
    dialog.fields().chkDays[0]->setChecked(true);
    dialog.fields().chkDays[2]->setChecked(true);
    click(dialog, "Command1");
    const QStringList sent = requestsTo("/changeTimerEvent");
    ASSERT_EQ(sent.size(), 1);
    // Only the checked days are sent, each as "xx=on".
    EXPECT_TRUE(sent[0].startsWith("/changeTimerEvent?type=repeating&mo=on&we=on&ref="))
        << sent[0].toStdString();
    const std::optional<qhs::tv::TimerRecord> changed = timer("heute");
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->type, "REPEATING");
    // The store keeps the days with a trailing space.
    EXPECT_EQ(changed->days, "Mo Wed ");
}

TEST_F(EditTimerDialog, StartNotBeforeStopIsRefused)
{
    frmEditTimerEvent dialog;
    openTatort(dialog);
    dialog.fields().endTimeDTPicker->setTime(QTime(20, 15));
    answerMessage();
    click(dialog, "Command1");
    // An end equal to the start (20:15 to 20:15) is refused as well.
    EXPECT_EQ(messages, QStringList{text(307) + QChar(13) + text(308)});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(requestsTo("/changeTimerEvent").isEmpty());
}

TEST_F(EditTimerDialog, RunningTimerIsReportedAndTheDialogStaysOpen)
{
    frmEditTimerEvent dialog;
    dialog.Intitialize(host(), user(), password(), "1797141600", "134217804", "10800", "Sportschau",
                       "Das Erste", DasErste, "DVR", "Standby", text(524), "");
    dialog.show();
    dialog.fields().txtDescription->setText("Sportschau extra");
    answerMessage();
    click(dialog, "Command1");
    // The store refuses to change this timer. The dialog reports text(2400) and keeps the typed
    // description, and the stored timer keeps its old name.
    EXPECT_EQ(messages, QStringList{text(2400)});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.fields().txtDescription->text(), "Sportschau extra");
    EXPECT_TRUE(timer("Sportschau").has_value());
}

TEST_F(EditTimerDialog, RefusedLoginAndNoAnswer)
{
    {
        frmEditTimerEvent dialog;
        openTatort(dialog, "wrong");
        answerMessage();
        click(dialog, "Command1");
        // A refused login closes the dialog and leaves the stored timer untouched.
        EXPECT_EQ(messages, QStringList{text(2004)});
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(timer("Tatort").has_value());
    }
    messages.clear();
    frmEditTimerEvent dialog;
    openTatort(dialog);
    receiver().stop();
    answerMessage();
    click(dialog, "Command1");
    // With no answer from the receiver, the message ends with the host that was asked.
    EXPECT_EQ(messages, QStringList{text(2005) + host()});
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(EditTimerDialog, StartThatIsNoNumberRaises)
{
    frmEditTimerEvent dialog;
    // A start that is not a number makes Intitialize throw rather than open with a guessed time.
    EXPECT_THROW(dialog.Intitialize(host(), user(), password(), "x", "44", "60", "d", "c", DasErste, "DVR",
                                    "Nothing", text(524), ""),
                 qhs::RunTimeError);
}
