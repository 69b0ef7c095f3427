// The timer view's walk-through in a shown main window against the simulated receiver (zone pinned
// to Berlin): the list of the seeded timers, adding from the dialog and from an EPG row, editing,
// deleting a running timer, cleaning up and deleting all - through the toolbars and the EPG pop-up,
// each step checked in the window's list and in the receiver's /xml/timers.
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/ColumnTree.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Toolbar.h"
#include "tests/tv/TimerWindowFixture.h"
#include "tv/TimersView.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

using namespace timertest;

namespace {

const QString DasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";

class TimersDemo : public TimerWindowTest
{
protected:
    void SetUp() override
    {
        TimerWindowTest::SetUp();
        m_window->resize(1000, 700);
        m_window->show();
    }
    void TearDown() override
    {
        m_window->hide();
        TimerWindowTest::TearDown();
    }
    static void click(qhs::ui::Toolbar *bar, const char *key)
    {
        const int index = bar->ButtonIndex(QString::fromLatin1(key));
        ASSERT_GE(index, 0) << key;
        bar->ClickButton(index);
    }
    void clickView(const char *key) { click(m_window->cToolbarHaupt, key); }
    void clickTimers(const char *key) { click(m_window->cToolbarTimerManager, key); }
    // Descriptions of the receiver's timers, in /xml/timers order.
    QStringList stored()
    {
        QStringList descriptions;
        for (const qhs::tv::TimerRecord &record : timers())
            descriptions << record.description;
        return descriptions;
    }
};

} // namespace

TEST_F(TimersDemo, WalkThroughTheTimerView)
{
    // The timer view lists the seeded timers: one-time ones by start, then the repeating one (the
    // receiver sends the repeating ones first).
    clickView("TimerManager");
    EXPECT_EQ(m_window->CurrentView, 3);
    EXPECT_TRUE(m_window->tvwColumns->isVisible());
    EXPECT_EQ(shown(),
              (QStringList{"Kulturzeit", "Ocean's Eleven & \"Co\"", "Sportschau", "Tatort", "heute"}));
    EXPECT_EQ(stored(),
              (QStringList{"heute", "Kulturzeit", "Ocean's Eleven & \"Co\"", "Sportschau", "Tatort"}));

    // Add from the dialog: the first channel's first programme, with a description typed over it.
    const QString typed = QString::fromUtf8("Tom's A & B + 100% #1 K\xC3\xA4se");
    answerer().then([&typed](QWidget *dialog) {
        ASSERT_EQ(dialog->objectName(), "frmTimerEvent");
        dialog->findChild<QLineEdit *>("txtDescription")->setText(typed);
        dialog->findChild<QPushButton *>("Command1")->click();
    });
    answerMessage();
    clickTimers("AddNewTimer");
    EXPECT_EQ(messages, QStringList{"Timer event was created successfully."});
    EXPECT_TRUE(shown().contains(typed));
    EXPECT_TRUE(stored().contains(typed));

    // Add from an EPG row of the TV view, through the EPG list's pop-up.
    clickView("Vistrel");
    EXPECT_EQ(m_window->CurrentView, 1);
    qhs::ui::Grid *channels = m_window->grdThis;
    qhs::ui::Grid *epg = m_window->grdThisEPG;
    channels->AddRow();
    channels->SetCellValue(1, "sender", "Das Erste");
    channels->SetCellValue(1, "BouquetsRefs", DasErste);
    channels->SetSelectedRow(1);
    const qint64 start =
        QDateTime(QDate(2027, 2, 1), QTime(20, 15), QTimeZone("Europe/Berlin")).toSecsSinceEpoch();
    epg->AddRow();
    epg->SetCellValue(1, "sendung", "Krimi am Montag");
    epg->SetCellValue(1, 6, QString::number(start));
    epg->SetCellValue(1, 7, "5400");
    epg->SetSelectedRow(1);
    answerer().then([](QWidget *dialog) {
        ASSERT_EQ(dialog->objectName(), "frmAddTimerEvent");
        dialog->findChild<QPushButton *>("Command3")->click();
    });
    messages.clear();
    answerMessage();
    m_window->m_cMenuPopUp_Click(m_window->m_cMenuPopUp->IndexForKey("epgPopUp(0)"));
    EXPECT_EQ(messages, QStringList{"Timer event was created successfully."});
    const std::optional<qhs::tv::TimerRecord> fromEpg = timer("Krimi am Montag");
    ASSERT_TRUE(fromEpg.has_value());
    EXPECT_EQ(fromEpg->start, QString::number(start));
    EXPECT_EQ(fromEpg->duration, "5400");
    EXPECT_EQ(fromEpg->reference, DasErste);
    clickView("TimerManager");
    EXPECT_TRUE(shown().contains("Krimi am Montag"));

    // Edit the waiting "Tatort".
    select("Tatort");
    answerer().then([](QWidget *dialog) {
        ASSERT_EQ(dialog->objectName(), "frmEditTimerEvent");
        dialog->findChild<QLineEdit *>("txtDescription")->setText("Tatort (Wiederholung)");
        dialog->findChild<QPushButton *>("Command1")->click();
    });
    clickTimers("EditTimer");
    EXPECT_TRUE(shown().contains("Tatort (Wiederholung)"));
    EXPECT_FALSE(shown().contains("Tatort"));
    EXPECT_TRUE(stored().contains("Tatort (Wiederholung)"));

    // Delete the running "Sportschau": confirmed, then confirmed once more as it is running.
    select("Sportschau");
    messages.clear();
    answerMessage(QMessageBox::Yes);
    answerMessage(QMessageBox::Yes);
    answerMessage();
    clickTimers("DeleteTimer");
    EXPECT_EQ(messages, (QStringList{text(529), text(533) + QChar(13) + QChar(13) + text(534), text(532)}));
    EXPECT_FALSE(shown().contains("Sportschau"));
    EXPECT_FALSE(stored().contains("Sportschau"));

    // Clean up removes the finished and the failed timer.
    clickTimers("CleanUpTimerlist");
    EXPECT_EQ(shown(), (QStringList{typed, "Tatort (Wiederholung)", "Krimi am Montag", "heute"}));
    EXPECT_EQ(stored(), (QStringList{"heute", typed, "Tatort (Wiederholung)", "Krimi am Montag"}));

    // Delete all empties both groups.
    messages.clear();
    answerMessage(QMessageBox::Yes);
    clickTimers("DeleteAllTimer");
    EXPECT_EQ(messages, QStringList{text(537)});
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(m_window->tvwColumns->topLevelItemCount(), 2);
    EXPECT_EQ(answerer().unexpected, 0);
    EXPECT_TRUE(answerer().reports.isEmpty()) << answerer().reports.join('\n').toStdString();
}
