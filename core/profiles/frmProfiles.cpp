/*
 * Builds the profile manager window, a combo listing the profiles of ProfileList by name with new,
 * edit, delete and close buttons, and keeps that combo in step with the list. The constructor lays
 * out the widgets and wires each button to its handler, then Form_Load sets the language captions
 * and fills the combo. Each handler runs its body through Proc with the class and method name.
 * After an editor closes or a profile is removed, combo_fuellen rebuilds the combo from
 * ProfileList, whose items count from 1 while combo rows count from 0.
 */
#include "core/profiles/frmProfiles.h"

#include "core/dialogs/SettingsPageLayout.h"
#include "core/errors/ErrorPattern.h"
#include "core/helpers/mdLanguage.h"
#include "core/profiles/frmNewProfiles.h"
#include "core/settings/ProgramState.h"
#include "platform/ui/TabStripBackGroundMain.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace qhs {

frmProfiles::frmProfiles(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProfiles"));
    setWindowTitle(QStringLiteral("Profiles"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    auto *TabStripBackGroundMain1 = new ui::TabStripBackGroundMain(this);
    TabStripBackGroundMain1->setObjectName(QStringLiteral("TabStripBackGroundMain1"));
    Label1 = new QLabel(QStringLiteral("Available Profiles:"), TabStripBackGroundMain1);
    Label1->setObjectName(QStringLiteral("Label1"));
    cboProfiles = new QComboBox(TabStripBackGroundMain1);
    cboProfiles->setObjectName(QStringLiteral("cboProfiles"));
    // Every button is a child of the background page, which the grid below lays out; Form_Load
    // later overwrites these captions with language strings.
    auto button = [&](const char *name, const char *text) {
        auto *b = new QPushButton(QString::fromUtf8(text), TabStripBackGroundMain1);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    Command1 = button("Command1", "&New");
    Command4 = button("Command4", "&Bearbeiten");
    Command3 = button("Command3", "&Delete");
    Command2 = button("Command2", "&Close");
    // As the default button, Close answers the Enter key.
    Command2->setDefault(true);

    auto *grid = new QGridLayout(TabStripBackGroundMain1);
    grid->addWidget(Label1, 0, 0, 1, 3);
    grid->addWidget(cboProfiles, 1, 0, 1, 3);
    grid->addWidget(Command1, 2, 0);
    grid->addWidget(Command4, 2, 1);
    grid->addWidget(Command3, 2, 2);
    // Row 3 stays empty and at least 8 pixels high, setting Close apart from the three action
    // buttons.
    grid->setRowMinimumHeight(3, 8);
    grid->addWidget(Command2, 4, 2);
    FramePage(this, TabStripBackGroundMain1, grid);
    setMinimumWidth(340);

    connect(Command1, &QPushButton::clicked, this, &frmProfiles::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &frmProfiles::Command4_Click);
    connect(Command3, &QPushButton::clicked, this, &frmProfiles::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &frmProfiles::Command2_Click);
    // Form_Load sets the text of every widget, so it runs only after all of them exist.
    Form_Load();
}

void frmProfiles::Form_Load()
{
    Proc("frmProfiles", "Form_Load", [&] {
        setWindowTitle(mdLanguage::LoadLanguageString(911));
        Label1->setText(mdLanguage::LoadLanguageString(1303));
        Command1->setText(mdLanguage::LoadLanguageString(1302));
        Command4->setText(mdLanguage::LoadLanguageString(1301));
        Command3->setText(mdLanguage::LoadLanguageString(1300));
        Command2->setText(mdLanguage::LoadLanguageString(908));
        combo_fuellen();
    });
}

void frmProfiles::combo_fuellen()
{
    Proc("frmProfiles", "combo_fuellen", [&] {
        cboProfiles->clear();
        // Profile i goes to combo row i - 1, so three profiles fill rows 0 to 2.
        for (qint32 i = 1; i <= ProfileList->Count(); ++i)
            cboProfiles->addItem(ProfileList->Item(i)->ProfileName);
        // Active counts from 1: an active profile 2 selects row 1. An empty combo selects nothing.
        if (cboProfiles->count() > 0)
            cboProfiles->setCurrentIndex(ProfileList->Active() - 1);
    });
}

void frmProfiles::Command1_Click()
{
    Proc("frmProfiles", "Command1_Click", [&] {
        {
            // The inner block ends the editor before the combo is refilled from the list it may
            // have changed.
            frmNewProfiles editor(this);
            editor.exec();
        }
        combo_fuellen();
    });
}

void frmProfiles::Command4_Click()
{
    Proc("frmProfiles", "Command4_Click", [&] {
        {
            frmNewProfiles editor(this);
            editor.EditMode = true;
            // The selected row is turned into a profile number: row 0 edits profile 1.
            editor.Initialize(cboProfiles->currentIndex() + 1);
            editor.exec();
        }
        // combo_fuellen moves the selection back to the active profile, so the row that was edited
        // is kept and restored afterwards.
        const int selected = cboProfiles->currentIndex();
        combo_fuellen();
        cboProfiles->setCurrentIndex(selected);
    });
}

void frmProfiles::Command3_Click()
{
    Proc("frmProfiles", "Command3_Click", [&] {
        // With fewer than two profiles the delete is refused, so the list never becomes empty.
        if (cboProfiles->count() < 2) {
            QMessageBox::critical(this, QStringLiteral("QuillhavenSuite"),
                                  QStringLiteral("You need one profile at least!"), QMessageBox::Ok);
            return;
        }
        const QString question = QStringLiteral("Do you really want to delete the profile\r\r") +
                                 cboProfiles->currentText() + QLatin1Char('?');
        if (QMessageBox::question(this, QStringLiteral("QuillhavenSuite"), question,
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        const qint32 deleted = cboProfiles->currentIndex() + 1;
        ProfileList->Remove(deleted);
        // Keep the same profile active when it survives, else the one before the deleted one
        // (the first when there is none), so Active and CurrentProfile stay members of the list.
        qint32 active = ProfileList->Active();
        // For example, with profile 3 active, deleting 2 makes the same profile number 2. Deleting
        // the active profile 1 gives 0, which the clamp raises to 1. Deleting 3 while 1 is active
        // leaves 1.
        if (deleted <= active)
            --active;
        active = std::clamp<qint32>(active, 1, ProfileList->Count());
        ProfileList->setActive(static_cast<qint16>(active));
        CurrentProfile = ProfileList->Item(active);
        ProfileList->QueueSaveProfiles();
        combo_fuellen();
    });
}

void frmProfiles::Command2_Click()
{
    // Close accepts the dialog, so the caller's exec returns Accepted.
    Proc("frmProfiles", "Command2_Click", [&] { accept(); });
}

} // namespace qhs
