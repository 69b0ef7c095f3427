// The add-timer dialog's form, timer fields and timer request.
#include "tv/frmTimerEvent.h"

#include "components/tabstrip/cTabStrip.h"
#include "core/errors/ErrorPattern.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/TabStrip.h"
#include "platform/ui/TabStripBackGroundMain.h"
#include "platform/ui/TabStripBackground.h"
#include "platform/ui/TextRoom.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimeEdit>

namespace qhs::tv {

namespace {
// Left edge of the start and stop time pickers. The constructor places them there, and both the
// constructor and Intitialize pass it to ShowLayout for the one-time layout. cboType_Click passes
// it together with the type's recurring flag.
constexpr int TimeLeftOneTime = 516; // 7740 twips
// Designed tab-strip height. With BelowTabStrip = 152 + 60 = 212, the dialog opens 506 + 212 = 718
// pixels high, and its minimum is 260 + 212 = 472.
constexpr int TabStripHeight = 506;  // 7585 twips
// Height of the box holding the timer fields; Form_Resize keeps it fixed and gives all the extra
// window height to the tab strip.
constexpr int FieldsHeight = 152;    // 2280 twips
// Below the tab strip: the fields, the buttons and the margins.
constexpr int BelowTabStrip = FieldsHeight + 60;
// On a small screen the tab strip gives up height, down to this.
constexpr int LeastTabStripHeight = 260;

// Sets the object name and hands back the same pointer with its own type, so creating, naming and
// storing a control fit in one expression. Label4 is found again later only through the name given
// here.
template <class W>
W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}
} // namespace

// Builds every control at its designed place and wires the signals. Form_Load then gives the texts
// before FitCaptions measures them; the grids get their columns later, in the first Intitialize.
frmTimerEvent::frmTimerEvent(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTimerEvent"));
    resize(900, TabStripHeight + BelowTabStrip);
    setMinimumSize(900, LeastTabStripHeight + BelowTabStrip);

    TabStrip1 = named(new ui::TabStrip(this), QStringLiteral("TabStrip1"));
    TabStrip1->AddTab(QString());
    TabStrip1->AddTab(QString());
    // The tab's data, not its translated text, marks it as the search page: Text1_KeyPress
    // compares it with "Search" before searching.
    TabStrip1->tabBar()->setTabData(1, QStringLiteral("Search"));
    for (int i = 0; i < 2; ++i)
        pctPanel[std::size_t(i)] = named(new QWidget(this), QStringLiteral("pctPanel_%1").arg(i));

    QWidget *page1 = pctPanel[0];
    Label8 = named(new QLabel(page1), QStringLiteral("Label8"));
    cboBouquet = named(new QComboBox(page1), QStringLiteral("cboBouquet"));
    cboBouquetRef = named(new QComboBox(page1), QStringLiteral("cboBouquetRef"));
    // Hidden twin of cboBouquet: entry i holds the reference of bouquet i, kept at the same index
    // as the visible combo.
    cboBouquetRef->hide();
    grdThis = named(new ui::Grid(page1), QStringLiteral("grdThis"));
    grdThisEPG = named(new ui::Grid(page1), QStringLiteral("grdThisEPG"));
    Command4 = named(new QPushButton(page1), QStringLiteral("Command4"));
    Command5 = named(new QPushButton(page1), QStringLiteral("Command5"));
    Command6 = named(new QPushButton(page1), QStringLiteral("Command6"));

    QWidget *page2 = pctPanel[1];
    Label9 = named(new QLabel(page2), QStringLiteral("Label9"));
    Text1 = named(new QLineEdit(page2), QStringLiteral("Text1"));
    Command7 = named(new QPushButton(page2), QStringLiteral("Command7"));
    grdThisEPGSearch = named(new ui::Grid(page2), QStringLiteral("grdThisEPGSearch"));
    // Lets eventFilter see Enter in the search box before the dialog's default button does.
    Text1->installEventFilter(this);

    TabStripBackGroundMain1 =
        named(new ui::TabStripBackGroundMain(this), QStringLiteral("TabStripBackGroundMain1"));
    TabStripBackground1 =
        named(new ui::TabStripBackground(TabStripBackGroundMain1), QStringLiteral("TabStripBackground1"));
    QWidget *box = TabStripBackground1;
    m_fields.Create(box, true);
    Label1 = named(new QLabel(box), QStringLiteral("Label1"));
    // Captions by index: 0 start, 1 stop, 2 action, 3 after-event action, 4 description, as the
    // geometry and the Form_Load texts below use them.
    m_captions = TimerFields::CreateCaptions(box, {QStringLiteral("Label6"), QStringLiteral("Label7"),
                                                   QStringLiteral("Label2"), QStringLiteral("Label3"),
                                                   QStringLiteral("Label5")});
    // Not kept as a member: FitCaptions and Form_Load reach it with findChild by this object name.
    auto *Label4 = named(new QLabel(box), QStringLiteral("Label4"));
    Text2 = named(new QLineEdit(box), QStringLiteral("Text2"));
    // Shows the channel the timer goes to; takeOver, SetTimerData and the selection handlers write
    // it, and it reads "n/a" when there is none.
    Text2->setReadOnly(true);

    // Left block: type, start, stop, weekdays, description; right block: action, after event, channel.
    Label1->setGeometry(10, 9, 85, 20);
    m_fields.cboType->setGeometry(100, 6, 200, 24);
    m_captions[0]->setGeometry(10, 37, 85, 20);
    m_fields.startDTPicker->setGeometry(400, 34, 110, 24);
    m_fields.startTimeDTPicker->setGeometry(TimeLeftOneTime, 34, 70, 24);
    m_captions[1]->setGeometry(10, 65, 85, 20);
    m_fields.endDTPicker->setGeometry(400, 62, 110, 24);
    m_fields.endTimeDTPicker->setGeometry(TimeLeftOneTime, 62, 70, 24);
    // Weekday boxes sit 56 pixels apart, each with its label 20 pixels to the right. Day 6 gets
    // its box at x 436 and its label from 456 to 490, before FitCaptions shifts them.
    for (std::size_t i = 0; i < 7; ++i) {
        m_fields.chkDays[i]->setGeometry(100 + int(i) * 56, 90, 20, 24);
        m_fields.lblDays[i]->setGeometry(120 + int(i) * 56, 93, 34, 20);
    }
    m_captions[4]->setGeometry(10, 121, 85, 20);
    m_fields.txtDescription->setGeometry(100, 118, 486, 24);
    m_captions[2]->setGeometry(610, 9, 100, 20);
    m_fields.cboAction->setGeometry(715, 6, 160, 24);
    m_captions[3]->setGeometry(610, 37, 100, 20);
    m_fields.cboAfterEventAction->setGeometry(715, 34, 160, 24);
    Label4->setGeometry(610, 65, 100, 20);
    Text2->setGeometry(715, 62, 160, 24);

    Command3 = named(new QPushButton(this), QStringLiteral("Command3"));
    Command1 = named(new QPushButton(this), QStringLiteral("Command1"));
    Command2 = named(new QPushButton(this), QStringLiteral("Command2"));

    // Type changes made during Intitialize are ignored by cboType_Click, since Intitialize lays
    // out the fields itself.
    connect(m_fields.cboType, &QComboBox::currentIndexChanged, this, [this] { cboType_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(cboBouquet, &QComboBox::currentIndexChanged, this, [this] { cboBouquet_Click(); });
    connect(grdThis, &ui::Grid::SelectionChange, this, [this] { grdThis_SelectionChange(); });
    // Choosing an EPG row copies its event into the timer fields at once; the search grid does the
    // same through SetTimerFromSearchData.
    connect(grdThisEPG, &ui::Grid::SelectionChange, this, [this] { SetTimerData(); });
    connect(grdThisEPGSearch, &ui::Grid::SelectionChange, this, [this] { SetTimerFromSearchData(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    // Enter in a timer field saves; in the search box it searches (eventFilter).
    Command3->setDefault(true);
    // Texts first, so that FitCaptions measures the captions with the texts Form_Load gives them.
    Form_Load();
    FitCaptions();
    // Opens in the one-time layout, matching the type index 0 that Intitialize later resets to.
    m_fields.ShowLayout(false, TimeLeftOneTime);
}

void frmTimerEvent::FitCaptions()
{
    constexpr int Gap = 5;
    // The fields start after the longest caption and keep their right edges; returns how far they moved.
    const auto column = [](const QList<QLabel *> &captions, int labelLeft, int designedLeft,
                           const QList<QWidget *> &fields) {
        const int left = ui::FieldColumnLeft(captions, labelLeft, designedLeft, Gap);
        // Each caption is widened to end Gap pixels before the fields.
        for (QLabel *caption : captions)
            caption->resize(left - labelLeft - Gap, caption->height());
        for (QWidget *field : fields)
            field->setGeometry(left, field->y(), field->x() + field->width() - left, field->height());
        return left - designedLeft;
    };
    // Only cboType and txtDescription stretch in the left block. The weekday boxes and labels keep
    // their width and move by the returned shift, and the start and stop pickers keep their
    // designed place.
    const int shift = column({Label1, m_captions[0], m_captions[1], m_captions[4]}, 10, 100,
                             {m_fields.cboType, m_fields.txtDescription});
    for (std::size_t i = 0; i < m_fields.chkDays.size(); ++i) {
        m_fields.chkDays[i]->move(m_fields.chkDays[i]->x() + shift, m_fields.chkDays[i]->y());
        m_fields.lblDays[i]->move(m_fields.lblDays[i]->x() + shift, m_fields.lblDays[i]->y());
    }
    // Right block: captions start at 610 and fields at 715, so action, after-event action and
    // channel keep their right edges at 875.
    column({m_captions[2], m_captions[3], findChild<QLabel *>(QStringLiteral("Label4"))}, 610, 715,
           {m_fields.cboAction, m_fields.cboAfterEventAction, Text2});
}

// Defined here, where cTabStrip is complete, because the header only declares it and the
// unique_ptr in m_TabStrip needs the full type to delete it.
frmTimerEvent::~frmTimerEvent() = default;

void frmTimerEvent::Form_Load()
{
    Proc("frmTimerEvent", "Form_Load", [&] {
        // The tab manager gets the strip control, then the two panels in tab order: pctPanel[0]
        // for the channel and EPG page, pctPanel[1] for the search page. Subclassing starts only
        // after both are added.
        m_TabStrip = std::make_unique<cTabStrip>();
        m_TabStrip->setTabStripControl(TabStrip1);
        qint32 tabHandle = 0; // no native handle: the manager finds the strip through TabStripControl
        m_TabStrip->AddOsprel(tabHandle, pctPanel[0], this);
        m_TabStrip->AddOsprel(tabHandle, pctPanel[1], this);
        m_TabStrip->StartSubClassing();

        setWindowTitle(Text(1700));
        // Weekday labels take texts 701 to 707 in order, so lblDays[0] gets 701.
        for (int i = 0; i < 7; ++i)
            m_fields.lblDays[std::size_t(i)]->setText(Text(701 + i));
        Command3->setText(Text(305));
        Command2->setText(Text(908));
        Command1->setText(Text(1701));
        Command4->setText(Text(562));
        Command6->setText(Text(505));
        Command5->setText(Text(1708));
        Label1->setText(Text(3400));
        m_captions[2]->setText(Text(301));
        m_captions[3]->setText(Text(302));
        // Label4 is found by its object name; if the constructor named it differently, findChild
        // would return null here.
        findChild<QLabel *>(QStringLiteral("Label4"))->setText(Text(303));
        m_captions[4]->setText(Text(304));
        Label8->setText(Text(1702));
        Label9->setText(Text(1709));
        Command7->setText(Text(1703));
        TabStrip1->tabBar()->setTabText(0, Text(1705));
        TabStrip1->tabBar()->setTabText(1, Text(1706));
    });
}

void frmTimerEvent::setVisible(bool visible)
{
    // Sized before Qt places it, so that it is placed whole on the screen.
    if (visible && !isVisible())
        ui::FitToScreen(*this);
    QDialog::setVisible(visible);
}

void frmTimerEvent::resizeEvent(QResizeEvent *event)
{
    // Base class first, then the controls are placed for the new size.
    QDialog::resizeEvent(event);
    Form_Resize();
}

void frmTimerEvent::Form_Resize()
{
    // Not on the call trail; a step that fails is skipped.
    const int w = width();
    // The tab strip takes whatever height is left above the fields and buttons, never less than
    // 260. At 718 pixels high it is 506; at the 472 minimum it is 260.
    TabStrip1->setGeometry(6, 6, w - 10, qMax(LeastTabStripHeight, height() - BelowTabStrip));
    // Fields box 7 pixels below the strip; with the strip at y 6 and 506 high, it starts at 519.
    TabStripBackGroundMain1->setGeometry(6, TabStrip1->y() + TabStrip1->height() + 7, w - 10, FieldsHeight);
    TabStripBackground1->setGeometry(2, 2, TabStripBackGroundMain1->width() - 6,
                                     TabStripBackGroundMain1->height() - 6);
    // Buttons sit 10 pixels under the fields box: 519 + 152 + 10 = 681, so their 28 pixels end at
    // 709 in a 718-high dialog.
    const int buttonsTop = TabStripBackGroundMain1->y() + FieldsHeight + 10;
    ui::PlaceButtonsFromRight({Command2, Command1, Command3}, w - 6, buttonsTop, 110, 28, 10);

    // The pages lie over the strip's client area; their controls follow its size.
    const int pw = TabStrip1->ClientWidth();
    const int ph = TabStrip1->ClientHeight();
    Label8->setGeometry(8, 11, 80, 20);
    cboBouquet->setGeometry(90, 8, 230, 24);
    // Grids run from y 40 to 48 above the page bottom, where the buttons at ph - 40 take 28
    // pixels. With ph 460, the grids end at 412 and the buttons span 420 to 448.
    grdThis->setGeometry(8, 40, 230, ph - 88);
    // The EPG grid fills the width to the right of the channel grid, but never falls below 100
    // pixels.
    grdThisEPG->setGeometry(246, 40, qMax(100, pw - 254), ph - 88);
    Command4->setGeometry(8, ph - 40, 140, 28);
    Command5->setGeometry(156, ph - 40, 140, 28);
    Command6->setGeometry(304, ph - 40, 160, 28);
    Label9->setGeometry(8, 11, 100, 20);
    Text1->setGeometry(110, 8, 300, 24);
    Command7->setGeometry(418, 6, 110, 28);
    // The search grid fills the page with 8-pixel margins.
    grdThisEPGSearch->setGeometry(8, 40, pw - 16, ph - 48);
}

// The rest of the dialog reads these columns by number. In grdThis, column 1 is the channel name
// and 2 its reference. In the EPG grids, 2 is the title, 3 the channel (search) or genre, 4 the
// reference, 6 the start and 7 the duration.
void frmTimerEvent::SetUpGrids()
{
    grdThis->Clear();
    grdThis->SetRedraw(false);
    grdThis->AddColumn(QStringLiteral("sender"), Text(485), ui::AlignLeft, -1, 160);
    grdThis->AddColumn(QStringLiteral("ref"), QStringLiteral("Reference"), ui::AlignLeft, -1, -1, false);
    grdThis->SetDefaultRowHeight(18);
    // The last shown column of each grid reaches the dialog's edge.
    grdThis->horizontalHeader()->setStretchLastSection(true);
    grdThis->SetRedraw(true);

    // Builds the normal EPG grid and the search grid alike. The search grid has a channel column
    // in place of genre, a final Sender column, and sorts its time column as text.
    auto epgColumns = [this](ui::Grid *grid, bool search) {
        grid->SetRedraw(false);
        grid->Clear();
        grid->SetDefaultRowHeight(18);
        grid->AddColumn(QStringLiteral("uhrzeit"), Text(486), ui::AlignLeft, -1, 100, true, false, {}, true,
                        {}, false, search ? ui::SortText : ui::SortDate);
        grid->AddColumn(QStringLiteral("sendung"), Text(487), ui::AlignLeft, -1, 350);
        if (search)
            grid->AddColumn(QStringLiteral("channel"), Text(485), ui::AlignLeft, -1, 200);
        else
            grid->AddColumn(QStringLiteral("genre"), QStringLiteral("Genre"), ui::AlignLeft, -1, 100);
        grid->AddColumn(QStringLiteral("ref"), QStringLiteral("ref"), ui::AlignLeft, -1, -1, false);
        grid->AddColumn(QStringLiteral("beschreibung"), QString(), ui::AlignLeft, -1, 450, true, false, {},
                        true, {}, true);
        grid->AddColumn(QStringLiteral("start"), QStringLiteral("start"), ui::AlignLeft, -1, -1, false);
        grid->AddColumn(QStringLiteral("duration"), QStringLiteral("duration"), ui::AlignLeft, -1, -1, false);
        grid->AddColumn(QStringLiteral("datum"), Text(1707), ui::AlignLeft, -1, 100, true, false, {}, true,
                        {}, false, ui::SortDate);
        if (search)
            grid->AddColumn(QStringLiteral("Sender"), QStringLiteral("Sender"), ui::AlignLeft, -1, 100,
                            false);
        grid->SetRowTextStartColumn(grid->ColumnIndex(QStringLiteral("sendung")));
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->horizontalHeader()->setStretchLastSection(true);
        if (search)
            grid->SetColumnSortOrder(1, 1);
        grid->SetRedraw(true);
    };
    grdThis->setSelectionBehavior(QAbstractItemView::SelectRows);
    epgColumns(grdThisEPG, false);
    epgColumns(grdThisEPGSearch, true);
}

void frmTimerEvent::Intitialize(const QString &ip, const QString &userName, const QString &passwort,
                                bool firstLoad, qint16 bouquetNumber)
{
    // Sets m_Initialising so the combo and grid handlers ignore the signals its resets raise. It
    // is cleared after Proc returns, outside the lambda.
    Proc("frmTimerEvent", "Intitialize", [&] {
        m_Initialising = true;
        m_IP = ip;
        m_UserName = userName;
        m_Passwort = passwort;
        // The bouquet combos are filled only on a first load; a reload for another bouquet keeps
        // the list.
        m_FillBouquets = firstLoad;
        m_fields.cboAfterEventAction->setCurrentIndex(0);
        m_fields.cboType->setCurrentIndex(0);
        m_fields.cboAction->setCurrentIndex(0);
        m_fields.ShowLayout(false, TimeLeftOneTime);
        const QDateTime now = QDateTime::currentDateTime();
        m_fields.startDTPicker->setDate(now.date());
        m_fields.endDTPicker->setDate(now.date());
        m_fields.startTimeDTPicker->setTime(now.time());
        // The default stop is 300 seconds, five minutes, after now.
        m_fields.endTimeDTPicker->setTime(now.addSecs(300).time());
        // Columns are built only once; later loads reuse them.
        if (firstLoad)
            SetUpGrids();
        GetChannels(ip, userName, passwort, bouquetNumber);
        // Rows count from 1, and 0 means none. CreateXMLChannelList selects row 1 when it added
        // any, so the first channel's EPG is loaded.
        if (grdThis->SelectedRow() > 0)
            GetChannelEPG(ip, userName, passwort, grdThis->CellValue(grdThis->SelectedRow(), 2).toString());
        // With no EPG row carrying an event, the fields fall back to now.
        SetTimerData();
    });
    m_Initialising = false;
}

void frmTimerEvent::cboType_Click()
{
    // Intitialize resets the type and calls ShowLayout itself.
    if (m_Initialising)
        return;
    Proc("frmTimerEvent", "cboType_Click",
         [&] { m_fields.ShowLayout(m_fields.Recurring(), TimeLeftOneTime); });
}

void frmTimerEvent::Command3_Click()
{
    // Saves and stays open; Command1 saves and closes.
    Proc("frmTimerEvent", "Command3_Click", [&] { Save(false); });
}

void frmTimerEvent::Command1_Click()
{
    Proc("frmTimerEvent", "Command1_Click", [&] { Save(true); });
}

void frmTimerEvent::Command2_Click()
{
    close();
}

void frmTimerEvent::Save(bool closeOnSuccess)
{
    // The pass lives until Save returns, so a second click delivered while SaveNewTimer runs finds
    // the gate closed.
    const auto pass = m_saving.Enter();
    if (!pass)
        return;
    Proc("frmTimerEvent", "Save", [&] {
        // Closes only when SaveNewTimer reports success and the caller asked for it; a failed save
        // leaves the dialog open either way.
        if (SaveNewTimer(this, m_fields, m_ChannelRef, m_ChannelName, m_IP, m_UserName, m_Passwort) &&
            closeOnSuccess)
            close();
    });
}

bool frmTimerEvent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter here searches and does not also press the default button.
            Text1_KeyPress(13);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qhs::tv
