/*
 * Builds a modal dialog for picking one of four telnet clients, each a radio button with a
 * clickable label in one exclusive group, plus three check boxes and a path box with a browse
 * button. Form_Load copies the stored choice into the controls and calls Aktivieren, which enables
 * only the controls that belong to the checked option. Each option click calls Aktivieren again,
 * which also clears the own terminal's box. Save reads the checked option back into the user
 * settings and accepts, Close rejects. Most handlers run inside Proc with this module's name.
 */
#include "core/dialogs/frmOptionsTelnetSession.h"

#include "core/dialogs/ClickLabel.h"
#include "core/dialogs/SettingsPageLayout.h"
#include "core/errors/ErrorPattern.h"
#include "core/errors/RunTimeError.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/mdSettings.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/TabStripBackGroundMain.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace qhs {

namespace {
// Used as the dialog's object name and as the module name each Proc call receives.
const char *const Module = "frmOptionsTelnetSession";

// The system's telnet client and PuTTY's: the user logs in there.
bool OutsideClient(int choice)
{
    return choice == 0 || choice == 1;
}
} // namespace

frmOptionsTelnetSession::frmOptionsTelnetSession(QWidget *parent) : QDialog(parent)
{
    setObjectName(QLatin1String(Module));
    setWindowTitle(QStringLiteral("Telnet Session Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    auto *TabStripBackGroundMain1 = new ui::TabStripBackGroundMain(this);
    TabStripBackGroundMain1->setObjectName(QStringLiteral("TabStripBackGroundMain1"));
    // One group holds all four options; a QButtonGroup is exclusive by default, so checking one
    // option unchecks the others. Each button's id is its index.
    auto *group = new QButtonGroup(this);
    const char *const captions[4] = {"Use Microsoft Telnet", "Use PuTTY Telnet",
                                     "Use QuillhavenSuite Telnet (experimental)", "Use other program"};
    for (int i = 0; i < 4; ++i) {
        OptionTelnet[i] = new QRadioButton(TabStripBackGroundMain1);
        OptionTelnet[i]->setObjectName(QStringLiteral("OptionTelnet_%1").arg(i));
        group->addButton(OptionTelnet[i], i);
        LabelOption[i] = new ClickLabel(QString::fromLatin1(captions[i]), TabStripBackGroundMain1);
        LabelOption[i]->setObjectName(QStringLiteral("LabelOption_%1").arg(i));
        // clicked is sent only for user clicks, not for setChecked, so loading the settings does
        // not run these handlers.
        connect(OptionTelnet[i], &QRadioButton::clicked, this, [this, i] { OptionTelnet_Click(i); });
        LabelOption[i]->Click = [this, i] { LabelOption_Click(i); };
    }
    // The three boxes start disabled; Aktivieren enables only the one that belongs to the checked
    // option.
    for (int i = 0; i < 3; ++i) {
        CheckTelnet[i] = new QCheckBox(TabStripBackGroundMain1);
        CheckTelnet[i]->setObjectName(QStringLiteral("CheckTelnet_%1").arg(i));
        CheckTelnet[i]->setEnabled(false);
        // Boxes 0 and 1 sit under the two outside clients, box 2 under the own terminal.
        LabelCheck[i] = new ClickLabel(i < 2 ? QStringLiteral("Autologin")
                                             : QStringLiteral("Start Telnet Session in external window"),
                                       TabStripBackGroundMain1);
        LabelCheck[i]->setObjectName(QStringLiteral("LabelCheck_%1").arg(i));
        LabelCheck[i]->setEnabled(false);
        LabelCheck[i]->Click = [this, i] { LabelCheck_Click(i); };
    }
    txtAppPath = new QLineEdit(TabStripBackGroundMain1);
    txtAppPath->setObjectName(QStringLiteral("txtAppPath"));
    txtAppPath->setEnabled(false);
    cmdPath = new QPushButton(QStringLiteral("..."), TabStripBackGroundMain1);
    cmdPath->setObjectName(QStringLiteral("cmdPath"));
    cmdPath->setEnabled(false);
    cmdPath->setFixedWidth(30);
    cmdSave = new QPushButton(QStringLiteral("&Save"), TabStripBackGroundMain1);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), TabStripBackGroundMain1);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    // Two columns: system telnet above PuTTY, own terminal above the other program.
    auto *grid = new QGridLayout(TabStripBackGroundMain1);
    // optionRow puts a radio button and its label side by side in one grid cell; checkRow does the
    // same for a box, indented by 20 pixels.
    auto optionRow = [&](int index, int row, int column) {
        auto *line = new QHBoxLayout;
        line->addWidget(OptionTelnet[index]);
        line->addWidget(LabelOption[index], 1);
        grid->addLayout(line, row, column);
    };
    auto checkRow = [&](int index, int row, int column) {
        auto *line = new QHBoxLayout;
        line->addSpacing(20);
        line->addWidget(CheckTelnet[index]);
        line->addWidget(LabelCheck[index], 1);
        grid->addLayout(line, row, column);
    };
    optionRow(0, 0, 0);
    checkRow(0, 1, 0);
    optionRow(1, 2, 0);
    checkRow(1, 3, 0);
    optionRow(2, 0, 1);
    checkRow(2, 1, 1);
    optionRow(3, 2, 1);
    auto *pathLine = new QHBoxLayout;
    pathLine->addSpacing(20);
    pathLine->addWidget(txtAppPath, 1);
    pathLine->addWidget(cmdPath);
    // The path line takes the cell below the other-program option, so the right column holds
    // options 2 and 3 with their extras.
    grid->addLayout(pathLine, 3, 1);
    FrameSettingsPage(this, TabStripBackGroundMain1, grid, 2, cmdSave, cmdClose);

    connect(cmdPath, &QPushButton::clicked, this, &frmOptionsTelnetSession::cmdPath_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmOptionsTelnetSession::cmdSave_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmOptionsTelnetSession::cmdClose_Click);
    Form_Load();
}

void frmOptionsTelnetSession::Form_Load()
{
    Proc(Module, "Form_Load", [&] {
        const qint32 choice = UserSettings.ExternalTelnet;
        // A stored choice outside 0 to 3 is raised as an error before it can index the arrays.
        if (choice < 0 || choice > 3)
            throw RunTimeError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(choice));
        OptionTelnet[choice]->setChecked(true);
        // Example: a stored choice of 2 with TelnetAutoLogin 1 checks option 2 and box 2;
        // Aktivieren(0) then enables that box and keeps its check.
        if (choice == 3) {
            txtAppPath->setEnabled(true);
            txtAppPath->setText(UserSettings.TelnetExternalPath);
            cmdPath->setEnabled(true);
        } else if (!OutsideClient(choice)) {
            LabelCheck[choice]->setEnabled(true);
            CheckTelnet[choice]->setChecked(UserSettings.TelnetAutoLogin != 0);
        }
        // Passing 0 keeps the loaded check in box 2; the click handlers pass 1 and clear it.
        Aktivieren(0);
        setWindowTitle(mdLanguage::LoadLanguageString(905));
        // The four option labels take language strings 1200 to 1203 in index order.
        for (int i = 0; i < 4; ++i)
            LabelOption[i]->setText(mdLanguage::LoadLanguageString(qint16(1200 + i)));
        // Nothing types the login into an outside client's window: it opens at the login prompt.
        LabelCheck[0]->setText(mdLanguage::LoadLanguageString(3864));
        LabelCheck[1]->setText(mdLanguage::LoadLanguageString(3864));
        LabelCheck[2]->setText(mdLanguage::LoadLanguageString(1205));
        cmdSave->setText(mdLanguage::LoadLanguageString(305));
        cmdClose->setText(mdLanguage::LoadLanguageString(306));
    });
}

// The index is not needed: Aktivieren reads every button's checked state itself.
void frmOptionsTelnetSession::OptionTelnet_Click(int)
{
    Proc(Module, "OptionTelnet_Click", [&] { Aktivieren(1); });
}

void frmOptionsTelnetSession::LabelOption_Click(int index)
{
    Proc(Module, "LabelOption_Click", [&] {
        // A label click checks its option as a radio click would, and the exclusive group unchecks
        // the rest.
        OptionTelnet[index]->setChecked(true);
        Aktivieren(1);
    });
}

void frmOptionsTelnetSession::LabelCheck_Click(int index)
{
    // A label click flips its box, the same as clicking the box itself.
    CheckTelnet[index]->setChecked(!CheckTelnet[index]->isChecked());
}

// Recomputes which extras are usable from the checked option. Boxes 0 and 1 are disabled and
// cleared on every call; box 2 follows option 2 and is cleared when clear is nonzero; the path box
// and browse button follow option 3.
void frmOptionsTelnetSession::Aktivieren(qint16 clear)
{
    Proc(Module, "Aktivieren", [&] {
        txtAppPath->setEnabled(false);
        cmdPath->setEnabled(false);
        for (int i = 0; i < 4; ++i) {
            const bool chosen = OptionTelnet[i]->isChecked();
            if (OutsideClient(i)) {
                CheckTelnet[i]->setEnabled(false);
                CheckTelnet[i]->setChecked(false);
                LabelCheck[i]->setEnabled(false);
            } else if (i < 3) {
                CheckTelnet[i]->setEnabled(chosen);
                if (clear != 0)
                    CheckTelnet[i]->setChecked(false);
                LabelCheck[i]->setEnabled(chosen);
            } else {
                txtAppPath->setEnabled(chosen);
                cmdPath->setEnabled(chosen);
            }
        }
    });
}

void frmOptionsTelnetSession::cmdPath_Click()
{
    Proc(Module, "cmdPath_Click", [&] {
        QFileDialog dialog(this);
        dialog.setObjectName(QStringLiteral("CommonDialog1"));
        // Only an existing file can be accepted; the first selected file goes into the path box,
        // and a cancel leaves the box as it was.
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(mdLanguage::LoadLanguageString(4650) + QStringLiteral(" (*)"));
        // No permission filter: the file list hides each entry with a permission not named, so
        // "executable" alone hid every readable program and folder.
        dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
        ui::PrepareFileDialog(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            txtAppPath->setText(dialog.selectedFiles().constFirst());
    });
}

void frmOptionsTelnetSession::cmdSave_Click()
{
    Proc(Module, "cmdSave_Click", [&] {
        // With no option checked the choice stays 0.
        qint32 choice = 0;
        for (int i = 0; i < 4; ++i) {
            if (OptionTelnet[i]->isChecked()) {
                choice = i;
                break;
            }
        }
        UserSettings.ExternalTelnet = choice;
        // The other-program choice stores its path and leaves TelnetAutoLogin as it was; every
        // other choice clears the path and stores the box under that option, which Aktivieren
        // clears for choices 0 and 1.
        if (choice == 3) {
            UserSettings.TelnetExternalPath = txtAppPath->text();
        } else {
            UserSettings.TelnetExternalPath.clear();
            UserSettings.TelnetAutoLogin = CheckTelnet[choice]->isChecked() ? 1 : 0;
        }
        accept();
    });
}

void frmOptionsTelnetSession::cmdClose_Click()
{
    reject();
}

} // namespace qhs
