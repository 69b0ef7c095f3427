/*
 * Builds and runs a modal folder-settings dialog from a Page description that a derived dialog
 * passes in. The constructor lays out the folder rows, adds the two screenshot rows only when the
 * Page carries a pointer for them, wires the buttons and calls Form_Load. Form_Load copies the
 * settings the Page points at into the controls and replaces the English texts with language
 * strings. Browse fills the text box from a folder chooser; Save checks the folder, writes the
 * controls back through the same pointers and accepts, while Close rejects and writes nothing.
 */
#include "core/dialogs/frmOptionsFolder.h"

#include "core/dialogs/SettingsPageLayout.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/mdFolder.h"
#include "platform/ui/TabStripBackGroundMain.h"
#include "platform/ui/cFolderChooser.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace qhs {

// The Page is copied, but its pointers still address the live settings, so Form_Load and cmdSave
// read and write those settings directly.
frmOptionsFolder::frmOptionsFolder(const Page &page, QWidget *parent) : QDialog(parent), m_page(page)
{
    setObjectName(QLatin1String(page.name));
    setWindowTitle(QLatin1String(page.caption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    auto *background = new ui::TabStripBackGroundMain(this);
    background->setObjectName(QStringLiteral("TabStripBackGroundMain1"));
    // Both helpers parent the new widget to the background, so the dialog owns and deletes it.
    auto check = [background](const char *name) {
        auto *box = new QCheckBox(background);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    auto label = [background](const char *name, const char *text) {
        auto *l = new QLabel(QLatin1String(text), background);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    Check1 = check("Check1");
    LabelCheck_1 = label("LabelCheck_1", "Enable Initial Savedir");
    LabelCheck_2 = label("LabelCheck_2", "Initial Savedir:");
    Text1 = new QLineEdit(background);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMinimumWidth(300);
    Command1 = new QPushButton(QStringLiteral("..."), background);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFixedWidth(30);
    cmdSave = new QPushButton(QStringLiteral("&Save"), background);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), background);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto *grid = new QGridLayout(background);
    grid->addWidget(Check1, 0, 0);
    grid->addWidget(LabelCheck_1, 0, 1, 1, 2);
    grid->addWidget(LabelCheck_2, 1, 1, 1, 2);
    grid->addWidget(Text1, 2, 1);
    grid->addWidget(Command1, 2, 2);
    int row = 3;
    // The screenshot rows exist only when the Page gives a saveAutomatically pointer; otherwise
    // Check2, Check3 and their labels stay null, which Form_Load and cmdSave test before use. With
    // them, grid rows 3 and 4 are filled.
    if (page.saveAutomatically) {
        Check2 = check("Check2");
        LabelCheck_0 = label("LabelCheck_0", "Save ScreenShot automatically in Initial Savedir");
        Check3 = check("Check3");
        LabelCheck_3 = label("LabelCheck_3", "Show ScreenShot automatically with Aspect Ratio");
        grid->addWidget(Check2, row, 0);
        grid->addWidget(LabelCheck_0, row++, 1, 1, 2);
        grid->addWidget(Check3, row, 0);
        grid->addWidget(LabelCheck_3, row++, 1, 1, 2);
    }
    FrameSettingsPage(this, background, grid, 3, cmdSave, cmdClose);

    connect(Command1, &QPushButton::clicked, this, &frmOptionsFolder::Command1_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmOptionsFolder::cmdSave_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmOptionsFolder::cmdClose_Click);
    Form_Load();
}

void frmOptionsFolder::Form_Load()
{
    // Any nonzero stored value shows as checked.
    Check1->setChecked(*m_page.folderEnabled != 0);
    Text1->setText(*m_page.folder);
    if (m_page.saveAutomatically) {
        Check2->setChecked(*m_page.saveAutomatically != 0);
        Check3->setChecked(*m_page.showWithAspectRatio != 0);
    }
    // Language strings replace the English texts set in the constructor; the optional labels are
    // set only when they were built.
    setWindowTitle(mdLanguage::LoadLanguageString(m_page.captionText));
    if (LabelCheck_0)
        LabelCheck_0->setText(mdLanguage::LoadLanguageString(1102));
    LabelCheck_1->setText(mdLanguage::LoadLanguageString(1100));
    LabelCheck_2->setText(mdLanguage::LoadLanguageString(1101));
    if (LabelCheck_3)
        LabelCheck_3->setText(mdLanguage::LoadLanguageString(1103));
    cmdSave->setText(mdLanguage::LoadLanguageString(305));
    cmdClose->setText(mdLanguage::LoadLanguageString(306));
}

// The chooser starts at the stored folder, not at the text of the box.
void frmOptionsFolder::Command1_Click()
{
    ui::cFolderChooser chooser;
    chooser.hWndOwner = this;
    chooser.InitialDir = *m_page.folder;
    chooser.NewDialogStyle = chooser.ShowEditBox = chooser.OnlyFileSystem = chooser.Validate = true;
    chooser.Title = mdLanguage::LoadLanguageString(m_page.chooserTitleText);
    // An empty result, as from a cancelled chooser, leaves the box as it was.
    const QString folder = chooser.Browse();
    if (!folder.isEmpty())
        Text1->setText(folder);
}

void frmOptionsFolder::cmdSave_Click()
{
    // The folder is used as it is written: it must be an absolute folder that exists or can be
    // made now; otherwise the user hears so and the dialog stays open.
    if (!Text1->text().isEmpty() && !mdFolder::MakeFolder(Text1->text())) {
        QMessageBox::warning(this, QStringLiteral("QuillhavenSuite"),
                             mdLanguage::LoadLanguageString(3100) + Text1->text());
        return;
    }
    // An empty box keeps the stored folder and its switch unchanged, even when Check1 was changed.
    if (!Text1->text().isEmpty()) {
        *m_page.folder = Text1->text();
        *m_page.folderEnabled = Check1->isChecked() ? 1 : 0;
    }
    if (m_page.saveAutomatically) {
        *m_page.saveAutomatically = Check2->isChecked() ? 1 : 0;
        *m_page.showWithAspectRatio = Check3->isChecked() ? 1 : 0;
    }
    // accept closes the modal dialog as accepted; cmdClose_Click closes it with nothing written.
    accept();
}

void frmOptionsFolder::cmdClose_Click()
{
    reject();
}

} // namespace qhs
