// The main menu, the pop-up menus and their click handlers, and the routing of the controls'
// events to the views.
#include "core/errors/ErrorPattern.h"
#include "core/helpers/mdLanguage.h"
#include "mainwindow/TelnetPaneView.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/Grid.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"
#include "recordings/DownloadsView.h"
#include "recordings/RecordingsView.h"
#include "recordings/ScreenshotsView.h"
#include "terminal/VT100Control.h"
#include "tv/ChannelsView.h"
#include "tv/LiveTVView.h"
#include "tv/TimersView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

namespace qhs {

namespace {

// One entry of a menu table: caption by text number (text > 0) followed by the literal, or the
// literal alone ("-" a separator).
struct Entry
{
    // The key names the item when it is clicked, and whether it contains "(" decides whether it is
    // a group or a child.
    const char *key;
    qint16 text;
    const char *literal;
    int icon;
};

// Adds a table of groups and entries: a group is an entry whose key has no "(".
void addEntries(ui::PopupMenu &menu, std::initializer_list<Entry> entries)
{
    // group starts at 0, so a child listed before any group is added under parent 0, the same
    // parent that groups get.
    int group = 0;
    for (const Entry &entry : entries) {
        const QString key = QString::fromLatin1(entry.key);
        // Example: text 512 with the literal "\tAlt+Q" gives the language string followed by the
        // shortcut; text 0 with "Suchoptionen" gives the literal alone.
        const QString caption = (entry.text > 0 ? mdLanguage::LoadLanguageString(entry.text) : QString()) +
                                QString::fromLatin1(entry.literal);
        const bool top = !key.contains(QLatin1Char('('));
        // Children go under the most recent group, so each group's entries must follow it in the
        // table; a group gets parent 0.
        const int number = menu.AddItem(caption, QString(), 0, top ? 0 : group, entry.icon, false, true, key);
        if (top)
            group = number;
    }
}

} // namespace

void frmQuillhavenSuite::pCreateMenu()
{
    Proc("frmQuillhavenSuite", "pCreateMenu", [&] {
        // The pop-up menu has the image list, which its entries' icon numbers draw from; the main
        // menu gets no image list.
        m_cMenuPopUp = std::make_unique<ui::PopupMenu>();
        m_cMenuPopUp->SetImageList(&vbalImageList1);
        m_cMenuPopUp->SetOwner(this);
        addEntries(*m_cMenuPopUp, {
                                      {"VLCPopup", 500, "", -1},
                                      {"vlcPopUp(0)", 501, "", -1},
                                      {"vlcPopUp(1)", 502, "", -1},
                                      {"vlcPopUp(2)", 503, "", -1},
                                      {"EPGPopUp", 504, "", -1},
                                      {"epgPopUp(0)", 458, "", 6},
                                      {"epgPopUp(1)", 0, "-", -1},
                                      {"epgPopUp(2)", 505, "", 12},
                                      {"EPGSearchPopUp", 0, "Suchoptionen", -1},
                                      {"epgSearchPopUp(0)", 458, "", 6},
                                      {"epgSearchPopUp(1)", 0, "-", -1},
                                      {"epgSearchPopUp(2)", 505, "", 5},
                                      {"CorvathPopUp", 0, "Corvath", -1},
                                      {"CorvathPopUp(0)", 506, "", -1},
                                      {"CorvathPopUp(1)", 507, "", -1},
                                      {"CorvathPopUp(2)", 508, "", -1},
                                      {"CorvathPopUp1", 0, "Corvath", -1},
                                      {"CorvathPopUp1(0)", 509, "", -1},
                                      {"CorvathPopUp1(1)", 510, "", -1},
                                  });
        connect(m_cMenuPopUp.get(), &ui::PopupMenu::Click, this, &frmQuillhavenSuite::m_cMenuPopUp_Click);

        m_cMenu = std::make_unique<ui::PopupMenu>();
        // Items appear in the order of the table, not in the order of their key numbers, so
        // "mnuExtras(5)" and "mnuExtras(1)" are the separators between (0), (3) and (2).
        addEntries(*m_cMenu, {
                                 {"mnuFileTOP", 511, "", -1},
                                 {"mnuFile(0)", 512, "\tAlt+Q", -1},
                                 {"mnuExtras", 513, "", -1},
                                 {"mnuExtras(0)", 514, "", -1},
                                 {"mnuExtras(5)", 0, "-", -1},
                                 {"mnuExtras(3)", 563, "", -1},
                                 {"mnuExtras(1)", 0, "-", -1},
                                 {"mnuExtras(2)", 515, "", -1},
                                 {"mnuHelp", 516, "", -1},
                                 {"mnuHelp(0)", 517, "", -1},
                             });
        // The exit entry's "Alt+Q" works on the window too.
        m_cMenu->SetOwner(this);
        connect(m_cMenu.get(), &ui::PopupMenu::Click, this, &frmQuillhavenSuite::m_cMenu_Click);
    });
}

void frmQuillhavenSuite::ShowPopUp(const QString &groupKey, const QPoint &screenPos)
{
    // groupKey is one of the pop-up's group keys, such as "EPGPopUp", and only that group's
    // entries are shown.
    m_cMenuPopUp->ShowPopupMenu(groupKey, screenPos);
}

void frmQuillhavenSuite::m_cMenu_Click(int ItemNumber)
{
    // Separators and group keys match none of the branches and do nothing; this handler does not
    // run under Proc.
    const QString key = m_cMenu->ItemKey(ItemNumber);
    if (key == QLatin1String("mnuFile(0)"))
        TimerUnload.start();
    else if (key == QLatin1String("mnuExtras(0)"))
        Options();
    else if (key == QLatin1String("mnuExtras(2)"))
        Channels().CheckForUpdate(true);
    else if (key == QLatin1String("mnuExtras(3)"))
        ShowLanguages();
    else if (key == QLatin1String("mnuHelp(0)"))
        ShowAbout();
}

void frmQuillhavenSuite::m_cMenuPopUp_Click(int ItemNumber)
{
    Proc("frmQuillhavenSuite", "m_cMenuPopUp_Click", [&] {
        const QString key = m_cMenuPopUp->ItemKey(ItemNumber);
        auto text = [](ui::Grid *grid, int column) {
            // Reads the given column of the grid's currently selected row as text.
            return grid->CellValue(grid->SelectedRow(), column).toString();
        };
        // Puts a title into the search box and runs the search with an emptied hit list.
        auto searchAgain = [&](const QString &title) {
            txtEPGSearch->setText(title);
            txtEPGSearch->setEnabled(true);
            txtEPGSearch->setFocus();
            // Redraw is turned off only around the Clear.
            grdThisEPGSearch->SetRedraw(false);
            grdThisEPGSearch->Clear();
            grdThisEPGSearch->SetRedraw(true);
        };
        if (key == QLatin1String("epgPopUp(0)")) {
            // A SelectedRow of 0 leaves the item without effect.
            if (grdThisEPG->SelectedRow() != 0)
                // The channel the EPG was loaded for, not the channel row selected since.
                Timers().AddToTimerlist(text(grdThisEPG, 2), Channels().EPGChannelName(),
                                        Channels().EPGChannelReference(), text(grdThisEPG, 6),
                                        text(grdThisEPG, 7));
        } else if (key == QLatin1String("epgPopUp(2)")) {
            if (grdThisEPG->SelectedRow() != 0) {
                // The search button is shown pressed and the search grid replaces the EPG grid in
                // the same rectangle, as if the search had been started from the toolbar.
                cToolbarEPG->SetButtonPressed(QStringLiteral("SearchEPGList"), true);
                searchAgain(text(grdThisEPG, 2));
                grdThisEPG->hide();
                grdThisEPGSearch->show();
                // The search reads the box, which now holds the title just put there.
                Channels().SearchEPG(txtEPGSearch->text());
            }
        } else if (key == QLatin1String("epgSearchPopUp(0)")) {
            // Unlike the EPG list, a search hit carries its own channel name and reference in
            // columns 3 and 4.
            if (grdThisEPGSearch->SelectedRow() != 0)
                Timers().AddToTimerlist(text(grdThisEPGSearch, 2), text(grdThisEPGSearch, 3),
                                        text(grdThisEPGSearch, 4), text(grdThisEPGSearch, 6),
                                        text(grdThisEPGSearch, 7));
        } else if (key == QLatin1String("epgSearchPopUp(2)")) {
            if (grdThisEPGSearch->SelectedRow() != 0) {
                searchAgain(text(grdThisEPGSearch, 2));
                Channels().SearchEPG(txtEPGSearch->text());
            }
        } else if (key == QLatin1String("CorvathPopUp(0)")) {
            // Items 0, 1 and 2 pass 1, 0 and 2 to GetScreenShot.
            Screenshots().GetScreenShot(1);
        } else if (key == QLatin1String("CorvathPopUp(1)")) {
            Screenshots().GetScreenShot(0);
        } else if (key == QLatin1String("CorvathPopUp(2)")) {
            Screenshots().GetScreenShot(2);
        } else if (key == QLatin1String("CorvathPopUp1(0)")) {
            Screenshots().SaveScreenShot(false);
        } else if (key == QLatin1String("CorvathPopUp1(1)")) {
            Screenshots().SetScreenShotAsWallpaper();
        }
    });
}

// Each view is looked up through its accessor when the event fires, not when it is connected.
void frmQuillhavenSuite::RouteEvents()
{
    connect(cToolbarChannelBar, &ui::Toolbar::ButtonClick, this,
            [this](int index) { Channels().cToolbarChannelBar_ButtonClick(index); });
    connect(cToolbarEPG, &ui::Toolbar::ButtonClick, this,
            [this](int index) { Channels().cToolbarEPG_ButtonClick(index); });
    connect(cToolbar1, &ui::Toolbar::ButtonClick, this,
            [this](int index) { LiveTV().cToolbar1_ButtonClick(index); });
    connect(cToolbar1, &ui::Toolbar::DropDownPress, this,
            [this](int index, const QPoint &at) { LiveTV().cToolbar1_DropDownPress(index, at); });
    connect(cToolbarTimerManager, &ui::Toolbar::ButtonClick, this,
            [this](int index) { Timers().cToolbarTimerManager_ButtonClick(index); });
    connect(cToolbarVideoManager, &ui::Toolbar::ButtonClick, this,
            [this](int index) { Recordings().cToolbarVideoManager_ButtonClick(index); });
    connect(cToolbarDownloadMovie, &ui::Toolbar::ButtonClick, this,
            [this](int index) { Downloads().cToolbarDownloadMovie_ButtonClick(index); });
    connect(cToolbarCorvath, &ui::Toolbar::ButtonClick, this,
            [this](int index) { Screenshots().cToolbarCorvath_ButtonClick(index); });
    connect(cToolbarCorvath, &ui::Toolbar::DropDownPress, this,
            [this](int index, const QPoint &at) { Screenshots().cToolbarCorvath_DropDownPress(index, at); });
    connect(pctScreenShotPlaceHolder, &ui::PictureBox::MouseUp, this,
            [this](qint16 b, qint16 s, float x, float y) {
                Screenshots().pctScreenShotPlaceHolder_MouseUp(b, s, x, y);
            });
    connect(cToolbarTelnet, &ui::Toolbar::ButtonClick, this,
            [this](int index) { TelnetPane().cToolbarTelnet_ButtonClick(index); });
    connect(VT100Control1, &VT100Control::SendData, this,
            [this](const QString &data) { TelnetPane().VT100Control1_SendData(data); });
    connect(cToolbarHaupt, &ui::Toolbar::ButtonClick, this, &frmQuillhavenSuite::cToolbarHaupt_ButtonClick);
    // activated fires only for a choice made by the user, not when the selection is changed in
    // code.
    connect(cboProfiles, &QComboBox::activated, this, &frmQuillhavenSuite::cboProfiles_Click);
    connect(Slider2, &QSlider::valueChanged, this, [this] { LiveTV().Slider2_Scroll(); });
    connect(grdThisEPG, &ui::Grid::MouseDown, this,
            [this](int b, int s, int x, int y) { Channels().grdThisEPG_MouseDown(b, s, x, y); });
    connect(grdThisEPGSearch, &ui::Grid::MouseDown, this,
            [this](int b, int s, int x, int y) { Channels().grdThisEPGSearch_MouseDown(b, s, x, y); });
    connect(&Timer1, &QTimer::timeout, this, [this] { Recordings().Timer1_Timer(); });
    connect(&TimerEPGInfo, &QTimer::timeout, this, [this] { Channels().TimerEPGInfo_Timer(); });
    connect(&TimerUpdateTVListData, &QTimer::timeout, this,
            [this] { Channels().TimerUpdateTVListData_Timer(); });
    connect(&TimerUnload, &QTimer::timeout, this, &frmQuillhavenSuite::TimerUnload_Timer);
    // After a band drag the panes follow the bars' new heights.
    for (ui::ReBar *bar : {cReBar1, cReBarChannels, cReBarEPG, cReBarHaupt})
        connect(bar, &ui::ReBar::EndBandDrag, this, &frmQuillhavenSuite::Form_Resize);
    // The unary + turns each captureless lambda into a plain function pointer, so the
    // initializer_list has one element type; the views are bound in the order listed.
    for (auto bind : {+[](frmQuillhavenSuite &f) { f.Channels().Bind(); },
                      +[](frmQuillhavenSuite &f) { f.LiveTV().Bind(); },
                      +[](frmQuillhavenSuite &f) { f.Timers().Bind(); },
                      +[](frmQuillhavenSuite &f) { f.Recordings().Bind(); },
                      +[](frmQuillhavenSuite &f) { f.Downloads().Bind(); },
                      +[](frmQuillhavenSuite &f) { f.Screenshots().Bind(); },
                      +[](frmQuillhavenSuite &f) { f.TelnetPane().Bind(); }})
        bind(*this);
}

} // namespace qhs
