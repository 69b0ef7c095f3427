/*
 * Builds the options dialog as a tab strip over two pages. The first page holds five rows, each
 * with an icon, a bold heading with an etched rule, a description and a button; the second page is
 * a text page about the plugin. Form_Load, run last in the constructor, sets the icons, fits both
 * pages to the strip's client area and fills texts from language strings, moving the profiles
 * heading's rule to fit the translated width. Changing tabs shows one page and hides the other.
 * The buttons open the profiles dialog or a new settings dialog, each inside Proc with this
 * module's name.
 */
#include "core/dialogs/frmOptions.h"

#include "core/dialogs/frmOptionsCorvath.h"
#include "core/dialogs/frmOptionsMarrowby.h"
#include "core/dialogs/frmOptionsTelnetSession.h"
#include "core/dialogs/frmOptionsVistrel.h"
#include "core/errors/ErrorPattern.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/frmProfiles.h"
#include "platform/ui/TabStrip.h"
#include "platform/ui/TabStripBackground.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace qhs {

namespace {

// Serves both as the dialog's object name and as the module name passed to Proc.
const char *const Module = "frmOptions";
// The vertical step between rows, so row g starts at 12 + 62·g: at 12, 74, 136, 198 and 260.
constexpr int GroupHeight = 62;

// The etched rule beside a heading: a gray line with a white line one pixel below it.
void etchedRule(QWidget *parent, int index, int x, int y, int width)
{
    // The two lines are named Line1_(2·index) and Line1_(2·index+1), so row 1 gives Line1_2 and
    // Line1_3, the names Form_Load looks up to move that rule.
    auto *gray = new QFrame(parent);
    gray->setObjectName(QStringLiteral("Line1_%1").arg(index * 2));
    gray->setGeometry(x, y, width, 1);
    gray->setStyleSheet(QStringLiteral("background: #808080"));
    auto *white = new QFrame(parent);
    white->setObjectName(QStringLiteral("Line1_%1").arg(index * 2 + 1));
    white->setGeometry(x, y + 1, width, 1);
    white->setStyleSheet(QStringLiteral("background: #ffffff"));
}

} // namespace

frmOptions::frmOptions(QWidget *parent, const QList<QIcon> &titleIcons)
    : QDialog(parent), m_titleIcons(titleIcons)
{
    setObjectName(QLatin1String(Module));
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(470, 420);
    TabStrip1 = new ui::TabStrip(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1->AddTab(QStringLiteral("Settings"));
    TabStrip1->AddTab(QStringLiteral("Settings for Remote Plugin"));
    TabStrip1->setGeometry(8, 8, 454, 366);
    for (int i = 0; i < 2; ++i) {
        pctPanel[i] = new ui::TabStripBackground(this);
        pctPanel[i]->setObjectName(QStringLiteral("pctPanel_%1").arg(i));
    }
    // Only the first page is visible at the start; TabStrip1_Click swaps the pages later.
    pctPanel[1]->hide();
    QWidget *page = pctPanel[0];

    // One group per row: icon, heading with its rule, description, button at the right.
    struct Group
    {
        // Both the slot in Label1 and the number in the heading's object name.
        int headingIndex;
        const char *heading;
        QLabel **description;
        int descriptionIndex; // -1: the description is Label2
        const char *descriptionText;
        QLabel **image;
        const char *imageName;
        QPushButton **button;
        const char *buttonName;
        const char *buttonText;
    };
    // The order of the entries sets the order of the rows: the Command4 row first and the profiles
    // row (Command1) second. Headings fill Label1 slots 2, 0, 3, 6 and 7, and descriptions fill 4,
    // 1, 5 and 8; the Command3 row's description goes to Label2 instead.
    const Group groups[5] = {
        {2, "Vistrel", nullptr, 4, "Settings for Vistrel", &Image3, "Image3", &Command4, "Command4",
         "&Settings"},
        {0, "Dreambox Profiles", nullptr, 1, "Create and manage your profiles", &Image2, "Image2", &Command1,
         "Command1", "&Profiles"},
        {3, "Telnet Session", &Label2, -1, "Settings for Telnet Session", &Image1, "Image1", &Command3,
         "Command3", "&Settings"},
        {6, "Marrowby", nullptr, 5, "Settings for Marrowby", &Image4, "Image4", &Command5, "Command5",
         "&Settings"},
        {7, "Corvath", nullptr, 8, "Settings for Corvath", &Image5, "Image5", &Command6, "Command6",
         "&Settings"},
    };
    for (int g = 0; g < 5; ++g) {
        const Group &group = groups[g];
        const int top = 12 + g * GroupHeight;
        auto *image = new QLabel(page);
        image->setObjectName(QLatin1String(group.imageName));
        image->setGeometry(10, top, 32, 32);
        *group.image = image;
        auto *heading = new QLabel(QString::fromLatin1(group.heading), page);
        heading->setObjectName(QStringLiteral("Label1_%1").arg(group.headingIndex));
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        // Sizing the heading to its text gives the width that the rule's start and length are
        // worked out from.
        heading->adjustSize();
        heading->move(50, top);
        Label1[group.headingIndex] = heading;
        // The rule starts 6 pixels after the heading, at its vertical middle, and ends at x 420.
        // For a heading 100 pixels wide, it starts at x 156 and is 264 pixels long.
        etchedRule(page, g, 56 + heading->width(), top + heading->height() / 2, 420 - 56 - heading->width());
        auto *description = new QLabel(QString::fromLatin1(group.descriptionText), page);
        if (group.descriptionIndex >= 0) {
            description->setObjectName(QStringLiteral("Label1_%1").arg(group.descriptionIndex));
            Label1[group.descriptionIndex] = description;
        } else {
            description->setObjectName(QStringLiteral("Label2"));
            *group.description = description;
        }
        // The description sits 22 pixels below the heading, and the button 18 pixels below it at
        // the right, at x 310.
        description->setGeometry(50, top + 22, 250, 20);
        auto *button = new QPushButton(QString::fromLatin1(group.buttonText), page);
        button->setObjectName(QLatin1String(group.buttonName));
        button->setGeometry(310, top + 18, 110, 25);
        *group.button = button;
    }
    // Must run before Form_Load, which sets Image6 and both Label3 texts.
    BuildPluginPage();
    Command2 = new QPushButton(QStringLiteral("&Close"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // The close button belongs to the dialog rather than a page, so it shows under both tabs.
    Command2->setGeometry(352, 384, 110, 25);
    Command2->setDefault(true);

    // A change of tab goes to TabStrip1_Click, which swaps the visible page.
    connect(TabStrip1, &ui::TabStrip::currentChanged, this, &frmOptions::TabStrip1_Click);
    connect(Command1, &QPushButton::clicked, this, &frmOptions::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmOptions::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmOptions::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmOptions::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &frmOptions::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &frmOptions::Command6_Click);
    // Runs last, because it reaches every widget made above.
    Form_Load();
}

// The second page tells what the receiver plugin does; the plugin itself has nothing to set here.
void frmOptions::BuildPluginPage()
{
    // The rule here uses index 5, giving Line1_10 and Line1_11, which do not clash with the first
    // page's Line1_0 to Line1_9.
    QWidget *page = pctPanel[1];
    Image6 = new QLabel(page);
    Image6->setObjectName(QStringLiteral("Image6"));
    Image6->setGeometry(10, 12, 32, 32);
    auto *heading = new QLabel(QStringLiteral("Quillhaven"), page);
    heading->setObjectName(QStringLiteral("Label3_0"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->adjustSize();
    heading->move(50, 12);
    etchedRule(page, 5, 56 + heading->width(), 12 + heading->height() / 2, 420 - 56 - heading->width());
    // Two wrapping text blocks, each 60 pixels tall, placed 64 pixels apart below the heading.
    for (int i = 0; i < 2; ++i) {
        Label3[i] = new QLabel(page);
        Label3[i]->setObjectName(QStringLiteral("Label3_%1").arg(i + 1));
        Label3[i]->setWordWrap(true);
        Label3[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Label3[i]->setGeometry(50, 34 + i * 64, 370, 60);
    }
}

void frmOptions::Form_Load()
{
    Proc(Module, "Form_Load", [&] {
        // Item numbers start at 1. Any number beyond the list's size falls back to the style's
        // icon, so with three icons given, items 1 and 2 come from the list and item 7 uses its
        // fallback.
        auto titleIcon = [this](int item, QStyle::StandardPixmap fallback) {
            return item <= m_titleIcons.size() ? m_titleIcons.at(item - 1) : style()->standardIcon(fallback);
        };
        Image3->setPixmap(titleIcon(1, QStyle::SP_ComputerIcon).pixmap(32, 32));
        Image4->setPixmap(titleIcon(2, QStyle::SP_DirIcon).pixmap(32, 32));
        Image5->setPixmap(titleIcon(7, QStyle::SP_DesktopIcon).pixmap(32, 32));
        Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
        Image2->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(32, 32));
        Image6->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
        // Both pages cover exactly the strip's client area, so whichever one is shown fills the
        // space below the tabs.
        for (auto *panel : pctPanel)
            panel->setGeometry(TabStrip1->ClientLeft(), TabStrip1->ClientTop(), TabStrip1->ClientWidth(),
                               TabStrip1->ClientHeight());
        setWindowTitle(mdLanguage::LoadLanguageString(900));
        TabStrip1->tabBar()->setTabText(0, mdLanguage::LoadLanguageString(901));
        TabStrip1->tabBar()->setTabText(1, mdLanguage::LoadLanguageString(902));
        Label1[4]->setText(mdLanguage::LoadLanguageString(903));
        Label1[1]->setText(mdLanguage::LoadLanguageString(904));
        Label2->setText(mdLanguage::LoadLanguageString(905));
        Label1[5]->setText(mdLanguage::LoadLanguageString(906));
        Label1[8]->setText(mdLanguage::LoadLanguageString(907));
        Command2->setText(mdLanguage::LoadLanguageString(908));
        // The four settings buttons share one caption.
        for (QPushButton *button : {Command3, Command4, Command5, Command6})
            button->setText(mdLanguage::LoadLanguageString(909));
        Command1->setText(mdLanguage::LoadLanguageString(910));
        // The profiles heading is resized to its translated text, so the rule below can be placed
        // after its new width.
        Label1[0]->setText(mdLanguage::LoadLanguageString(911));
        Label1[0]->adjustSize();
        // The profiles heading is translated: its rule starts after the text it now has.
        for (auto *line :
             {findChild<QFrame *>(QStringLiteral("Line1_2")), findChild<QFrame *>(QStringLiteral("Line1_3"))})
            line->setGeometry(56 + Label1[0]->width(), line->y(), 420 - 56 - Label1[0]->width(), 1);
        Label3[0]->setText(mdLanguage::LoadLanguageString(3603));
        Label3[1]->setText(mdLanguage::LoadLanguageString(3604));
    });
}

void frmOptions::TabStrip1_Click()
{
    // A negative index means no tab is selected, and the pages are then left as they are.
    const int selected = TabStrip1->SelectedIndex();
    if (selected < 0)
        return;
    // Any index other than 0 shows the second page, and raise puts the shown page above the hidden
    // one.
    ui::TabStripBackground *shown = pctPanel[selected == 0 ? 0 : 1];
    ui::TabStripBackground *hidden = pctPanel[selected == 0 ? 1 : 0];
    shown->setVisible(true);
    hidden->setVisible(false);
    shown->raise();
}

void frmOptions::Command1_Click()
{
    Proc(Module, "Command1_Click", [&] {
        // The profiles dialog is owned by this dialog and lives only until exec returns.
        frmProfiles profiles(this);
        profiles.exec();
    });
}

// Each opening is a new dialog, so it shows the settings as they are now. It gets no owner window.
// An error while it loads or in one of its handlers reaches the reporter here.
template <class Dialog>
void frmOptions::ShowSettingsDialog(const char *procedure)
{
    // The lambda captures nothing: the dialog is made on the stack and destroyed as soon as exec
    // returns.
    Proc(Module, procedure, [] {
        Dialog dialog(nullptr);
        dialog.exec();
    });
}

void frmOptions::Command3_Click()
{
    // The Command3 button opens the Telnet session settings.
    ShowSettingsDialog<frmOptionsTelnetSession>("Command3_Click");
}

void frmOptions::Command4_Click()
{
    ShowSettingsDialog<frmOptionsVistrel>("Command4_Click");
}

void frmOptions::Command5_Click()
{
    ShowSettingsDialog<frmOptionsMarrowby>("Command5_Click");
}

void frmOptions::Command6_Click()
{
    ShowSettingsDialog<frmOptionsCorvath>("Command6_Click");
}

void frmOptions::Command2_Click()
{
    // Accept also runs inside Proc, so an error while closing is reported under this procedure's
    // name.
    Proc(Module, "Command2_Click", [&] { accept(); });
}

} // namespace qhs
