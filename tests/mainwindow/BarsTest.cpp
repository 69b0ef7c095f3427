// The toolbars and bands built at load, and the two band layouts kept in files.
#include "tests/mainwindow/MainWindowFixture.h"

#include "core/helpers/ByteText.h"
#include "core/helpers/mdLanguage.h"
#include "mainwindow/ClosingSaves.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WaitingFifo.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <optional>

using namespace qhs;

namespace mainwindowtest {

namespace {

QStringList keys(const ui::Toolbar *bar)
{
    QStringList result;
    for (int i = 0; i < bar->ButtonCount(); ++i)
        result << bar->ButtonKey(i);
    return result;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly truncates the file, so the new bytes replace all of the old ones. If the
// open fails, ASSERT_TRUE returns only from this helper, and the calling test goes on with the
// file unchanged.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The texts of the next `count` message boxes, each closed.
void keepMessages(coretest::ModalAnswerer &answerer, QStringList &messages, int count)
{
    // Queues `count` handlers on the answerer, one for each dialog expected in turn. Each reads
    // the label that QMessageBox names "qt_msgbox_label" and then closes the dialog. `messages` is
    // captured by reference, so it must outlive every dialog the answerer sees.
    for (int i = 0; i < count; ++i)
        answerer.then([&messages](QWidget *dialog) {
            messages << dialog->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
            dialog->close();
        });
}

// Looks each key up with BandIndexForKey and returns the ideal widths in the order of `bandKeys`.
// It also checks that every band's minimum width equals its ideal width, and tags any mismatch
// with the band's key.
std::vector<int> childWidths(const ui::ReBar *bar, const QStringList &bandKeys)
{
    std::vector<int> widths;
    for (const QString &key : bandKeys) {
        const int index = bar->BandIndexForKey(key);
        EXPECT_EQ(bar->BandChildMinWidth(index), bar->BandChildIdealWidth(index)) << key.toStdString();
        widths.push_back(bar->BandChildIdealWidth(index));
    }
    return widths;
}

// The key orders here match the width vectors the tests compare against: channelKeys against four
// widths, tvKeys against three.
const QStringList channelKeys{QStringLiteral("ChannelBar"), QStringLiteral("Channelbar1"),
                              QStringLiteral("Channelbar2"), QStringLiteral("Channelbar3")};
const QStringList tvKeys{QStringLiteral("SubChannelsBar"), QStringLiteral("Audiobar"),
                         QStringLiteral("Toolbar1")};

} // namespace

// Each bar names its own separators, such as "sep23" or "sep26", and cToolbar1 has an empty key
// after "Mute". Counting from StartTV at 0, that empty key sits at 7 and AOT lands at 11. The
// Telnet bar shows that captions and tooltips differ from keys: key 3 "df" has the caption "df
// -k", and key 1 "ls" has the tooltip "ls -al".
TEST_F(MainWindowTest, ToolbarsHaveTheirKeysInOrderWithTheirOwnSeparators)
{
    frmQuillhavenSuite &form = load();
    EXPECT_EQ(keys(form.cToolbar1), (QStringList{"StartTV", "sep0", "StopTV", "sep1", "RecordStream", "sep2",
                                                 "Mute", "", "sep3", "Max", "sep4", "AOT"}));
    EXPECT_EQ(form.cToolbar1->ButtonIndex(QStringLiteral("AOT")), 11);
    EXPECT_EQ(keys(form.cToolbarVideoManager),
              (QStringList{"GetRecList", "sep1", "DownloadMovie", "CancelDownload", "sep2", "RenameMovie",
                           "sep3", "DeleteMovie", "sep4", "RecoverMovies", "sep5", "SortMovies"}));
    EXPECT_EQ(keys(form.cToolbarDownloadMovie),
              (QStringList{"StartDownload", "sep2", "CancelCurrentDownload", "sep23", "Delete", "sep25",
                           "Cleanup", "sep26", "OpenQueueFile", "SaveQueueFile"}));
    EXPECT_EQ(keys(form.cToolbarEPG),
              (QStringList{"EPGList", "sep0", "AddToTimerlist", "sep1", "SearchEPGList"}));
    EXPECT_EQ(keys(form.cToolbarTelnet), (QStringList{"Clear", "ls", "Mem", "df", "Top", "ps"}));
    EXPECT_EQ(form.cToolbarTelnet->ButtonCaption(3), QStringLiteral("df -k"));
    EXPECT_EQ(form.cToolbarTelnet->ButtonToolTip(1), QStringLiteral("ls -al"));
    EXPECT_EQ(keys(form.cToolbarChannelBar), QStringList{"Refresh"});
    EXPECT_EQ(form.cToolbarChannelBar->ButtonImage(0), 7);
}

TEST_F(MainWindowTest, TipsAreTheLanguageTextsAndStylesTheTables)
{
    frmQuillhavenSuite &form = load();
    // The zeros mark the separator positions, which are skipped. Only indexes 0, 2, 4, 6 and 8 are
    // compared with their language texts.
    const qint16 timerTips[] = {415, 0, 416, 0, 417, 0, 418, 0, 419};
    for (int i = 0; i < 9; ++i) {
        if (timerTips[i]) {
            EXPECT_EQ(form.cToolbarTimerManager->ButtonToolTip(i),
                      mdLanguage::LoadLanguageString(timerTips[i]));
        }
    }
    // Without this check, an empty language table would make every tip comparison above pass,
    // since empty would equal empty.
    EXPECT_FALSE(mdLanguage::LoadLanguageString(415).isEmpty());
    struct Style
    {
        ui::Toolbar *bar;
        const char *key;
        int style;
    };
    // Each entry checks a button's raw style number, looked up by its key rather than by position,
    // so the check holds even if buttons are reordered.
    for (const Style &s :
         {Style{form.cToolbarCorvath, "GetScreenShot", 144}, Style{form.cToolbarCorvath, "APR", 18},
          Style{form.cToolbarCorvath, "ShowRC", 16}, Style{form.cToolbarCorvath, "sep1", 1},
          Style{form.cToolbar1, "RecordStream", 144}, Style{form.cToolbar1, "Mute", 18},
          Style{form.cToolbar1, "AOT", 18}, Style{form.cToolbarEPG, "SearchEPGList", 18},
          Style{form.cToolbarHaupt, "Vistrel", 22}, Style{form.cToolbarHaupt, "Corvath", 22},
          Style{form.cToolbarHaupt, "Telnet", 16}})
        EXPECT_EQ(s.bar->ButtonStyle(s.bar->ButtonIndex(QString::fromLatin1(s.key))), s.style) << s.key;
    // ButtonPressed takes a key here and an index at 151. Both forms are exercised.
    EXPECT_TRUE(form.cToolbarHaupt->ButtonPressed(QStringLiteral("Vistrel")));
    EXPECT_EQ(form.cToolbarHaupt->ButtonCaption(4), QStringLiteral("Telnet Session"));
    EXPECT_FALSE(form.cToolbar1->ButtonPressed(QStringLiteral("AOT")));
}

// Only ExternalTelnet 2 with TelnetAutoLogin 0 gives Telnet button 4 style 22, the value the
// grouped Vistrel and Corvath buttons carry. Every other pair gives 16. Settings are set before
// each load, and the window is reset after each case so the next case builds a fresh form.
TEST_F(MainWindowTest, TheTelnetViewButtonJoinsTheGroupOnlyForTheInWindowTerminal)
{
    struct Case
    {
        qint32 external;
        qint16 autoLogin;
        int style;
    };
    for (const Case &c : {Case{2, 0, 22}, Case{2, 1, 16}, Case{0, 0, 16}, Case{3, 0, 16}}) {
        UserSettings.ExternalTelnet = c.external;
        UserSettings.TelnetAutoLogin = c.autoLogin;
        frmQuillhavenSuite &form = load();
        EXPECT_EQ(form.cToolbarHaupt->ButtonStyle(4), c.style) << c.external << c.autoLogin;
        m_window.reset();
    }
}

TEST_F(MainWindowTest, AlwaysOnTopSettingPressesTheAOTButton)
{
    UserSettings.AOT = 1;
    frmQuillhavenSuite &form = load();
    // Index 11 is the AOT button, as counted in the key-order test.
    EXPECT_TRUE(form.cToolbar1->ButtonPressed(11));
}

TEST_F(MainWindowTest, MainBarHoldsItsEightBandsWithTheViewBarsHidden)
{
    frmQuillhavenSuite &form = load();
    ui::ReBar *bar = form.cReBarHaupt;
    // Of the eight bands, only the first four are visible. Band 1, the logo, is fixed, and band 3
    // holds the profiles combo at an ideal width of 200. Band captions are a language text
    // followed by a colon.
    ASSERT_EQ(bar->BandCount(), 8);
    const char *order[] = {"MenuBar",      "Logo",           "Haupt",   "MenuProfiles",
                           "TimerManager", "TelnetCommands", "Corvath", "VideoManager"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(bar->BandKey(i), QString::fromLatin1(order[i]));
        EXPECT_EQ(bar->BandVisible(i), i < 4) << order[i];
    }
    EXPECT_TRUE(bar->BandFixed(1));
    EXPECT_EQ(bar->BandChild(3), form.cboProfiles);
    EXPECT_EQ(bar->BandText(3), mdLanguage::LoadLanguageString(911) + QStringLiteral(":"));
    EXPECT_EQ(bar->BandChildIdealWidth(3), 200);
    ui::ReBar *epg = form.cReBarEPG;
    EXPECT_EQ(epg->BandKey(1), QStringLiteral("EPGSearch"));
    EXPECT_EQ(epg->BandText(1), mdLanguage::LoadLanguageString(1706) + QStringLiteral(":"));
    // RowCount is checked only after open(), because the bands are laid out into rows only once
    // the window has its shown size.
    open(); // a window of a user's size holds the bands in their two rows
    EXPECT_EQ(bar->RowCount(), 2);
}

TEST_F(MainWindowTest, FirstRunBuildsTheBarsAndClosingWritesBothLayouts)
{
    frmQuillhavenSuite &form = load();
    // On a first run the channel bar's four widths are 40, 80, 102 and 190, and band 1 holds a
    // toolbar rather than a combo box. Of the TV bar's bands, only Toolbar1 is visible.
    EXPECT_EQ(childWidths(form.cReBarChannels, channelKeys), (std::vector<int>{40, 80, 102, 190}));
    EXPECT_EQ(form.cReBarChannels->BandChild(1), form.cToolbarChannels1);
    EXPECT_EQ(childWidths(form.cReBar1, tvKeys), (std::vector<int>{150, 150, 260}));
    EXPECT_FALSE(form.cReBar1->BandVisible(form.cReBar1->BandIndexForKey(QStringLiteral("SubChannelsBar"))));
    EXPECT_FALSE(form.cReBar1->BandVisible(form.cReBar1->BandIndexForKey(QStringLiteral("Audiobar"))));
    EXPECT_TRUE(form.cReBar1->BandVisible(form.cReBar1->BandIndexForKey(QStringLiteral("Toolbar1"))));
    open();
    // The layouts are captured after the window is shown and before closing. The files written by
    // ClosingSaves::Finish must equal them byte for byte, as converted by ByteText::ToBytes.
    const QString channelLayout = form.cReBarChannels->GetLayout();
    const QString tvLayout = form.cReBar1->GetLayout();
    form.close();
    ClosingSaves::Finish(&form);
    EXPECT_EQ(fileBytes(dataFolder() + QStringLiteral("/Channelbar.xml")), ByteText::ToBytes(channelLayout));
    EXPECT_EQ(fileBytes(dataFolder() + QStringLiteral("/VLCBar.xml")), ByteText::ToBytes(tvLayout));
    // This pins the start of the saved channel layout: four bands in four rows, with ChannelBar
    // first.
    EXPECT_TRUE(channelLayout.startsWith(QStringLiteral("<Bands count=\"4\" rowCount=\"4\"><Band id=\"1\" "
                                                        "data=\"ChannelBar\" left=\"2\" top=\"0\" ")));
    m_window.reset();

    // The second run restores the channel bar with the combo boxes as band children.
    frmQuillhavenSuite &again = load();
    // After the restart the first channel band is 26 wide instead of 40. Bands 1 and 3 now hold
    // cboMode and cboChannels directly, instead of the toolbars of the first run.
    EXPECT_EQ(childWidths(again.cReBarChannels, channelKeys), (std::vector<int>{26, 80, 102, 190}));
    EXPECT_EQ(again.cReBarChannels->BandChild(0), again.cToolbarChannelBar);
    EXPECT_EQ(again.cReBarChannels->BandChild(1), again.cboMode);
    EXPECT_EQ(again.cReBarChannels->BandChild(3), again.cboChannels);
    EXPECT_EQ(childWidths(again.cReBar1, tvKeys), (std::vector<int>{150, 150, 260}));
    EXPECT_FALSE(again.cReBar1->BandVisible(again.cReBar1->BandIndexForKey(QStringLiteral("Audiobar"))));
}

// The channel pane's three boxes stand as far apart after a restart, when they are band children
// themselves, as at the first start inside their toolbars.
TEST_F(MainWindowTest, TheChannelBoxesKeepTheirSpacingAfterARestart)
{
    // Records the vertical offset of each of the three combo boxes within pctChannels, followed by
    // the channel bar's height. Equal vectors therefore mean the same spacing and the same overall
    // size.
    const auto places = [](frmQuillhavenSuite &form) {
        std::vector<int> tops;
        for (const QWidget *box :
             {static_cast<QWidget *>(form.cboMode), static_cast<QWidget *>(form.cboBouquetMode),
              static_cast<QWidget *>(form.cboChannels)})
            tops.push_back(box->mapTo(form.pctChannels, QPoint()).y());
        tops.push_back(form.cReBarChannels->height());
        return tops;
    };
    frmQuillhavenSuite &first = open();
    showView(1);
    const std::vector<int> atFirstStart = places(first);
    first.close();
    m_window.reset();
    // Set again before the second open so that it goes through the same first activation as the
    // first run did.
    FirstActivatePending = true;
    frmQuillhavenSuite &again = open();
    showView(1);
    ASSERT_EQ(again.cReBarChannels->BandChild(1), again.cboMode);
    EXPECT_EQ(places(again), atFirstStart);
}

TEST_F(MainWindowTest, AShorterLayoutLeavesNothingOfTheOldFile)
{
    makeDataFolder();
    const QString path = dataFolder() + QStringLiteral("/VLCBar.xml");
    // A layout of about 5,000 bytes.
    writeFile(path,
              ByteText::ToBytes(QString(frmQuillhavenSuite::DefaultVLCBarLayout)
                                    .replace(QStringLiteral("<Bands "),
                                             QStringLiteral("<Bands") + QString(4500, QLatin1Char(' ')))));
    frmQuillhavenSuite &form = open();
    const QString layout = form.cReBar1->GetLayout();
    form.SaveVLCBarLayout();
    EXPECT_EQ(fileBytes(path), ByteText::ToBytes(layout));
}

// A disk too full for the new layout keeps the old file whole and says so: it was left empty or cut
// to 4,096 bytes with no word.
TEST_F(MainWindowTest, ALayoutAFullDiskCannotTakeKeepsTheOldFileAndSaysSo)
{
    makeDataFolder();
    const QString path = dataFolder() + QStringLiteral("/VLCBar.xml");
    // This old file is far shorter than the 64-byte limit. It could be rewritten whole if the
    // limit applied to it, but the assertion below guarantees the new layout cannot fit.
    const QByteArray old("<Bands count=\"0\" rowCount=\"0\"></Bands>");
    writeFile(path, old);
    frmQuillhavenSuite &form = open();
    ASSERT_GT(form.cReBar1->GetLayout().size(), 64);
    coretest::ModalAnswerer answerer;
    QString message;
    answerer.then([&](QWidget *dialog) {
        message = dialog->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
        dialog->close();
    });
    {
        // The limit holds only inside this block, so the save is the only write that meets it.
        testsupport::FileSizeLimit full(64);
        form.SaveVLCBarLayout();
    }
    // Exactly one message is expected. It begins with text 4211 followed by CRLF and contains the
    // path, while the old bytes stay unchanged. The final check also finds no sibling file named
    // "VLCBar.xml.*" left behind.
    EXPECT_EQ(answerer.seen.size(), 1);
    EXPECT_TRUE(message.startsWith(mdLanguage::LoadLanguageString(4211) + QStringLiteral("\r\n")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_EQ(fileBytes(path), old);
    EXPECT_TRUE(QDir(dataFolder()).entryList({QStringLiteral("VLCBar.xml.*")}, QDir::Files).isEmpty());
}

// Layout files the user made read-only are kept as they are, and each message names its file and the
// reason in the user's language.
TEST_F(MainWindowTest, ReadOnlyLayoutFilesAreKeptAndEachMessageNamesItsFile)
{
    const QStringList paths{dataFolder() + QStringLiteral("/Channelbar.xml"),
                            dataFolder() + QStringLiteral("/VLCBar.xml")};
    {
        // The first run is closed through ClosingSaves::Finish so that both layout files exist
        // before they are made read-only.
        frmQuillhavenSuite &first = open();
        first.close();
        ClosingSaves::Finish(&first);
        m_window.reset();
        FirstActivatePending = true;
    }
    QList<QByteArray> before;
    for (const QString &path : paths) {
        before << fileBytes(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    coretest::ModalAnswerer answerer;
    QStringList messages;
    keepMessages(answerer, messages, 2);
    frmQuillhavenSuite &form = open();
    // The user changed both bars.
    form.cReBarChannels->SetBandChildMinWidth(0, 33);
    form.cReBar1->SetBandChildMinWidth(0, 33);
    emit form.cReBarChannels->EndBandDrag();
    emit form.cReBar1->EndBandDrag();
    form.close();
    ClosingSaves::Finish(&form);
    EXPECT_EQ(answerer.unexpected, 0);
    ASSERT_EQ(messages.size(), 2);
    // The messages come in file order, channel bar first. Each must contain its own path followed
    // by ": " and text 4203, and each file must still hold its bytes from before.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(messages[i].startsWith(mdLanguage::LoadLanguageString(4211) + QStringLiteral("\r\n")))
            << messages[i].toStdString();
        EXPECT_TRUE(
            messages[i].contains(paths[i] + QStringLiteral(": ") + mdLanguage::LoadLanguageString(4203)))
            << messages[i].toStdString();
        EXPECT_EQ(fileBytes(paths[i]), before[i]);
    }
}

// A layout file that reads but holds no layout text is set aside, saying so, and the bars work; the
// close writes their layouts anew.
TEST_F(MainWindowTest, DamagedLayoutFilesAreSetAsideAndWrittenAnew)
{
    makeDataFolder();
    const QString channels = dataFolder() + QStringLiteral("/Channelbar.xml");
    const QString tv = dataFolder() + QStringLiteral("/VLCBar.xml");
    // The channel file is cut off mid-tag, and the TV file is not XML at all. Both can still be
    // read.
    writeFile(channels, "<Bands count=\"4\"><Band id=");
    writeFile(tv, "not a layout");
    coretest::ModalAnswerer answerer;
    QStringList messages;
    keepMessages(answerer, messages, 2);
    frmQuillhavenSuite &form = open();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(answerer.unexpected, 0);
    // Each message is text 4211's counterpart, text 3780, formatted with the path and the
    // ".damaged" name beside it. The test checks containment, so the order of the two messages
    // does not matter.
    for (const QString &path : {channels, tv}) {
        const QString aside = path + QStringLiteral(".damaged");
        EXPECT_TRUE(messages.contains(mdLanguage::LoadLanguageString(3780).arg(path, aside)))
            << path.toStdString();
    }
    EXPECT_EQ(fileBytes(channels + QStringLiteral(".damaged")), QByteArray("<Bands count=\"4\"><Band id="));
    EXPECT_EQ(fileBytes(tv + QStringLiteral(".damaged")), QByteArray("not a layout"));
    // The channel bar keeps the bands it was built with, the TV bar takes the default layout.
    EXPECT_EQ(childWidths(form.cReBarChannels, channelKeys), (std::vector<int>{40, 80, 102, 190}));
    EXPECT_EQ(form.cReBarChannels->BandChild(1), form.cToolbarChannels1);
    // The TV bar falls back to the default layout of three bands with Toolbar1 at index 1. The
    // channel bar keeps the first-run widths and toolbar child it was built with.
    ASSERT_EQ(form.cReBar1->BandCount(), 3);
    EXPECT_EQ(form.cReBar1->BandKey(1), QStringLiteral("Toolbar1"));
    EXPECT_EQ(childWidths(form.cReBar1, tvKeys), (std::vector<int>{150, 150, 260}));
    const QString channelLayout = form.cReBarChannels->GetLayout();
    const QString tvLayout = form.cReBar1->GetLayout();
    form.close();
    ClosingSaves::Finish(&form);
    // The count is still 2 after the close, so writing the layouts anew raises no further
    // messages.
    EXPECT_EQ(answerer.seen.size(), 2);
    EXPECT_EQ(fileBytes(channels), ByteText::ToBytes(channelLayout));
    EXPECT_EQ(fileBytes(tv), ByteText::ToBytes(tvLayout));
}

// A close writes a layout only where its run changed the bar: another copy's layouts saved
// meanwhile stay. Where there was none at the start, it is made only where no other copy made one.
TEST_F(MainWindowTest, ACloseWritesOnlyTheLayoutsItsRunChanged)
{
    const QString channels = dataFolder() + QStringLiteral("/Channelbar.xml");
    const QString tv = dataFolder() + QStringLiteral("/VLCBar.xml");
    // Both cases start from an emptied data folder. In the false case no layout file exists when
    // this run starts, and the other copy's writes create both files.
    for (const bool filesAtStart : {true, false}) {
        SCOPED_TRACE(filesAtStart ? "layout files at the start" : "none at the start");
        QDir(dataFolder()).removeRecursively();
        makeDataFolder();
        if (filesAtStart) {
            frmQuillhavenSuite &first = open();
            first.close();
            ClosingSaves::Finish(&first);
            m_window.reset();
            FirstActivatePending = true;
        }
        frmQuillhavenSuite &form = open();
        // Another copy's close writes its layouts meanwhile.
        const auto ofOtherCopy = [](const ui::ReBar *bar) {
            return ByteText::ToBytes(
                bar->GetLayout().replace(QStringLiteral("chevron=\"y\""), QStringLiteral("chevron=\"n\"")));
        };
        const QByteArray otherChannels = ofOtherCopy(form.cReBarChannels);
        writeFile(channels, otherChannels);
        writeFile(tv, ofOtherCopy(form.cReBar1));
        // This run's user drags a band of the TV bar only.
        form.cReBar1->SetBandChildMinWidth(0, 33);
        emit form.cReBar1->EndBandDrag();
        const QString tvLayout = form.cReBar1->GetLayout();
        form.close();
        ClosingSaves::Finish(&form);
        m_window.reset();
        FirstActivatePending = true;
        // The channel bar was not dragged, so its file must still hold the other copy's bytes. The
        // TV file takes this run's layout.
        EXPECT_EQ(fileBytes(channels), otherChannels);
        EXPECT_EQ(fileBytes(tv), ByteText::ToBytes(tvLayout));
    }
}

// A folder or a FIFO in the file's place can be neither read nor replaced: the start does not wait
// on it, and the close names it in one message.
TEST_F(MainWindowTest, ALayoutThatCannotBeWrittenShowsOneMessageAndTheOtherBarIsSaved)
{
    const QString path = dataFolder() + QStringLiteral("/Channelbar.xml");
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
        QDir(dataFolder()).removeRecursively();
        makeDataFolder();
        // The FIFO is held only for the loop body when that case is chosen. made() confirms it
        // exists before the start opens the window.
        std::optional<testsupport::WaitingFifo> waiting;
        if (fifo) {
            waiting.emplace(path);
            ASSERT_TRUE(waiting->made());
        } else {
            ASSERT_TRUE(QDir().mkpath(path));
        }
        coretest::ModalAnswerer answerer;
        QString message;
        answerer.then([&](QWidget *dialog) {
            message = dialog->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
            dialog->close();
        });
        frmQuillhavenSuite &form = open();
        form.close();
        ClosingSaves::Finish(&form);
        m_window.reset();
        FirstActivatePending = true;
        // Exactly one message appears, with no unexpected dialogs. The path keeps its folder or
        // FIFO and never becomes a regular file, and VLCBar.xml is still written, so one failed
        // bar does not stop the other bar's save.
        EXPECT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(answerer.unexpected, 0);
        EXPECT_TRUE(message.startsWith(mdLanguage::LoadLanguageString(4211) + QStringLiteral("\r\n")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_EQ(QFileInfo(path).isDir(), !fifo);
        EXPECT_FALSE(QFileInfo(path).isFile());
        EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("/VLCBar.xml")));
    }
}

} // namespace mainwindowtest

namespace mainwindowtest {

// A bouquet name that arrives after the window is shown shows whole, and the channel grid's
// columns fill its pane.
TEST_F(MainWindowTest, ChannelCombosShowTheirItemsWholeAndTheGridFillsThePane)
{
    // The window is opened at 1600 by 1000. The item is added after the window is shown, and
    // events are processed so the combo box can resize before it is measured.
    frmQuillhavenSuite &form = open(1600, 1000);
    showView(1);
    form.cboChannels->addItem(QStringLiteral("Favourites"));
    form.cboChannels->setCurrentIndex(form.cboChannels->count() - 1);
    QCoreApplication::processEvents();
    // The style's edit-field rectangle is the room the text actually gets inside the combo's frame
    // and arrow. The check requires the whole of "Favourites" to fit in it.
    QStyleOptionComboBox option;
    option.initFrom(form.cboChannels);
    option.rect = form.cboChannels->rect();
    const QRect field = form.cboChannels->style()->subControlRect(
        QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, form.cboChannels);
    EXPECT_GE(field.width(), form.cboChannels->fontMetrics().horizontalAdvance(QStringLiteral("Favourites")));

    ui::Grid *grid = form.grdThis;
    // Takes the header section just before the index ColumnIndex returns. Its right edge must
    // reach the viewport's width, less one pixel.
    const int title = grid->ColumnIndex(QStringLiteral("beschreibung")) - 1;
    EXPECT_GE(grid->horizontalHeader()->sectionViewportPosition(title) +
                  grid->horizontalHeader()->sectionSize(title),
              grid->viewport()->width() - 1);
}

} // namespace mainwindowtest
