// Adding a timer from an EPG entry against the simulated receiver (zone pinned to Berlin).
#include "tests/tv/TimerFixture.h"
#include "tv/frmAddTimerEvent.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

using namespace timertest;

namespace {

const QString DasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";

qint64 berlin(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone("Europe/Berlin")).toSecsSinceEpoch();
}

class AddFromEpgDialog : public TimerTest
{
protected:
    // Answers the dialog: `check` looks at it, then it is saved; a dialog still open afterwards is closed.
    void saveDialog(std::function<void(qhs::tv::frmAddTimerEvent &)> check = {})
    {
        answerer().then([this, check](QWidget *widget) {
            auto *dialog = qobject_cast<qhs::tv::frmAddTimerEvent *>(widget);
            if (!dialog) {
                widget->close();
                return;
            }
            shown = true;
            if (check)
                check(*dialog);
            dialog->findChild<QPushButton *>("Command3")->click();
            stayedOpen = dialog->isVisible();
            if (stayedOpen)
                dialog->close();
        });
    }
    bool shown = false;
    bool stayedOpen = false;
};

} // namespace

TEST_F(AddFromEpgDialog, ProgrammeArrivesWithItsStartAndDuration)
{
    const qint64 start = berlin(2027, 2, 1, 20, 15);
    const QString typed = QString::fromUtf8("Tom's A & B + 100% #1 K\xC3\xA4se");
    saveDialog([](qhs::tv::frmAddTimerEvent &dialog) {
        const qhs::tv::TimerFields &f = dialog.fields();
        EXPECT_EQ(f.startDTPicker->date(), QDate(2027, 2, 1));
        EXPECT_EQ(f.startTimeDTPicker->time(), QTime(20, 15));
        EXPECT_EQ(f.endDTPicker->date(), QDate(2027, 2, 1));
        EXPECT_EQ(f.endTimeDTPicker->time(), QTime(21, 45));
        EXPECT_EQ(dialog.findChild<QLineEdit *>("Text2")->text(), "Das Erste");
    });
    answerMessage();
    qhs::tv::AddToTimerlist(nullptr, typed, "Das Erste", DasErste, QString::number(start), "5400");
    EXPECT_TRUE(shown);
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(messages, QStringList{"Timer event was created successfully."});
    const std::optional<qhs::tv::TimerRecord> added = timer(typed);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->start, QString::number(start));
    EXPECT_EQ(added->duration, "5400");
    EXPECT_EQ(added->type, "SINGLE");
    EXPECT_EQ(added->name, "Das Erste");
    EXPECT_EQ(added->reference, DasErste);
    const QStringList sent = requestsTo("/addTimerEvent");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].endsWith("&action=dvr&after_event=")) << sent[0].toStdString();
    EXPECT_FALSE(sent[0].contains("timer=repeating"));
}

TEST_F(AddFromEpgDialog, ProgrammesAcrossClockChangesKeepTheirLength)
{
    // 02:30 after the clocks went back on 31 October 2027 (the second 02:30 of that night).
    const qint64 secondReading = QDateTime(QDate(2027, 10, 31), QTime(1, 30), Qt::UTC).toSecsSinceEpoch();
    struct Case
    {
        const char *title;
        qint64 start;
        const char *duration;
        QTime shownStop;
        qint64 savedStart;
        const char *savedDuration;
    } cases[] = {
        // 01:30 winter time plus two hours of real time ends at 04:30 summer time.
        {"Fruehling", berlin(2026, 3, 29, 1, 30), "7200", QTime(4, 30), berlin(2026, 3, 29, 1, 30), "7200"},
        // 01:30 summer time plus two hours ends at 02:30 after the clocks went back: the stop is
        // the later 02:30, not the one an hour before.
        {"Herbst", berlin(2026, 10, 25, 1, 30), "7200", QTime(2, 30), berlin(2026, 10, 25, 1, 30), "7200"},
        // A start shown in the repeated hour is read as the earlier 02:30: the timer starts an
        // hour sooner and still covers the programme.
        {"Zweimal", secondReading, "3600", QTime(3, 30), secondReading - 3600, "7200"},
    };
    for (const Case &c : cases) {
        saveDialog([&c](qhs::tv::frmAddTimerEvent &dialog) {
            EXPECT_EQ(dialog.fields().endTimeDTPicker->time(), c.shownStop) << c.title;
        });
        answerMessage();
        qhs::tv::AddToTimerlist(nullptr, c.title, "Das Erste", DasErste, QString::number(c.start),
                                c.duration);
        const std::optional<qhs::tv::TimerRecord> added = timer(c.title);
        ASSERT_TRUE(added.has_value()) << c.title;
        EXPECT_EQ(added->start, QString::number(c.savedStart)) << c.title;
        EXPECT_EQ(added->duration, c.savedDuration) << c.title;
    }
}

TEST_F(AddFromEpgDialog, StartOffTheMinuteIsSentFromTheMinute)
{
    const qint64 start = berlin(2027, 2, 2, 20, 15) + 42;
    saveDialog();
    answerMessage();
    qhs::tv::AddToTimerlist(nullptr, "Krimi", "Das Erste", DasErste, QString::number(start), "3600");
    const std::optional<qhs::tv::TimerRecord> added = timer("Krimi");
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->start, QString::number(start - 42));
    EXPECT_EQ(added->duration, "3600");
}

TEST_F(AddFromEpgDialog, OverlapIsShownAndTheDialogStaysOpen)
{
    // The seeded "Tatort" runs 15 January 2027 20:15 to 21:45.
    saveDialog();
    answerMessage();
    qhs::tv::AddToTimerlist(nullptr, "Doppelt", "ZDF",
                            "1:0:1:6d66:437:1:c00000:0:0:0:", QString::number(berlin(2027, 1, 15, 21, 0)),
                            "3600");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages,
              QStringList{"Timer event could not be added because time of the event overlaps with an "
                          "already existing event."});
    EXPECT_FALSE(timer("Doppelt").has_value());
}

TEST_F(AddFromEpgDialog, StopNotAfterStartIsRefused)
{
    saveDialog();
    answerMessage();
    qhs::tv::AddToTimerlist(nullptr, "Null", "ZDF", DasErste, QString::number(berlin(2027, 2, 3, 20, 0)),
                            "0");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages, QStringList{text(307) + QChar(13) + text(308)});
    EXPECT_TRUE(requestsTo("/addTimerEvent").isEmpty());
}

TEST_F(AddFromEpgDialog, StartThatIsNoNumberShowsNothing)
{
    qhs::tv::AddToTimerlist(nullptr, "x", "ZDF", DasErste, "abc", "60");
    qhs::tv::AddToTimerlist(nullptr, "x", "ZDF", DasErste, "", "60");
    // A start and duration whose sum leaves the readable range are as unreadable.
    qhs::tv::AddToTimerlist(nullptr, "x", "ZDF", DasErste, "9223372036854775807", "60");
    qhs::tv::AddToTimerlist(nullptr, "x", "ZDF", DasErste, "253402300000", "3600");
    testsupport::settle(100);
    EXPECT_TRUE(answerer().seen.isEmpty());
    EXPECT_TRUE(requestsTo("/addTimerEvent").isEmpty());
}

TEST_F(AddFromEpgDialog, RefusedLoginOnSaveKeepsTheDialogOpen)
{
    // The dialog logs in with the profile as it is when saving.
    saveDialog([](qhs::tv::frmAddTimerEvent &) { qhs::CurrentProfile->Passwort = "wrong"; });
    answerMessage();
    qhs::tv::AddToTimerlist(nullptr, "Abgewiesen", "Das Erste", DasErste,
                            QString::number(berlin(2027, 2, 4, 20, 15)), "3600");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages, QStringList{text(2004)});
    qhs::CurrentProfile->Passwort = password();
    EXPECT_FALSE(timer("Abgewiesen").has_value());
}
