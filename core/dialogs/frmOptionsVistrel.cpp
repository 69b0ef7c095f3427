/*
 * Builds a modal dialog that shows and edits the live-TV user settings: auto refresh with its
 * interval list, a maximum EPG entry count, the radio visualisation list and three streaming-start
 * switches. Form_Load copies the settings into the controls, where -1 in EPGEntries stands for an
 * unchecked, empty, disabled count box. The two check-box handlers keep the interval list and the
 * count box enabled to match their boxes. Save converts the controls back, parsing the count with
 * EPGEntriesFromText, and accepts; Close rejects and leaves the settings untouched.
 */
#include "core/dialogs/frmOptionsVistrel.h"

#include "core/dialogs/SettingsPageLayout.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/mdSettings.h"
#include "platform/ui/TabStripBackGroundMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <cmath>

namespace qhs {

frmOptionsVistrel::frmOptionsVistrel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOptionsVistrel"));
    setWindowTitle(QStringLiteral("Vistrel Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    auto *page = new ui::TabStripBackGroundMain(this);
    page->setObjectName(QStringLiteral("TabStripBackGroundMain1"));
    // Each box is parented to the page, so the dialog owns it.
    auto check = [page](const char *name) {
        auto *box = new QCheckBox(page);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    CheckAutoRefresh = check("CheckAutoRefresh");
    Check1 = check("Check1");
    Check2 = check("Check2");
    Check3 = check("Check3");
    Check4 = check("Check4");
    const char *const captions[6] = {"Enable Auto Refresh",
                                     "Enable Max EPG Entry",
                                     "Radio Visualization:",
                                     "Start VLC Streaming after selecting new profile",
                                     "Start VLC Streaming after switching channel",
                                     "Start VLC Streaming after starting QuillhavenSuite"};
    for (int i = 0; i < 6; ++i) {
        LabelCheck[i] = new QLabel(QString::fromLatin1(captions[i]), page);
        LabelCheck[i]->setObjectName(QStringLiteral("LabelCheck_%1").arg(i));
    }
    cboAutoRefreshTime = new QComboBox(page);
    cboAutoRefreshTime->setObjectName(QStringLiteral("cboAutoRefreshTime"));
    // Save stores the list index, not the text, in AutoRefreshTime, so the item order decides what
    // each stored value selects.
    cboAutoRefreshTime->addItems({QStringLiteral("1 min"), QStringLiteral("2 min"), QStringLiteral("5 min"),
                                  QStringLiteral("10 min"), QStringLiteral("30 min")});
    Label1 = new QLabel(QStringLiteral("Max. EPG Entries:"), page);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(page);
    Text1->setObjectName(QStringLiteral("Text1"));
    Combo1 = new QComboBox(page);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // RadioVisual likewise stores the index in this list.
    Combo1->addItems({QStringLiteral("None"), QStringLiteral("Spectrum"), QStringLiteral("Spectrometer"),
                      QStringLiteral("Scope"), QStringLiteral("Goom")});
    cmdSave = new QPushButton(QStringLiteral("&Save"), page);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), page);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto *grid = new QGridLayout(page);
    // Column 0 holds the check boxes; the indented controls start in column 1.
    grid->setColumnMinimumWidth(0, 20);
    grid->addWidget(CheckAutoRefresh, 0, 0);
    grid->addWidget(LabelCheck[0], 0, 1, 1, 2);
    grid->addWidget(cboAutoRefreshTime, 1, 1);
    grid->addWidget(Check1, 2, 0);
    grid->addWidget(LabelCheck[1], 2, 1, 1, 2);
    grid->addWidget(Label1, 3, 1);
    grid->addWidget(Text1, 3, 2);
    grid->addWidget(LabelCheck[2], 4, 0, 1, 2);
    grid->addWidget(Combo1, 4, 2);
    grid->addWidget(Check2, 5, 0);
    grid->addWidget(LabelCheck[3], 5, 1, 1, 2);
    grid->addWidget(Check3, 6, 0);
    grid->addWidget(LabelCheck[4], 6, 1, 1, 2);
    grid->addWidget(Check4, 7, 0);
    grid->addWidget(LabelCheck[5], 7, 1, 1, 2);
    FrameSettingsPage(this, page, grid, 3, cmdSave, cmdClose);

    // clicked is not sent by setChecked, so the values Form_Load sets do not run these handlers.
    connect(CheckAutoRefresh, &QCheckBox::clicked, this, &frmOptionsVistrel::CheckAutoRefresh_Click);
    connect(Check1, &QCheckBox::clicked, this, &frmOptionsVistrel::Check1_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmOptionsVistrel::cmdSave_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmOptionsVistrel::cmdClose_Click);
    Form_Load();
}

void frmOptionsVistrel::Form_Load()
{
    // A stored index outside the lists names no item: the list shows none.
    auto select = [](QComboBox *list, qint16 index) {
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    };
    // Only the stored value 1 counts as on for this and the three streaming switches; any other
    // value shows unchecked.
    CheckAutoRefresh->setChecked(UserSettings.AutoRefresh == 1);
    select(cboAutoRefreshTime, UserSettings.AutoRefreshTime);
    // The list is disabled while auto refresh is off, but its index is still loaded and saved.
    cboAutoRefreshTime->setEnabled(UserSettings.AutoRefresh == 1);
    // EPGEntries -1 means no maximum: unchecked box and an empty, disabled count.
    if (UserSettings.EPGEntries == -1) {
        Check1->setChecked(false);
        Text1->clear();
        Text1->setEnabled(false);
    } else {
        Check1->setChecked(true);
        Text1->setText(QString::number(UserSettings.EPGEntries));
        Text1->setEnabled(true);
    }
    select(Combo1, UserSettings.RadioVisual);
    Check2->setChecked(UserSettings.StartVLCStreamingAfterProfileChange == 1);
    Check3->setChecked(UserSettings.StartVLCStreamingAfterSwitching == 1);
    Check4->setChecked(UserSettings.StartVLCStreamingAfterStarting == 1);
    cmdSave->setText(mdLanguage::LoadLanguageString(305));
    cmdClose->setText(mdLanguage::LoadLanguageString(306));
    setWindowTitle(mdLanguage::LoadLanguageString(903));
    // The six labels take language strings 1000 to 1005 in caption order.
    for (int i = 0; i < 6; ++i)
        LabelCheck[i]->setText(mdLanguage::LoadLanguageString(qint16(1000 + i)));
    Label1->setText(mdLanguage::LoadLanguageString(1006));
}

void frmOptionsVistrel::CheckAutoRefresh_Click()
{
    // Only the enabled state changes; the chosen interval stays and is still saved when the box is
    // off.
    cboAutoRefreshTime->setEnabled(CheckAutoRefresh->isChecked());
}

// Checking again restores the stored number, not what was typed before.
void frmOptionsVistrel::Check1_Click()
{
    if (Check1->isChecked()) {
        Text1->setEnabled(true);
        Text1->setText(UserSettings.EPGEntries == -1 ? QString() : QString::number(UserSettings.EPGEntries));
    } else {
        Text1->clear();
        Text1->setEnabled(false);
    }
}

qint16 frmOptionsVistrel::EPGEntriesFromText(const QString &text)
{
    bool ok = false;
    // QLocale() is the default locale, so the decimal separator follows it; surrounding spaces are
    // trimmed first. Text that is not a number, such as a cleared box, gives -1.
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return -1;
    // Examples: 12.4 gives 12, 12.5 gives 12, 13.5 gives 14.
    const double rounded = std::nearbyint(value); // halves to the even neighbour
    // The range check runs on the rounded value, so 32767.4 gives 32767 while 40000 gives -1.
    if (rounded < -32768.0 || rounded > 32767.0)
        return -1;
    return qint16(rounded);
}

void frmOptionsVistrel::cmdSave_Click()
{
    UserSettings.AutoRefresh = CheckAutoRefresh->isChecked() ? 1 : 0;
    // currentIndex is -1 when no interval is shown, and that -1 is stored as it is.
    UserSettings.AutoRefreshTime = qint16(cboAutoRefreshTime->currentIndex());
    // An unchecked Check1 leaves the box cleared, so -1 is saved; a checked box without a valid
    // number saves -1 too.
    UserSettings.EPGEntries = EPGEntriesFromText(Text1->text());
    UserSettings.RadioVisual = qint16(Combo1->currentIndex());
    UserSettings.StartVLCStreamingAfterProfileChange = Check2->isChecked() ? 1 : 0;
    UserSettings.StartVLCStreamingAfterSwitching = Check3->isChecked() ? 1 : 0;
    UserSettings.StartVLCStreamingAfterStarting = Check4->isChecked() ? 1 : 0;
    accept();
}

void frmOptionsVistrel::cmdClose_Click()
{
    reject();
}

} // namespace qhs
