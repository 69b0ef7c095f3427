// The timer view in the main window against the simulated receiver (zone pinned to Berlin): the
// list, the five commands and the dialogs they open, each checked against /xml/timers afterwards.
#include "tv/TimersView.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/ColumnTree.h"
#include "platform/ui/Toolbar.h"
#include "tests/mainwindow/OtherLanguage.h"
#include "tests/support/PrintQString.h"
#include "tests/tv/TimerWindowFixture.h"
#include "tv/frmEditTimerEvent.h"
#include "tv/frmTimerEvent.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>
#include <functional>

using namespace timertest;

namespace {

// Builds on TimerWindowTest and works on the window's QTreeWidget directly, so tests can pick
// group and timer rows, select them and read cells by column key.
class TimersViewTest : public TimerWindowTest
{
protected:
    QTreeWidget &widget() { return *m_window->tvwColumns; }
    // Finds a top-level group by its caption text; in these tests group 524 holds the one-time
    // timers and group 525 the repeating ones.
    QTreeWidgetItem *group(int textId) { return tree().Node(text(textId)); }
    // The timer node showing this description.
    QTreeWidgetItem *node(const QString &description)
    {
        // Walks every item depth-first; the parent check skips the group rows, and the first match
        // in tree order wins if two timers share a description.
        for (QTreeWidgetItemIterator it(&widget()); *it; ++it)
            if ((*it)->parent() && tree().CellText(*it, "Description") == description)
                return *it;
        // A null result lets the tests check that a deleted or renamed timer has left the list.
        return nullptr;
    }
    void select(QTreeWidgetItem *item) { widget().setCurrentItem(item); }
    QString cell(QTreeWidgetItem *item, const char *key) { return tree().CellText(item, key); }
};

// The service reference of the seeded "Tatort", which the list keeps as that row's tag.
const QString DasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";

} // namespace

TEST_F(TimersViewTest, ListsTheSeededTimers)
{
    // Reads /xml/timers from the simulated receiver and fills both groups; four one-time timers
    // plus one repeating one make the five seeded timers.
    view().GetTimerList();
    ASSERT_EQ(widget().topLevelItemCount(), 2);
    QTreeWidgetItem *single = group(524);
    QTreeWidgetItem *repeating = group(525);
    ASSERT_TRUE(single && repeating);
    EXPECT_TRUE(single->isExpanded());
    EXPECT_TRUE(repeating->isExpanded());
    EXPECT_EQ(tree().NodeImage(single), 4);
    EXPECT_EQ(single->childCount(), 4);
    EXPECT_EQ(repeating->childCount(), 1);
    EXPECT_EQ(widget().headerItem()->text(0), "Status");
    // The typedata column is kept at width zero but still holds its value, here "44" for Tatort.
    EXPECT_EQ(tree().ColumnWidth("typedata"), 0);
    EXPECT_FALSE(widget().isColumnHidden(tree().ColumnIndex("Description")));

    // Repeating timers come first in the document: keys follow document order.
    QTreeWidgetItem *heute = node("heute");
    ASSERT_NE(heute, nullptr);
    // Keys follow document order, so "heute" gets key "1" because the receiver sends repeating
    // timers first, even though its group is listed second.
    EXPECT_EQ(tree().NodeKey(heute), "1");
    EXPECT_EQ(heute->parent(), repeating);
    EXPECT_EQ(cell(heute, "Start"), "19:00");
    EXPECT_EQ(cell(heute, "End"), "19:15");
    // The days text is matched exactly, trailing space included.
    EXPECT_EQ(cell(heute, "Days"), "Mo Tue Wed Thu Fr ");

    QTreeWidgetItem *tatort = node("Tatort");
    ASSERT_NE(tatort, nullptr);
    EXPECT_EQ(tatort->parent(), single);
    EXPECT_EQ(cell(tatort, "Start"), "15.01.2027 - 20:15");
    EXPECT_EQ(cell(tatort, "End"), "15.01.2027 - 21:45");
    EXPECT_EQ(cell(tatort, "Channel"), "Das Erste");
    EXPECT_EQ(cell(tatort, "Action"), "DVR");
    EXPECT_EQ(cell(tatort, "After Event do"), text(4540));
    EXPECT_EQ(cell(tatort, "iStart"), "1800040500");
    EXPECT_EQ(cell(tatort, "typedata"), "44");
    EXPECT_EQ(tree().NodeTag(tatort), DasErste);
    EXPECT_EQ(tree().NodeImage(tatort), 3);

    QTreeWidgetItem *failed = node("Ocean's Eleven & \"Co\"");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(tree().NodeImage(failed), 2);
    // Column 5 of the failed timer is painted pure red.
    EXPECT_EQ(failed->foreground(5).color(), QColor(255, 0, 0));
    EXPECT_EQ(tree().NodeImage(node("Kulturzeit")), 1);
    EXPECT_EQ(cell(node("Sportschau"), "After Event do"), "Standby");
    EXPECT_EQ(m_window->StatusBar1Panel1->text(), text(2002));
}

// In German the list's own texts are German; the receiver's texts show as it sent them.
TEST_F(TimersViewTest, InGermanTheListShowsNoEnglishText)
{
    // LanguageId is global: the window is built anew after the switch, and the English id is set
    // back at the end so later tests run in English.
    qhs::LanguageId = QStringLiteral("Resource.German");
    m_window = std::make_unique<qhs::frmQuillhavenSuite>();
    view().GetTimerList();
    ASSERT_EQ(widget().topLevelItemCount(), 2);
    EXPECT_EQ(cell(node("Tatort"), "After Event do"), text(4540));
    EXPECT_EQ(mainwindowtest::otherLanguageTexts(m_window.get(), QStringLiteral("German")), QStringList());
    m_window.reset();
    qhs::LanguageId = QStringLiteral("Resource.English");
}

TEST_F(TimersViewTest, OddDocumentsStillList)
{
    // A raw document: the first timer has an &nbsp; action, doubly escaped text and start 0; the
    // second has only its type and status.
    setData(
        R"({"timers_raw": {"/xml/timers": "<?xml version=\"1.0\" encoding=\"UTF-8\"?><timers><timer><type>SINGLE</type><status>WAITING</status><action>&nbsp;</action><service><reference>r1</reference><name>A &amp; B</name></service><event><start>0</start><duration>3600</duration><description>Tom&amp;#39;s</description></event></timer><timer><type>SINGLE</type><status>ACTIVE</status></timer></timers>"}})");
    view().GetTimerList();
    QTreeWidgetItem *single = group(524);
    ASSERT_EQ(single->childCount(), 2);
    QTreeWidgetItem *unknown = single->child(0);
    EXPECT_EQ(tree().NodeImage(unknown), 0);
    EXPECT_TRUE(unknown->icon(0).isNull());
    // Start 0 shows as 01:00 in the pinned Berlin zone, and end = start + 3600 seconds gives
    // 02:00.
    EXPECT_EQ(cell(unknown, "Start"), "01.01.1970 - 01:00");
    EXPECT_EQ(cell(unknown, "End"), "01.01.1970 - 02:00");
    // The XML parser turns "&amp;#39;" into "&#39;", and the view decodes that once more into an
    // apostrophe.
    EXPECT_EQ(cell(unknown, "Description"), "Tom's");
    EXPECT_EQ(cell(unknown, "Channel"), "A & B");
    // The &nbsp; entity becomes one U+00A0 character, not a plain space and not an empty cell.
    EXPECT_EQ(cell(unknown, "Action"), QString(QChar(0xA0)));
    // The second timer lacks its service and event: nothing of the first shows in it.
    QTreeWidgetItem *bare = single->child(1);
    // The bare timer is second in the document, so its key is "2", and its tag and cells stay
    // empty instead of taking values from the first timer.
    EXPECT_EQ(tree().NodeKey(bare), "2");
    EXPECT_EQ(tree().NodeTag(bare), "");
    EXPECT_EQ(cell(bare, "Channel"), "");
    EXPECT_EQ(cell(bare, "Start"), "");
}

TEST_F(TimersViewTest, FailedListRequestsKeepTwoEmptyGroups)
{
    // An empty body for /xml/timers counts as a failed request: a message naming the host is shown
    // and no timer rows are added.
    setData(R"({"timers_raw": {"/xml/timers": ""}})");
    answerMessage();
    view().GetTimerList();
    EXPECT_EQ(messages, QStringList{text(2005) + host() + "..."});
    EXPECT_EQ(widget().topLevelItemCount(), 2);
    EXPECT_EQ(group(524)->childCount(), 0);

    messages.clear();
    // A wrong password makes the receiver refuse the request, which shows a different message than
    // the empty answer does.
    qhs::CurrentProfile->Passwort = "wrong";
    answerMessage();
    view().GetTimerList();
    EXPECT_EQ(messages, QStringList{text(2004)});
    EXPECT_EQ(group(525)->childCount(), 0);
}

TEST_F(TimersViewTest, DeleteSendsTheTimersKeysAndReloads)
{
    // One timer is seeded from structured data; its reference, start and type are what the delete
    // request carries.
    setData(
        R"({"timers": [{"reference": "1:0:1:6dca:44d:1:0:0:0:0:", "channel": "Das Erste", "description": "Alt",
                            "start": 900, "duration": 600, "type": 1}]})");
    view().GetTimerList();
    select(node("Alt"));
    answerMessage(QMessageBox::Yes);
    answerMessage();
    view().DeleteTimer(false);
    EXPECT_EQ(messages, (QStringList{text(529), text(532)}));
    // Worked example: ref is passed unescaped, start=900 and type=1 come from the seed, and
    // force=no is sent first.
    EXPECT_EQ(requestsTo("/deleteTimerEvent"),
              QStringList{"/deleteTimerEvent?ref=1:0:1:6dca:44d:1:0:0:0:0:&start=900&type=1&force=no"});
    EXPECT_TRUE(timers().isEmpty());
    EXPECT_EQ(group(524)->childCount(), 0);
}

TEST_F(TimersViewTest, RunningTimerIsDeletedOnlyWhenForced)
{
    view().GetTimerList();
    select(node("Sportschau"));
    // Queued answers are used in the order the message boxes open.
    answerMessage(QMessageBox::Yes); // delete?
    answerMessage(QMessageBox::No);  // it is running: delete anyway?
    view().DeleteTimer(false);
    EXPECT_EQ(messages, (QStringList{text(529), text(533) + QChar(13) + QChar(13) + text(534)}));
    EXPECT_TRUE(timer("Sportschau").has_value());

    messages.clear();
    // Old requests are cleared so that sent holds only this round's delete calls.
    receiver().clearRequests();
    answerMessage(QMessageBox::Yes);
    answerMessage(QMessageBox::Yes);
    answerMessage();
    view().DeleteTimer(false);
    EXPECT_EQ(messages, (QStringList{text(529), text(533) + QChar(13) + QChar(13) + text(534), text(532)}));
    const QStringList sent = requestsTo("/deleteTimerEvent");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].endsWith("&force=no"));
    // The second request repeats the first with force=yes; it goes out only after the second Yes.
    EXPECT_EQ(sent[1], QString(sent[0]).replace("&force=no", "&force=yes"));
    EXPECT_FALSE(timer("Sportschau").has_value());
    EXPECT_EQ(node("Sportschau"), nullptr);
}

TEST_F(TimersViewTest, DeclinedAndRefusedCommandsSendNothing)
{
    view().GetTimerList();
    select(node("Tatort"));
    answerMessage(QMessageBox::No);
    view().DeleteTimer(false);
    answerMessage(QMessageBox::No);
    view().DeleteAllTimer();
    // With a group row selected, both delete and edit refuse with the same message and send
    // nothing.
    select(group(524));
    answerMessage();
    view().DeleteTimer(false);
    answerMessage();
    view().EditTimer();
    // Editing "Kulturzeit" is refused with two texts joined by one carriage return.
    select(node("Kulturzeit"));
    answerMessage();
    view().EditTimer();
    EXPECT_EQ(messages,
              (QStringList{text(529), text(537), text(530), text(530), text(539) + QChar(13) + text(540)}));
    EXPECT_TRUE(requestsTo("/deleteTimerEvent").isEmpty());
    EXPECT_TRUE(requestsTo("/clearTimerList").isEmpty());
    EXPECT_EQ(timers().size(), 5);

    // A refused login reloads nothing.
    messages.clear();
    select(node("Tatort"));
    // A refused login after the confirmation is reported, and the list is not reloaded, so the
    // Tatort row stays.
    qhs::CurrentProfile->Passwort = "wrong";
    answerMessage(QMessageBox::Yes);
    answerMessage();
    view().DeleteTimer(false);
    EXPECT_EQ(messages, (QStringList{text(529), text(2004)}));
    EXPECT_NE(node("Tatort"), nullptr);
}

TEST_F(TimersViewTest, CleanUpAndDeleteAllChangeTheList)
{
    view().GetTimerList();
    // Clean-up removes Kulturzeit and the failed timer, which leaves two one-time timers and the
    // repeating one.
    view().CleanUpTimerList();
    EXPECT_FALSE(timer("Kulturzeit").has_value());
    EXPECT_FALSE(timer("Ocean's Eleven & \"Co\"").has_value());
    EXPECT_EQ(group(524)->childCount(), 2);
    EXPECT_EQ(group(525)->childCount(), 1);

    answerMessage(QMessageBox::Yes);
    view().DeleteAllTimer();
    EXPECT_TRUE(timers().isEmpty());
    EXPECT_EQ(group(524)->childCount(), 0);
    EXPECT_EQ(group(525)->childCount(), 0);
    // Delete-all sends exactly one /clearTimerList request, without a query.
    EXPECT_EQ(requestsTo("/clearTimerList"), QStringList{"/clearTimerList"});
}

TEST_F(TimersViewTest, EditAndAddThroughTheDialogs)
{
    view().GetTimerList();
    select(node("Tatort"));
    // then() queues a callback for the next dialog that opens; the ASSERT inside it only leaves
    // the lambda.
    answerer().then([](QWidget *dialog) {
        ASSERT_EQ(dialog->objectName(), "frmEditTimerEvent");
        dialog->findChild<QLineEdit *>("txtDescription")->setText("Tatort (Wiederholung)");
        dialog->findChild<QPushButton *>("Command1")->click();
    });
    view().EditTimer();
    EXPECT_TRUE(timer("Tatort (Wiederholung)").has_value());
    EXPECT_NE(node("Tatort (Wiederholung)"), nullptr);

    // The add dialog opens on the first channel's first programme of the receiver's EPG.
    QString taken;
    // Records the description the add dialog fills in, which should come from the first programme
    // of the receiver's EPG.
    answerer().then([&taken](QWidget *dialog) {
        ASSERT_EQ(dialog->objectName(), "frmTimerEvent");
        taken = dialog->findChild<QLineEdit *>("txtDescription")->text();
        dialog->findChild<QPushButton *>("Command1")->click();
    });
    answerMessage();
    view().AddNewTimer();
    EXPECT_EQ(messages, QStringList{"Timer event was created successfully."});
    ASSERT_EQ(taken, "Tatort");
    EXPECT_NE(node(taken), nullptr);
    ASSERT_TRUE(timer(taken).has_value());
    // The new timer keeps that programme's start unchanged.
    EXPECT_EQ(timer(taken)->start, "1765737900");
}

// After an edit, saved or cancelled, the list is read anew and the edited timer is the selected row,
// also when its start moved.
TEST_F(TimersViewTest, TheEditedTimerStaysSelected)
{
    struct Case
    {
        const char *name;
        std::function<void(QWidget *dialog)> answer;
        const char *description; // of the timer afterwards
        bool moved;              // its start changed
    };
    // The cases run in turn on the same timer, each starting from the result of the one before, so
    // "start moved" and "cancelled" still expect "Tatort (neu)".
    const Case cases[] = {
        {"description changed",
         [](QWidget *dialog) {
             dialog->findChild<QLineEdit *>("txtDescription")->setText("Tatort (neu)");
             dialog->findChild<QPushButton *>("Command1")->click();
         },
         "Tatort (neu)", false},
        {"start moved",
         [](QWidget *dialog) {
             auto *time = dialog->findChild<QTimeEdit *>("startTimeDTPicker");
             // Moves the start 600 seconds earlier, so iStart must differ after saving.
             time->setTime(time->time().addSecs(-600));
             dialog->findChild<QPushButton *>("Command1")->click();
         },
         "Tatort (neu)", true},
        {"cancelled", [](QWidget *dialog) { dialog->findChild<QPushButton *>("Command2")->click(); },
         "Tatort (neu)", false},
    };
    view().GetTimerList();
    select(node("Tatort"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The start is read before the edit, because the edit reads the list anew.
        const QString start = cell(tree().SelectedNode(), "iStart");
        answerer().then(c.answer);
        view().EditTimer();
        QTreeWidgetItem *selected = tree().SelectedNode();
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(cell(selected, "Description"), QString::fromLatin1(c.description));
        EXPECT_EQ(cell(selected, "iStart") != start, c.moved);
        // The selected node must also be the widget's current item, not only marked as selected.
        EXPECT_EQ(selected, widget().currentItem());
    }
}

TEST_F(TimersViewTest, RefusedLoginIsReportedAndTheListIsNotReloaded)
{
    // Each case names the path the simulated receiver answers with 401, how to trigger it, and the
    // message ids expected in order.
    struct Case
    {
        const char *path;
        std::function<void()> run;
        QList<int> texts;
    } cases[] = {
        {"/deleteTimerEvent",
         [this] {
             select(node("Tatort"));
             answerMessage(QMessageBox::Yes);
             answerMessage();
             view().DeleteTimer(false);
         },
         {529, 2004}},
        {"/cleanupTimerList",
         [this] {
             answerMessage();
             view().CleanUpTimerList();
         },
         {2004}},
        {"/clearTimerList",
         [this] {
             answerMessage(QMessageBox::Yes);
             answerMessage();
             view().DeleteAllTimer();
         },
         {537, 2004}},
    };
    for (const Case &c : cases) {
        view().GetTimerList();
        // The list is read first, while the receiver still answers; then only the given path is
        // set to fail, for example {"timers_raw": {"/clearTimerList": 401}}.
        setData(R"({"timers_raw": {")" + QByteArray(c.path) + R"(": 401}})");
        receiver().clearRequests();
        messages.clear();
        c.run();
        QStringList expected;
        for (int id : c.texts)
            expected << text(id);
        EXPECT_EQ(messages, expected) << c.path;
        // Exactly one request went to the failing path, and none to /xml/timers, which shows that
        // nothing was reloaded.
        EXPECT_EQ(requestsTo(c.path).size(), 1) << c.path;
        EXPECT_TRUE(requestsTo("/xml/timers").isEmpty()) << c.path;
        EXPECT_EQ(timers().size(), 5) << c.path;
        EXPECT_EQ(m_window->StatusBar1Panel1->text(), text(2002)) << c.path;
    }
}

TEST_F(TimersViewTest, DeletedRowIsGoneWhenTheMessageShows)
{
    view().GetTimerList();
    select(node("Tatort"));
    answerMessage(QMessageBox::Yes);
    bool rowShownWithMessage = true;
    // A custom answer for the second box records its text and whether the Tatort row still exists
    // while the box is open, then closes the box.
    answerer().then([&](QWidget *box) {
        messages << static_cast<QMessageBox *>(box)->text();
        rowShownWithMessage = node("Tatort") != nullptr;
        box->close();
    });
    view().DeleteTimer(false);
    EXPECT_EQ(messages, (QStringList{text(529), text(532)}));
    EXPECT_FALSE(rowShownWithMessage);
    EXPECT_EQ(node("Tatort"), nullptr);
    // Three of the four one-time timers remain.
    EXPECT_EQ(group(524)->childCount(), 3);
}

TEST_F(TimersViewTest, ShortColumnsTakeTheWidthTheirCellsNeed)
{
    m_window->resize(1600, 1000);
    m_window->show();
    view().GetTimerList();
    // For each short column, the width shown must be at least the width that
    // resizeColumnToContents computes for its cells.
    for (const char *key : {"Action", "Channel", "Start", "End", "Days", "After Event do"}) {
        const int column = tree().ColumnIndex(key);
        const int shown = widget().columnWidth(column);
        widget().resizeColumnToContents(column);
        EXPECT_GE(shown, widget().columnWidth(column)) << key;
    }
    m_window->hide();
}

// At the window sizes users have, the columns fit the list: no sideways scroll, and a click on a
// timer's description leaves the status images in sight.
TEST_F(TimersViewTest, ColumnsFitTheListAndAClickKeepsTheImagesInSight)
{
    m_window->resize(1600, 1000);
    m_window->show();
    qhs::ui::Toolbar &bar = *m_window->cToolbarHaupt;
    // The view reads the list when it is shown.
    bar.ClickButton(bar.ButtonIndex(QStringLiteral("TimerManager")));
    // Waits up to 20000 ms for the Tatort row to appear, then 500 ms more so the columns can
    // settle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return node("Tatort") != nullptr; }, 20000));
    QTest::qWait(500);
    for (const QSize size : {QSize(1600, 1000), QSize(1024, 700)}) {
        SCOPED_TRACE(size.width());
        m_window->resize(size);
        QTest::qWait(300);
        ASSERT_TRUE(widget().isVisible());
        // Adds the widths of the visible columns only, since hidden columns take no room in the
        // viewport.
        int total = 0;
        for (int column = 0; column < widget().columnCount(); ++column)
            if (!widget().isColumnHidden(column))
                total += widget().columnWidth(column);
        EXPECT_LE(total, widget().viewport()->width());
        EXPECT_EQ(widget().horizontalScrollBar()->maximum(), 0);
        QTreeWidgetItem *tatort = node("Tatort");
        const int description = tree().ColumnIndex("Description");
        // As a click on the cell: the cell becomes current and the list scrolls to show it.
        widget().setCurrentItem(tatort, description);
        QTest::qWait(100);
        EXPECT_EQ(widget().currentItem(), tatort);
        EXPECT_EQ(widget().horizontalScrollBar()->value(), 0);
        EXPECT_EQ(widget().columnViewportPosition(0), 0);
    }
    m_window->hide();
}
