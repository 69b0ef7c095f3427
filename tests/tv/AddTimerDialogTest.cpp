// The add-timer dialog against the simulated receiver (zone pinned to Berlin): bouquets, channels,
// EPG, search with the plugin road, zap, and the timer it creates.
#include "platform/ui/Grid.h"
#include "platform/ui/TabStrip.h"
#include "tests/tv/TimerFixture.h"
#include "tv/frmEditTimerEvent.h"
#include "tv/frmTimerEvent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

using namespace timertest;
using qhs::tv::frmTimerEvent;
using qhs::ui::Grid;

namespace {

const QString DasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";

// Builds on TimerTest, which supplies the simulated receiver, the message answerer, the collected
// `messages` and the lookups of saved timers that these tests check against.
class AddTimerDialog : public TimerTest
{
protected:
    // An empty `password` means the fixture's own password, so a test cannot log in with an empty
    // one. The dialog is shown before Intitialize runs, so the visibility and position checks in
    // the tests see a dialog already on screen.
    std::unique_ptr<frmTimerEvent> open(const QString &password = {}, qint16 bouquet = 1)
    {
        auto dialog = std::make_unique<frmTimerEvent>();
        dialog->show();
        dialog->Intitialize(host(), user(), password.isEmpty() ? this->password() : password, true, bouquet);
        return dialog;
    }
    // Looks a child up by object name. A missing child records a non-fatal failure naming it but
    // still returns null, so a caller that dereferences it crashes the test right after that
    // failure.
    template <class W>
    static W *child(frmTimerEvent &dialog, const char *name)
    {
        W *widget = dialog.findChild<W *>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static void click(frmTimerEvent &dialog, const char *name) { child<QPushButton>(dialog, name)->click(); }
    // Keeps only the file transfers (STOR, RETR, DELE) among the FTP commands, so the plugin road
    // can be compared as an exact sequence without the login and directory commands around it.
    QStringList pluginFiles()
    {
        return receiver().ftpCommands().filter(QRegularExpression("^(STOR|RETR|DELE) "));
    }
};

} // namespace

// Grid rows and columns count from 1: row 1 is the first channel, column 1 its name and column 2
// its reference. The saved start 1765737900 is 14 December 2025 18:45 UTC, which is 19:45 in
// Berlin. The duration 5400 is the 90 minutes from 19:45 to 21:15.
TEST_F(AddTimerDialog, OpensOnTheFirstBouquetAndSavesItsFirstEvent)
{
    auto dialog = open();
    auto *bouquets = child<QComboBox>(*dialog, "cboBouquet");
    ASSERT_GE(bouquets->count(), 2);
    EXPECT_EQ(bouquets->itemText(0), "Favourites (TV)");
    EXPECT_EQ(child<QComboBox>(*dialog, "cboBouquetRef")->itemText(0),
              "4097:7:0:6:0:0:0:0:0:0:/var/tuxbox/config/enigma/userbouquet.6.tv");
    auto *channels = child<Grid>(*dialog, "grdThis");
    ASSERT_EQ(channels->Rows(), 3);
    EXPECT_EQ(channels->SelectedRow(), 1);
    EXPECT_EQ(channels->CellValue(1, 1).toString(), "Das Erste");
    EXPECT_EQ(channels->CellValue(1, 2).toString(), DasErste);
    // The channel's EPG without a count of entries; its first event is taken over.
    const QStringList epg = requestsTo("/xml/serviceepg");
    ASSERT_FALSE(epg.isEmpty());
    EXPECT_EQ(epg.first(), "/xml/serviceepg?ref=" + DasErste);
    const qhs::tv::TimerFields &f = dialog->fields();
    EXPECT_EQ(f.txtDescription->text(), "Tatort");
    EXPECT_EQ(f.startDTPicker->date(), QDate(2025, 12, 14));
    EXPECT_EQ(f.startTimeDTPicker->time().toString("HH:mm"), "19:45");
    EXPECT_EQ(f.endTimeDTPicker->time().toString("HH:mm"), "21:15");
    EXPECT_EQ(child<QLineEdit>(*dialog, "Text2")->text(), "Das Erste");
    EXPECT_EQ(dialog->channelRef(), DasErste);

    // The answer is queued before the click because the message box is modal and would otherwise
    // block the click.
    answerMessage();
    // Command1 saves and closes, so the dialog is expected to be hidden after a successful save.
    click(*dialog, "Command1");
    EXPECT_EQ(messages, QStringList{"Timer event was created successfully."});
    EXPECT_FALSE(dialog->isVisible());
    const std::optional<qhs::tv::TimerRecord> added = timer("Tatort");
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->start, "1765737900");
    EXPECT_EQ(added->duration, "5400");
    EXPECT_EQ(added->name, "Das Erste");
    EXPECT_EQ(added->reference, DasErste);
}

// The program ends while the dialog fills its channels (the quit is asked with the first row and
// taken at the next yield): the fill stops instead of running on through the list.
TEST_F(AddTimerDialog, TheProgramsEndStopsTheChannelFill)
{
    std::unique_ptr<frmTimerEvent> dialog;
    int rows = -1;
    // Run from the event loop, so that the queued quit can be taken at a yield inside
    // Intitialize's channel fill rather than after it.
    QTimer::singleShot(0, [&] {
        dialog = std::make_unique<frmTimerEvent>();
        dialog->show();
        auto *channels = child<Grid>(*dialog, "grdThis");
        // Connected before Intitialize, so the first inserted row already asks for the quit.
        QObject::connect(channels->model(), &QAbstractItemModel::rowsInserted, [] {
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        dialog->Intitialize(host(), user(), password(), true, 1);
        rows = channels->Rows();
    });
    QCoreApplication::exec();
    // If the fill had ignored the quit, all 3 rows of the bouquet would be in the grid by the time
    // Intitialize returns.
    EXPECT_LE(rows, 2) << "the whole bouquet has 3";
    EXPECT_EQ(answerer().unexpected, 0) << "no message at the end";
}

TEST_F(AddTimerDialog, OnlyTheExactSuccessTextCloses)
{
    // The receiver answers with the success text plus a trailing newline. The message is shown as
    // it came, but because it differs from the exact text the dialog stays open.
    setData(R"({"timers_raw": {"/addTimerEvent": "Timer event was created successfully.\n"}})");
    auto dialog = open();
    answerMessage();
    click(*dialog, "Command1");
    EXPECT_EQ(messages, QStringList{"Timer event was created successfully.\n"});
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(AddTimerDialog, RecurringTimerWithDaysAndAStopOnTheNextDay)
{
    auto dialog = open();
    const qhs::tv::TimerFields &f = dialog->fields();
    // Index 1 of the type combo is the repeating type: the start date hides, the day boxes appear
    // and the start time moves over to where the date picker stood.
    f.cboType->setCurrentIndex(1);
    EXPECT_FALSE(f.startDTPicker->isVisible());
    EXPECT_TRUE(f.chkDays[0]->isVisible());
    EXPECT_EQ(f.startTimeDTPicker->x(), f.startDTPicker->x());
    f.startTimeDTPicker->setTime(QTime(23, 0));
    f.endDTPicker->setDate(f.startDTPicker->date());
    // A stop at 01:00 on the start's own date, with a start at 23:00, is read as the next day,
    // which gives the duration 7200 checked below.
    f.endTimeDTPicker->setTime(QTime(1, 0));
    f.txtDescription->setText("Spätfilm");

    answerMessage();
    // Command3 saves without closing. With no day ticked, the dialog refuses with texts 708 and
    // 709 and sends nothing.
    click(*dialog, "Command3");
    EXPECT_EQ(messages, QStringList{text(708) + QChar(13) + text(709)});
    EXPECT_TRUE(requestsTo("/addTimerEvent").isEmpty());

    // Day box 0 is sent as `mo` and box 4 as `fr`, and the record lists them as "Mo Fr " with a
    // trailing space.
    f.chkDays[0]->setChecked(true);
    f.chkDays[4]->setChecked(true);
    messages.clear();
    answerMessage();
    click(*dialog, "Command3");
    EXPECT_EQ(messages, QStringList{"Timer event was created successfully."});
    EXPECT_TRUE(dialog->isVisible()); // saved without closing
    const QStringList sent = requestsTo("/addTimerEvent");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(
        sent[0].startsWith("/addTimerEvent?type=regular&ref=" + DasErste + "&channel=Das Erste&start="));
    EXPECT_TRUE(sent[0].endsWith("&after_event=&timer=repeating&mo=on&fr=on")) << sent[0].toStdString();
    EXPECT_TRUE(sent[0].contains("&duration=7200&"));
    const std::optional<qhs::tv::TimerRecord> added = timer(QString::fromUtf8("Spätfilm"));
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->type, "REPEATING");
    EXPECT_EQ(added->days, "Mo Fr ");
    EXPECT_EQ(added->duration, "7200");
}

TEST_F(AddTimerDialog, ChecksBeforeSending)
{
    auto dialog = open();
    const qhs::tv::TimerFields &f = dialog->fields();
    // Setting the stop equal to the start makes a zero length, which is refused with texts 307 and
    // 308 before anything is sent.
    f.endDTPicker->setDate(f.startDTPicker->date());
    f.endTimeDTPicker->setTime(f.startTimeDTPicker->time());
    answerMessage();
    click(*dialog, "Command1");
    EXPECT_EQ(messages, QStringList{text(307) + QChar(13) + text(308)});

    // A bouquet number beyond the last gives no channel, and no channel gives no timer.
    auto empty = open({}, 5);
    EXPECT_EQ(child<Grid>(*empty, "grdThis")->Rows(), 0);
    EXPECT_TRUE(empty->channelRef().isEmpty());
    messages.clear();
    answerMessage();
    click(*empty, "Command1");
    EXPECT_EQ(messages, QStringList{text(309)});
    EXPECT_TRUE(requestsTo("/addTimerEvent").isEmpty());
}

TEST_F(AddTimerDialog, AnotherBouquetResetsTheFields)
{
    auto dialog = open();
    const qhs::tv::TimerFields &f = dialog->fields();
    f.cboType->setCurrentIndex(1);
    f.cboAction->setCurrentIndex(2);
    auto *bouquets = child<QComboBox>(*dialog, "cboBouquet");
    const int count = bouquets->count();
    // Choosing another bouquet refills the channel grid and resets the type and the action to
    // their first entries. The bouquet list itself keeps its count, and the hidden reference combo
    // follows the same index.
    bouquets->setCurrentIndex(1);
    auto *channels = child<Grid>(*dialog, "grdThis");
    ASSERT_GE(channels->Rows(), 1);
    const QString name = channels->CellValue(1, 1).toString();
    const QString reference = channels->CellValue(1, 2).toString();
    EXPECT_NE(reference, DasErste);
    EXPECT_EQ(bouquets->count(), count);
    EXPECT_EQ(child<QComboBox>(*dialog, "cboBouquetRef")->currentIndex(), 1);
    EXPECT_EQ(f.cboType->currentIndex(), 0);
    EXPECT_EQ(f.cboAction->currentIndex(), 0);
    EXPECT_TRUE(f.startDTPicker->isVisible());
    // A channel without EPG: no description, but its channel.
    EXPECT_EQ(f.txtDescription->text(), "");
    EXPECT_EQ(child<QLineEdit>(*dialog, "Text2")->text(), name);
    EXPECT_EQ(dialog->channelRef(), reference);
}

TEST_F(AddTimerDialog, ZapWaitsThenReloadsTheEpg)
{
    auto dialog = open();
    // Shortens the wait after zapping so the test stays quick. The dialog is enabled again once
    // the wait is over.
    dialog->setZapWaitMs(300);
    // Cleared so that `httpPaths` shows only what the zap caused: the zap request first, then the
    // reload of the channel's EPG.
    receiver().clearRequests();
    click(*dialog, "Command5");
    EXPECT_EQ(requestsTo("/cgi-bin/zapTo"), QStringList{"/cgi-bin/zapTo?path=" + DasErste});
    EXPECT_EQ(receiver().httpPaths(), (QStringList{"/cgi-bin/zapTo", "/xml/serviceepg"}));
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_EQ(dialog->fields().txtDescription->text(), "Tatort");
}

TEST_F(AddTimerDialog, SearchTakesThePluginRoadAndAHitIsTakenOver)
{
    // The direct search answers 404, which sends the dialog down the plugin road. That road
    // deletes any old result file, stores the config, fetches the result and deletes the file
    // again.
    setData(R"({"tvlist": {"modes": {"epgsearch": "404"}}})");
    auto dialog = open();
    child<QComboBox>(*dialog, "cboBouquet")->setCurrentIndex(1); // the channel grid shows another bouquet
    receiver().clearRequests();
    child<QLineEdit>(*dialog, "Text1")->setText("Tagesschau");
    answerMessage();
    click(*dialog, "Command7");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    auto *hits = child<Grid>(*dialog, "grdThisEPGSearch");
    ASSERT_GE(hits->Rows(), 1) << receiver().ftpCommands().join('|').toStdString();
    EXPECT_EQ(child<qhs::ui::TabStrip>(*dialog, "TabStrip1")->SelectedIndex(), 1);
    EXPECT_EQ(requestsTo("/getEPGSearch"), QStringList{"/getEPGSearch?text=Tagesschau"});
    EXPECT_EQ(pluginFiles(), (QStringList{"DELE /tmp/quillhaven", "STOR quillhavenConfig", "RETR quillhaven",
                                          "DELE /tmp/quillhaven"}));
    const int row = hits->SelectedRow() > 0 ? hits->SelectedRow() : 1;
    // Going through row 0 makes the selection change even if `row` was already selected, so the
    // hit is taken over. The channel is then the one from the hit, not from the bouquet the grid
    // shows.
    hits->SetSelectedRow(0);
    hits->SetSelectedRow(row);
    EXPECT_EQ(dialog->fields().txtDescription->text(), "Tagesschau");
    EXPECT_EQ(dialog->channelRef(), DasErste);
    EXPECT_EQ(child<QLineEdit>(*dialog, "Text2")->text(), "Das Erste");
}

TEST_F(AddTimerDialog, PluginRoadFailuresAreClearMessages)
{
    // With `startplugin` failing, the single message is the start page's refusal, shown as it
    // stands.
    setData(R"({"tvlist": {"modes": {"epgsearch": "404", "startplugin": "fail"}}})");
    auto dialog = open();
    child<QLineEdit>(*dialog, "Text1")->setText("A & B");
    answerMessage();
    click(*dialog, "Command7");
    EXPECT_EQ(requestsTo("/getEPGSearch"), QStringList{"/getEPGSearch?text=A & B"});
    ASSERT_EQ(messages.size(), 1);
    // The start page's own refusal is shown as it stands.
    EXPECT_TRUE(messages[0].contains("another plugin is running")) << messages[0].toStdString();

    // "OK" without a result: a stale result file from before must not stand in for it.
    QFile stale(receiver().localPath("/tmp/quillhaven"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("<?xml version=\"1.0\"?><EPGSearch><service><reference>old</reference><name>Old</name><event>"
                "<text>Stale</text><longtext></longtext><event_start>0</event_start><event_duration>60"
                "</event_duration></event></service></EPGSearch>");
    stale.close();
    setData(R"({"tvlist": {"modes": {"epgsearch": "404", "startplugin": "nofile"}}})");
    messages.clear();
    answerMessage();
    click(*dialog, "Command7");
    EXPECT_EQ(messages, QStringList{text(2014) + "/tmp/quillhaven"});
    auto *hits = child<Grid>(*dialog, "grdThisEPGSearch");
    // Column 2 of the hit grid holds the event text; no row may show the stale "Stale".
    for (int r = 1; r <= hits->Rows(); ++r)
        EXPECT_NE(hits->CellValue(r, 2).toString(), "Stale");
}

TEST_F(AddTimerDialog, RefusedLoginAtOpening)
{
    answerMessage();
    // A refused login shows text 2004 and leaves the channel grid empty.
    auto dialog = open("wrong");
    EXPECT_EQ(messages, QStringList{text(2004)});
    EXPECT_EQ(child<Grid>(*dialog, "grdThis")->Rows(), 0);
}

TEST_F(AddTimerDialog, EnterSearchesOnlyOnTheSearchTab)
{
    auto dialog = open();
    auto *text1 = child<QLineEdit>(*dialog, "Text1");
    text1->setText("Tagesschau");
    receiver().clearRequests();
    // On the first tab, Return in the search field neither searches, nor saves, nor closes the
    // dialog. Only after switching to the search tab (index 1) does Return search, and it still
    // saves nothing.
    QTest::keyClick(text1, Qt::Key_Return);
    EXPECT_TRUE(requestsTo("/getEPGSearch").isEmpty());
    EXPECT_TRUE(requestsTo("/addTimerEvent").isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    child<qhs::ui::TabStrip>(*dialog, "TabStrip1")->SetSelectedIndex(1);
    QTest::keyClick(text1, Qt::Key_Return);
    EXPECT_EQ(requestsTo("/getEPGSearch"), QStringList{"/getEPGSearch?text=Tagesschau"});
    EXPECT_TRUE(requestsTo("/addTimerEvent").isEmpty());
}

TEST_F(AddTimerDialog, RefusedLoginOnSaveKeepsTheDialogOpen)
{
    auto dialog = open();
    const int before = timers().size();
    // A 401 on saving shows the same text 2004 as a refused login at opening. The dialog stays
    // open, exactly one request was sent, and the number of timers is unchanged.
    setData(R"({"timers_raw": {"/addTimerEvent": 401}})");
    answerMessage();
    click(*dialog, "Command1");
    EXPECT_EQ(messages, QStringList{text(2004)});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(requestsTo("/addTimerEvent").size(), 1);
    EXPECT_EQ(timers().size(), before);
}

TEST_F(AddTimerDialog, TypeComboIsCaptionedLikeInTheEditDialog)
{
    auto dialog = open();
    auto *typeCaption = child<QLabel>(*dialog, "Label1");
    // Label1 captions the type combo with text 3400, which is not the caption Label8 carries. The
    // edit dialog's Label1 uses the same text.
    EXPECT_EQ(typeCaption->text(), text(3400));
    EXPECT_NE(typeCaption->text(), child<QLabel>(*dialog, "Label8")->text());
    qhs::tv::frmEditTimerEvent edit;
    EXPECT_EQ(edit.findChild<QLabel *>("Label1")->text(), text(3400));
}
