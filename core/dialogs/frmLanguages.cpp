/*
 * Lists the language files from the languages folder in a single-selection list on a themed page,
 * and marks the language in use. On OK it stores the selected one in LanguageId, queues it to be
 * saved and applies it. Each button and double-click handler, and Form_Unload inside done, runs
 * through trap. Trap keeps the first exception and rejects the dialog, and runModal rethrows that
 * exception once exec returns.
 */
#include "core/dialogs/frmLanguages.h"

#include "core/dialogs/SettingsPageLayout.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "platform/language/LanguageResource.h"
#include "platform/ui/TabStripBackGroundMain.h"

#include <QDir>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace qhs {

using platform::language::LanguageResource;

frmLanguages::frmLanguages(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLanguages"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto *TabStripBackGroundMain1 = new ui::TabStripBackGroundMain(this);
    TabStripBackGroundMain1->setObjectName(QStringLiteral("TabStripBackGroundMain1"));
    List1 = new QListWidget(TabStripBackGroundMain1);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    Command1 = new QPushButton(TabStripBackGroundMain1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(TabStripBackGroundMain1);
    Command2->setObjectName(QStringLiteral("Command2"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto *inner = new QVBoxLayout(TabStripBackGroundMain1);
    inner->addWidget(List1);
    inner->addLayout(buttons);
    FramePage(this, TabStripBackGroundMain1, inner);
    resize(280, 240);

    // Double-clicking an item runs the same handler as OK.
    connect(Command1, &QPushButton::clicked, this, [this] { trap([this] { Command1_Click(); }); });
    connect(Command2, &QPushButton::clicked, this, [this] { trap([this] { Command2_Click(); }); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { trap([this] { Command1_Click(); }); });
    Form_Load();
}

// Only the first exception caught is kept, and later ones are dropped. QDialog::done is called by
// its qualified name, which bypasses the override, so Form_Unload does not run again for a close
// caused by an error.
template <class F>
void frmLanguages::trap(F &&handler)
{
    try {
        handler();
    } catch (...) {
        if (!m_error)
            m_error = std::current_exception();
        QDialog::done(QDialog::Rejected);
    }
}

// std::exchange clears m_error before rethrowing, so after a caught error a later runModal starts
// with no stale exception.
void frmLanguages::runModal()
{
    exec();
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
}

void frmLanguages::Form_Load()
{
    setWindowTitle(mdLanguage::LoadLanguageString(563));
    Command1->setText(mdLanguage::LoadLanguageString(305));
    Command2->setText(mdLanguage::LoadLanguageString(306));
    // The counts are filled by FillLanguageList, but this function does not read them.
    qint16 fileCount = 0;
    qint16 folderCount = 0;
    FillLanguageList(fileCount, folderCount);
    // The language in use is marked, so OK alone keeps it.
    const QString current = LanguageId.mid(LanguageId.indexOf(QLatin1Char('.')) + 1);
    for (int row = 0; row < List1->count(); ++row)
        if (List1->item(row)->text() == current)
            List1->setCurrentRow(row);
}

void frmLanguages::FillLanguageList(qint16 &fileCount, qint16 &folderCount)
{
    List1->clear();
    const QDir folder(LanguageResource::LanguagesFolder());
    const QString suffix = LanguageResource::FileSuffix();
    // Only files are languages: a folder named like one can't be chosen.
    Q_UNUSED(folderCount);
    // Takes only files that end in the suffix, in the order the directory yields them. Each list
    // entry is the file name with the suffix cut off, so "name" plus the suffix shows as "name".
    const auto entries =
        folder.entryInfoList(QStringList{QLatin1Char('*') + suffix}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        List1->addItem(entry.fileName().chopped(suffix.size()));
        ++fileCount;
    }
}

void frmLanguages::Command1_Click()
{
    // Storing requires a current item that is also selected. Without one nothing is stored, yet
    // the dialog still closes as accepted.
    if (QListWidgetItem *item = List1->currentItem(); item && item->isSelected()) {
        // The "Resource." prefix is what Form_Load strips off to find the current row.
        LanguageId = QStringLiteral("Resource.") + item->text();
        // Written behind the window; a choice that can't be stored still holds for this run, and the
        // user is told which file and why.
        mdLanguage::QueueSaveLanguage();
        mdLanguage::UseLanguageInToolkit();
    }
    m_Accepted = true;
    accept();
}

void frmLanguages::Command2_Click()
{
    m_Accepted = false;
    reject();
}

// Every close, whether by accept, reject or the window's close button, passes here, so Form_Unload
// runs first. An exception from it rejects the dialog inside trap, and then the requested result
// is applied anyway.
void frmLanguages::done(int result)
{
    trap([this] { Form_Unload(); });
    QDialog::done(result);
}

void frmLanguages::Form_Unload()
{
    // The notice appears only after an accepted close and only while FirstTVListPending is false.
    if (!FirstTVListPending && m_Accepted)
        QMessageBox::information(this, QStringLiteral("QuillhavenSuite"),
                                 mdLanguage::LoadLanguageString(1800), QMessageBox::Ok);
}

} // namespace qhs
