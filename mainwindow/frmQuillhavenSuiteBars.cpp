// The main window's toolbars and rebar bands, built in code at load, and the two rebar layouts
// kept from run to run in Channelbar.xml and VLCBar.xml.
#include "core/helpers/mdLanguage.h"
#include "core/settings/StoredFile.h"
#include "core/settings/mdSettings.h"
#include "mainwindow/ClosingSaves.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/ReBar.h"
#include "platform/ui/Toolbar.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <initializer_list>

namespace qhs {

namespace {

// One button of a toolbar table: a tip by text number (tipText) or a literal tip.
struct ButtonDef
{
    // Key string handed as the last argument to AddButton; the view switcher later finds and
    // presses buttons by these keys.
    const char *key;
    // Nonzero means the tip is loaded through mdLanguage::LoadLanguageString with this number, and
    // the literal tip is ignored; zero means the literal tip is used as it stands.
    qint16 tipText;
    const char *tip;
    // Index into the toolbar's image list; separators and the telnet command buttons use -1, and
    // the telnet bar gets no image list at all.
    int image;
    int style;
    // Defaults to an empty caption; the telnet commands and the view switcher are the tables that
    // set one.
    const char *caption = "";
};

// Short aliases for the toolbar button styles, so each table row fits on one line.
constexpr int Plain = ui::ButtonAutoSize;
constexpr int Separator = ui::ButtonSeparator;
constexpr int Check = ui::ButtonCheck;
constexpr int Group = ui::ButtonCheckGroup;
constexpr int DropDown = ui::ButtonWholeDropDown;

// A separator row has tipText 0, so setUpToolbar takes its empty literal tip, and no image.
ButtonDef sep(const char *key)
{
    return {key, 0, "", -1, Separator};
}

// Image list, display style and size, then the buttons in table order; each tip is looked up
// just before its button is added.
void setUpToolbar(ui::Toolbar *bar, const ui::ImageList *images, int size,
                  std::initializer_list<ButtonDef> buttons, bool displayStyle = true)
{
    // A null image list leaves the bar without one, as the telnet command bar needs.
    if (images)
        bar->SetImageList(images);
    // Passing false skips SetDisplayStyle(0), so the channel-bar button keeps the control's
    // default display style.
    if (displayStyle)
        bar->SetDisplayStyle(0);
    // The toolbar is created before any AddButton; size is 16 or 32 in every call here.
    bar->CreateToolbar(size, false, true, true);
    for (const ButtonDef &button : buttons) {
        // Example: {"Mute", 448, "", 3, Check} takes its tip from text 448, while a sep() row,
        // with tipText 0, takes its empty literal tip.
        const QString tip =
            button.tipText ? mdLanguage::LoadLanguageString(button.tipText) : QString::fromLatin1(button.tip);
        bar->AddButton(tip, button.image, QString(), 0, QString::fromLatin1(button.caption), button.style,
                       QString::fromLatin1(button.key));
    }
}

// Adds a band; width > 0 sets the child's minimum and ideal width.
void addBand(ui::ReBar *bar, QWidget *child, const QString &text, bool newRow, bool fixed, const char *key,
             int width = 0, bool visible = true)
{
    // AddBand returns the band's index, which the setters below need; the key is what
    // BandIndexForKey finds it by later.
    const int index = bar->AddBand(child, text, newRow, fixed, QString::fromLatin1(key));
    // With the default width of 0 the band keeps whatever widths AddBand gave it.
    if (width > 0) {
        bar->SetBandChildMinWidth(index, width);
        bar->SetBandChildIdealWidth(index, width);
    }
    // Bands added hidden stay in the bar, so ShowViewBand can later show them by key.
    if (!visible)
        bar->SetBandVisible(index, false);
}

// Restores a bar from a layout read and checked first, then gives each key's band its fixed child
// widths.
void restoreBar(ui::ReBar *bar, QWidget *parent, const ui::ReBar::Layout &layout, const QStringList &keys,
                const QList<QWidget *> &children, std::initializer_list<int> widths)
{
    // All bands are removed and the rebar created again before the saved layout is applied, so no
    // band from the build in code is left over.
    bar->RemoveAllBands();
    bar->CreateRebar(parent);
    // Keys and children are parallel lists: keys[i] names the band that gets children[i].
    bar->RestoreLayout(layout, keys, children);
    // Widths pair with keys by position, so there must be no more widths than keys; for the
    // channel bar, 26 goes to "ChannelBar", then 80, 102 and 190 go to Channelbar1 to Channelbar3.
    int place = 0;
    for (int width : widths) {
        const int index = bar->BandIndexForKey(keys.at(place++));
        bar->SetBandChildMinWidth(index, width);
        bar->SetBandChildIdealWidth(index, width);
    }
    // Sized once more, after the fixed widths have replaced those stored in the layout.
    bar->RebarSize();
}

} // namespace

// Fallback layout for the TV rebar when VLCBar.xml gives none; its band data names match the keys
// that LoadVLCBarLayout restores against.
const QString frmQuillhavenSuite::DefaultVLCBarLayout = QStringLiteral(
    "<Bands count=\"3\" rowCount=\"1\"><Band id=\"1\" data=\"SubChannelsBar\" left=\"2\" top=\"0\" "
    "right=\"202\" "
    "bottom=\"21\" bandChildMinWidth=\"150\" bandChildIdealWidth=\"150\" chevron=\"y\" text=\"SubChannels\" "
    "fixedBand=\"n\"/><Band id=\"3\" data=\"Toolbar1\" left=\"2\" top=\"0\" right=\"242\" bottom=\"22\" "
    "bandChildMinWidth=\"250\" bandChildIdealWidth=\"250\" chevron=\"y\" text=\"\" fixedBand=\"n\"/><Band "
    "id=\"2\" "
    "data=\"Audiobar\" left=\"246\" top=\"0\" right=\"441\" bottom=\"22\" bandChildMinWidth=\"150\" "
    "bandChildIdealWidth=\"150\" chevron=\"y\" text=\"Audio\" fixedBand=\"n\"/></Bands>");

void frmQuillhavenSuite::BuildChannelToolbars()
{
    // The channel-bar button keeps the control's default display style.
    setUpToolbar(cToolbarChannelBar, &vbalImageListStatus, 16, {{"Refresh", 562, "", 7, Plain}}, false);
    // These toolbars get an image list and size but no buttons; each holds a single combo box,
    // added as a control.
    setUpToolbar(cToolbarChannels1, &ilsTitleIcons, 16, {});
    cToolbarChannels1->AddControl(cboMode);
    setUpToolbar(cToolbarChannels2, &ilsTitleIcons, 16, {});
    cToolbarChannels2->AddControl(cboBouquetMode);
    setUpToolbar(cToolbarChannels3, &ilsTitleIcons, 16, {});
    cToolbarChannels3->AddControl(cboChannels);
    // Each box fills its band: emptied for another receiver and filled again, it keeps its place.
    // One that followed its items would resize itself out of its band a moment after each change.
    for (QComboBox *box : {cboMode, cboBouquetMode, cboChannels}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
        box->setSizePolicy(QSizePolicy::Expanding, box->sizePolicy().verticalPolicy());
    }
}

void frmQuillhavenSuite::BuildChannelRebar()
{
    // Each channel band starts its own row, so the four bars stack one above another.
    cReBarChannels->CreateRebar(pctChannels);
    // 40 is the width at build time; a restored layout uses 26 for this band.
    addBand(cReBarChannels, cToolbarChannelBar, QString(), true, false, "ChannelBar", 40);
    addBand(cReBarChannels, cToolbarChannels1, QString(), true, false, "Channelbar1", 80);
    addBand(cReBarChannels, cToolbarChannels2, QString(), true, false, "Channelbar2", 102);
    addBand(cReBarChannels, cToolbarChannels3, QString(), true, false, "Channelbar3", 190);
    cReBarChannels->RebarSize();
}

void frmQuillhavenSuite::BuildViewToolbars()
{
    // Splash marks the startup stages while the view toolbars are built.
    Splash("16");
    setUpToolbar(cToolbarTimerManager, &vbalImageListTimerManager, 32,
                 {{"AddNewTimer", 415, "", 0, Plain},
                  sep("sep0"),
                  {"EditTimer", 416, "", 1, Plain},
                  sep("sep1"),
                  {"CleanUpTimerlist", 417, "", 2, Plain},
                  sep("sep2"),
                  {"DeleteTimer", 418, "", 3, Plain},
                  sep("sep3"),
                  {"DeleteAllTimer", 419, "", 4, Plain}});
    Splash("16b");
    // Both screenshot buttons drop down a menu, and APR is a checkable toggle.
    setUpToolbar(cToolbarCorvath, &vbalImageListTimerManager, 32,
                 {{"GetScreenShot", 422, "", 5, DropDown},
                  {"APR", 423, "", 6, Check},
                  {"ShowRC", 424, "", 8, Plain},
                  sep("sep1"),
                  {"SaveScreenShot", 425, "", 7, DropDown}});
    Splash("16c");
    setUpToolbar(cToolbarVideoManager, &ImageListVideoManager, 32,
                 {{"GetRecList", 428, "", 0, Plain},
                  sep("sep1"),
                  {"DownloadMovie", 429, "", 1, Plain},
                  {"CancelDownload", 430, "", 2, Plain},
                  sep("sep2"),
                  {"RenameMovie", 431, "", 3, Plain},
                  sep("sep3"),
                  {"DeleteMovie", 432, "", 4, Plain},
                  sep("sep4"),
                  {"RecoverMovies", 433, "", 7, Plain},
                  sep("sep5"),
                  {"SortMovies", 434, "", 8, Plain}});
    // This 16-pixel bar does not go into the main rebar but into its own rebar, created right
    // after it.
    setUpToolbar(cToolbarDownloadMovie, &ImageList3, 16,
                 {{"StartDownload", 435, "", 3, Plain},
                  sep("sep2"),
                  {"CancelCurrentDownload", 436, "", 0, Plain},
                  sep("sep23"),
                  {"Delete", 437, "", 5, Plain},
                  sep("sep25"),
                  {"Cleanup", 438, "", 10, Plain},
                  sep("sep26"),
                  {"OpenQueueFile", 2650, "", 8, Plain},
                  {"SaveQueueFile", 2651, "", 9, Plain}});
    cReBarDownloadMovie->CreateRebar(pctTopVideoManagerRightBottom);
    addBand(cReBarDownloadMovie, cToolbarDownloadMovie, QString(), true, false, "MovieBar");
    cReBarDownloadMovie->RebarSize();
    Splash("16d");
    // The telnet bar has text buttons only; each caption carries the command text, which for ls
    // and df differs from the tip.
    setUpToolbar(cToolbarTelnet, nullptr, 16,
                 {{"Clear", 0, "Clear", -1, Plain, "clear"},
                  {"ls", 0, "ls -al", -1, Plain, "ls -al"},
                  {"Mem", 0, "Memory", -1, Plain, "Memory"},
                  {"df", 0, "df", -1, Plain, "df -k"},
                  {"Top", 0, "top", -1, Plain, "top"},
                  {"ps", 0, "ps", -1, Plain, "ps"}});
}

void frmQuillhavenSuite::BuildViewSwitcher()
{
    // The telnet button joins the view group only when the telnet view shows the in-window terminal.
    const int telnetStyle = TerminalInWindow() ? Group : Plain;
    // Vistrel goes in through setUpToolbar, which also creates the toolbar; the other view buttons
    // are appended below without creating it a second time.
    setUpToolbar(cToolbarHaupt, &ilsTitleIcons, 32, {{"Vistrel", 0, "Vistrel", 0, Group, "Vistrel"}});
    // The button just added is the last one, so ButtonCount() - 1 is its index; the TV view starts
    // pressed.
    cToolbarHaupt->SetButtonPressed(cToolbarHaupt->ButtonCount() - 1, true);
    // These tips are literal, so nothing is looked up; the Telnet style was fixed above, before
    // the first button was added.
    for (const ButtonDef &button :
         {ButtonDef{"Marrowby", 0, "Marrowby", 1, Group, "Marrowby"},
          ButtonDef{"TimerManager", 0, "TimerManager", 2, Group, "TimerManager"},
          ButtonDef{"Corvath", 0, "Corvath", 6, Group, "Corvath"},
          ButtonDef{"Telnet", 0, "Telnet Session", 3, telnetStyle, "Telnet Session"}})
        cToolbarHaupt->AddButton(QString::fromLatin1(button.tip), button.image, QString(), 0,
                                 QString::fromLatin1(button.caption), button.style,
                                 QString::fromLatin1(button.key));
}

void frmQuillhavenSuite::BuildMainRebar()
{
    // The logo box is sized to the animated logo before it becomes a fixed band beside the menu
    // bar.
    pctLogo->SetBorderStyle(0);
    pctLogo->resize(AnimatedLogo->size());
    cReBarHaupt->CreateRebar(pctMain);
    addBand(cReBarHaupt, tbrMenu, QString(), true, false, "MenuBar");
    addBand(cReBarHaupt, pctLogo, QString(), false, true, "Logo");
    addBand(cReBarHaupt, cToolbarHaupt, QString(), true, false, "Haupt");
    // The profile box shares the switcher's row; its label is text 911 followed by a colon.
    addBand(cReBarHaupt, cboProfiles, mdLanguage::LoadLanguageString(911) + QStringLiteral(":"), false, false,
            "MenuProfiles", 200);
    // The four view toolbars start hidden on their own rows; ShowViewBand shows at most one of
    // them, by key.
    addBand(cReBarHaupt, cToolbarTimerManager, QString(), true, false, "TimerManager", 0, false);
    addBand(cReBarHaupt, cToolbarTelnet, QString(), true, false, "TelnetCommands", 0, false);
    addBand(cReBarHaupt, cToolbarCorvath, QString(), true, false, "Corvath", 0, false);
    addBand(cReBarHaupt, cToolbarVideoManager, QString(), true, false, "VideoManager", 0, false);
    cReBarHaupt->RebarSize();
}

void frmQuillhavenSuite::BuildTVToolbar()
{
    setUpToolbar(cToolbar1, &vbalImageList1, 16,
                 {{"StartTV", 445, "", 0, Plain},
                  sep("sep0"),
                  {"StopTV", 446, "", 1, Plain},
                  sep("sep1"),
                  {"RecordStream", 447, "", 2, DropDown},
                  sep("sep2"),
                  {"Mute", 448, "", 3, Check}});
    // The volume control sits after Mute, so the buttons after it have to be added once it is in
    // place.
    cToolbar1->AddControl(pctVol);
    for (const ButtonDef &button : {sep("sep3"), ButtonDef{"Max", 449, "", 10, Check}, sep("sep4"),
                                    ButtonDef{"AOT", 450, "", 5, Check}}) {
        // Separators, with tipText 0, get an empty tip here, and every button here gets an empty
        // caption.
        const QString tip = button.tipText ? mdLanguage::LoadLanguageString(button.tipText) : QString();
        cToolbar1->AddButton(tip, button.image, QString(), 0, QString(), button.style,
                             QString::fromLatin1(button.key));
    }
}

void frmQuillhavenSuite::BuildTVRebar()
{
    cReBar1->CreateRebar(pctTV);
    // Sub-channels and audio share one row; Toolbar1 starts a new one.
    addBand(cReBar1, cboSubChannels, QStringLiteral("SubChannels"), false, false, "SubChannelsBar", 150);
    addBand(cReBar1, cboAudio, QStringLiteral("Audio"), false, false, "Audiobar", 150);
    addBand(cReBar1, cToolbar1, QString(), true, false, "Toolbar1", 225);
    cReBar1->RebarSize();
}

void frmQuillhavenSuite::BuildEPGBars()
{
    setUpToolbar(cToolbarEPG, &vbalImageList1, 16,
                 {{"EPGList", 457, "", 11, Plain},
                  sep("sep0"),
                  {"AddToTimerlist", 458, "", 6, Plain},
                  sep("sep1"),
                  {"SearchEPGList", 459, "", 12, Check}});
    Splash("21b");
    cReBarEPG->CreateRebar(pctEPG);
    // The search box sits beside the EPG toolbar, with text 1706 and a colon as its label.
    addBand(cReBarEPG, cToolbarEPG, QString(), true, false, "Toolbar", 225);
    addBand(cReBarEPG, txtEPGSearch, mdLanguage::LoadLanguageString(1706) + QStringLiteral(":"), false, false,
            "EPGSearch", 225);
    cReBarEPG->RebarSize();
}

void frmQuillhavenSuite::LoadChannelBarLayout()
{
    // The bar is handed to the first layout file before the read, so this happens even when no
    // file can be read.
    m_layoutFiles[0].Watch(cReBarChannels);
    const std::optional<ui::ReBar::Layout> layout = m_layoutFiles[0].Read();
    // Without a stored layout the bands built by BuildChannelRebar stay as they are; there is no
    // default layout for this bar.
    if (!layout)
        return;
    // The boxes become band children themselves: their rows keep the height of the toolbars that
    // held them, so the boxes stand as far apart as at the first start.
    const int rowHeight = cToolbarChannels1->sizeHint().height();
    const QStringList keys{QStringLiteral("ChannelBar"), QStringLiteral("Channelbar1"),
                           QStringLiteral("Channelbar2"), QStringLiteral("Channelbar3")};
    // The restored children are the combo boxes themselves, not the toolbars that held them at
    // build time.
    restoreBar(cReBarChannels, pctChannels, *layout, keys,
               {cToolbarChannelBar, cboMode, cboBouquetMode, cboChannels}, {26, 80, 102, 190});
    // mid(1) skips "ChannelBar", so only the three combo-box bands get the row height.
    for (const QString &key : keys.mid(1))
        cReBarChannels->SetBandChildMinHeight(cReBarChannels->BandIndexForKey(key), rowHeight);
    // Sized again, because restoreBar sized the bar before the heights were set.
    cReBarChannels->RebarSize();
}

void frmQuillhavenSuite::LoadVLCBarLayout()
{
    const QStringList keys{QStringLiteral("SubChannelsBar"), QStringLiteral("Audiobar"),
                           QStringLiteral("Toolbar1")};
    // As with the channel bar, the TV rebar is handed to its layout file before the read.
    m_layoutFiles[1].Watch(cReBar1);
    std::optional<ui::ReBar::Layout> layout = m_layoutFiles[1].Read();
    // No file, or a damaged one: the default layout rather than a bar without bands.
    if (!layout)
        layout = ui::ReBar::ParseLayout(DefaultVLCBarLayout);
    // Toolbar1 is set to 260, whatever width the stored or default layout gives it.
    restoreBar(cReBar1, pctTV, *layout, keys, {cboSubChannels, cboAudio, cToolbar1}, {150, 150, 260});
}

std::optional<StoredFileWorker::File> frmQuillhavenSuite::ClosingLayout(std::size_t which) const
{
    // 0 selects the channel rebar, and any other value selects the TV rebar.
    return m_layoutFiles.at(which).Closing(*(which == 0 ? cReBarChannels : cReBar1));
}

void frmQuillhavenSuite::SaveChannelBarLayout()
{
    // The channel rebar's layout goes to Channelbar.xml, the TV rebar's to VLCBar.xml below.
    SaveBarLayout(cReBarChannels->GetLayout(), QStringLiteral("Channelbar.xml"));
}

void frmQuillhavenSuite::SaveVLCBarLayout()
{
    SaveBarLayout(cReBar1->GetLayout(), QStringLiteral("VLCBar.xml"));
}

void frmQuillhavenSuite::SaveBarLayout(const QString &layoutText, const QString &fileName)
{
    // The new text replaces the old file only once it is written whole.
    const StoredFileWorker::File file = ClosingSaves::LayoutFile(layoutText, fileName);
    // TryWrite returns an error that tests true only when the write fails, and only then is a
    // message shown over this window.
    if (const StoredFileError error = StoredFile::TryWrite(file.path, file.bytes, file.options))
        ClosingSaves::ShowLayoutError(this, error);
}

} // namespace qhs
