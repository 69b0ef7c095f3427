/*
 * Shows a copy of the recordings grid that the user reorders by moving the selected row or sorting
 * by a column, then Save writes the order back to the receiver. Initialisieren copies the rows and
 * remembers the receiver. Save first checks that this receiver is still current. It then gathers
 * each row's reference and name, downloads the receiver's list file and builds a new one from
 * both. The new file is uploaded under a temporary name and renamed over the old, and the receiver
 * is asked to reload. Every handler runs inside Proc, given the form's and handler's names.
 */
#include "recordings/frmSortMovies.h"

#include "core/errors/ErrorPattern.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/clsFTP.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdReceiverFtpPort.h"
#include "platform/ui/DoEvents.h"
#include "platform/ui/Grid.h"
#include "platform/ui/TabStripBackGroundMain.h"
#include "recordings/MovieColumns.h"
#include "servers/common/ReceiverPage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <optional>
#include <utility>

namespace qhs::recordings {

namespace {

// A button at least as large as the dialog's design has it, wider when its text needs more.
QPushButton *MakeButton(QWidget *parent, const char *name, int w, int h)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    // A minimum only, so the layouts can widen a button whose translated text needs more room.
    button->setMinimumSize(w, h);
    return button;
}

void ShowMessage(QWidget *parent, const QString &text)
{
    // Modal; returns only after the user closes the box.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("QuillhavenSuite"), text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

frmSortMovies::frmSortMovies(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSortMovies"));
    // A fixed-size tool window with a title and a close button only.
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    TabStripBackGroundMain = new ui::TabStripBackGroundMain(this);
    TabStripBackGroundMain->setObjectName(QStringLiteral("TabStripBackGroundMain"));
    grdMovies = new ui::Grid(TabStripBackGroundMain);
    grdMovies->setObjectName(QStringLiteral("grdMovies"));
    Command3 = MakeButton(TabStripBackGroundMain, "Command3", 81, 23);
    Command2 = MakeButton(TabStripBackGroundMain, "Command2", 81, 23);
    Command5 = MakeButton(TabStripBackGroundMain, "Command5", 81, 37);
    Command6 = MakeButton(TabStripBackGroundMain, "Command6", 81, 37);
    Command7 = MakeButton(TabStripBackGroundMain, "Command7", 81, 37);
    // Save and Close belong to the dialog, below the page, not to the page itself.
    Command4 = MakeButton(this, "Command4", 81, 23);
    Command1 = MakeButton(this, "Command1", 81, 23);
    // The list takes the room the buttons' texts leave: the buttons of the column share the width of
    // the widest, moves above the sorts at the list's bottom; OK and Cancel below the page.
    auto *column = new QVBoxLayout;
    column->setSpacing(11);
    column->addStretch(1);
    for (QPushButton *button : {Command3, Command2})
        column->addWidget(button);
    // The gap separates the Up/Down pair from the three sort buttons.
    column->addSpacing(32);
    for (QPushButton *button : {Command5, Command6, Command7})
        column->addWidget(button);
    auto *page = new QHBoxLayout(TabStripBackGroundMain);
    page->setContentsMargins(8, 8, 10, 22);
    page->setSpacing(15);
    page->addWidget(grdMovies, 1);
    page->addLayout(column);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(11);
    buttons->addStretch(1);
    buttons->addWidget(Command4);
    buttons->addWidget(Command1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 12);
    outer->setSpacing(7);
    outer->addWidget(TabStripBackGroundMain, 1);
    outer->addLayout(buttons);
    // Enter triggers Save.
    Command4->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &frmSortMovies::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmSortMovies::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmSortMovies::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmSortMovies::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &frmSortMovies::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &frmSortMovies::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &frmSortMovies::Command7_Click);
    // A header click and the sort buttons share one sort path.
    connect(grdMovies, &ui::Grid::ColumnClick, this, &frmSortMovies::grdMovies_ColumnClick);
    Form_Load();
}

void frmSortMovies::Form_Load()
{
    Proc("frmSortMovies", "Form_Load", [&] {
        setWindowTitle(mdLanguage::LoadLanguageString(434));
        Command3->setText(mdLanguage::LoadLanguageString(1500));
        Command2->setText(mdLanguage::LoadLanguageString(1501));
        Command5->setText(mdLanguage::LoadLanguageString(1502));
        Command6->setText(mdLanguage::LoadLanguageString(1503));
        Command7->setText(mdLanguage::LoadLanguageString(1504));
        Command4->setText(mdLanguage::LoadLanguageString(305));
        Command1->setText(mdLanguage::LoadLanguageString(306));
        grdMovies->Clear();
        grdMovies->SetGridFont(font().family(), 8, false);
        // Redraw stays off while columns are added, and is turned on again at the end of the
        // block.
        grdMovies->SetRedraw(false);
        AddMovieColumns(*grdMovies);
        grdMovies->setShowGrid(true);
        grdMovies->setSelectionBehavior(QAbstractItemView::SelectRows);
        grdMovies->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The last shown column reaches the dialog's edge.
        grdMovies->horizontalHeader()->setStretchLastSection(true);
        grdMovies->SetRedraw(true);
    });
    // As designed, wider where the texts need it.
    setFixedSize(sizeHint().expandedTo(QSize(813, 447)));
}

void frmSortMovies::Initialisieren(const ui::Grid &grid, const tv::CommandReceiver &receiver)
{
    // Kept so Save can tell whether the profile has changed since the copy was made.
    m_receiver = receiver;
    grdMovies->SetRedraw(false);
    // 1-based rows and columns. Source columns beyond MovieColumn::Count are ignored; missing ones
    // stay empty.
    const int columns = qMin(grid.Columns(), MovieColumn::Count);
    for (int i = 1; i <= grid.Rows(); ++i) {
        // Rows are appended to whatever the grid already holds.
        const int row = grdMovies->AddRow();
        for (int c = 1; c <= columns; ++c)
            grdMovies->SetCellValue(row, c, grid.CellValue(i, c).toString());
    }
    grdMovies->SetRedraw(true);
}

void frmSortMovies::Command1_Click()
{
    // Closes without writing anything.
    close();
}

void frmSortMovies::Command2_Click()
{
    MoveCurrentRow(+1);
}

void frmSortMovies::Command3_Click()
{
    MoveCurrentRow(-1);
}

void frmSortMovies::MoveCurrentRow(int by)
{
    // Proc receives the name of the button handler that called it.
    Proc("frmSortMovies", by > 0 ? "Command2_Click" : "Command3_Click", [&] {
        const int r = grdMovies->SelectedRow();
        const int target = r + by;
        // Nothing to move without a current row.
        if (grdMovies->Rows() == 0 || r < 1 || target < 1 || target > grdMovies->Rows())
            return;
        grdMovies->SetRedraw(false);
        QVariantList cells;
        for (int c = 1; c <= grdMovies->Columns(); ++c)
            cells.append(grdMovies->CellValue(r, c));
        // Removing first shifts the rows below up. Moving row 2 down removes it, the old row 3
        // becomes 2, and inserting at 3 swaps the two.
        grdMovies->RemoveRow(r);
        grdMovies->AddRow(target);
        for (int c = 1; c <= cells.size(); ++c)
            grdMovies->SetCellValue(target, c, cells.at(c - 1));
        grdMovies->SetRedraw(true);
        // The selection follows the moved row, so repeated clicks keep moving the same recording.
        grdMovies->SetSelectedRow(target);
        grdMovies->setFocus();
    });
}

void frmSortMovies::Command5_Click()
{
    // The sort buttons sort just as a click on the matching column header does.
    grdMovies_ColumnClick(NameColumn());
}

void frmSortMovies::Command6_Click()
{
    grdMovies_ColumnClick(SizeColumn());
}

void frmSortMovies::Command7_Click()
{
    grdMovies_ColumnClick(DateColumn());
}

void frmSortMovies::grdMovies_ColumnClick(int col)
{
    Proc("frmSortMovies", "grdMovies_ColumnClick", [&] { SortByColumn(*grdMovies, col); });
}

bool frmSortMovies::UploadRecordingsList(clsFTP &ftp, const QList<EplRow> &rows)
{
    // The receiver's file first: what it holds beyond the grid is kept. A file that is there but
    // can't be read stops the save rather than lose those entries.
    QByteArray receiverFile;
    // A size of -2 stops the save. Zero or any other negative size proceeds with nothing kept from
    // the receiver.
    const qint64 size = ftp.GetMardleSize(QLatin1String(kRecordingsPath));
    if (size > 0) {
        receiverFile = ByteText::ToBytes(ftp.FTPDownloadTextFile(QLatin1String(kRecordingsPath)));
        // A download whose byte count differs from the reported size is treated as unreadable.
        if (receiverFile.size() != size)
            return false;
    } else if (size == -2) {
        return false;
    }
    QTemporaryFile local;
    // A negative write or a failed flush ends the save before anything reaches the receiver.
    if (!local.open() || local.write(BuildRecordingsEpl(rows, receiverFile)) < 0 || !local.flush())
        return false;
    // After closing, the temporary file stays on disk under its name until `local` is destroyed,
    // so the upload can read it.
    local.close();
    // The upload goes to the side path first, so a broken transfer leaves the receiver's list as
    // it was.
    if (!ftp.FTPUploadFile(local.fileName(), QLatin1String(kUploadPath)))
        return false;
    if (!ftp.RenameMardle(QLatin1String(kUploadPath), QLatin1String(kRecordingsPath))) {
        // The leftover side file is removed when the rename fails.
        ftp.DeleteMardle(QLatin1String(kUploadPath));
        return false;
    }
    return true;
}

void frmSortMovies::Command4_Click()
{
    Proc("frmSortMovies", "Command4_Click", [&] {
        // The save stops when ui::DoEvents returns false.
        if (!ui::DoEvents())
            return;
        // The receiver no longer matches the one the list came from, so the dialog closes without
        // saving.
        if (m_receiver.Changed(this)) {
            close();
            return;
        }
        // The hourglass while the save talks to the receiver, also when it fails with an error.
        std::optional<ScreenPointerScope> cursor(std::in_place, ScreenPointer::Hourglass);
        QList<EplRow> rows;
        for (int i = 1; i <= grdMovies->Rows(); ++i)
            rows.append({grdMovies->CellValue(i, MovieColumn::Reference).toString(),
                         grdMovies->CellValue(i, NameColumn()).toString()});
        // One step on the receiver the list came from, even if the profile changes while it runs.
        const cProfiles &profile = m_receiver.Profile();
        clsFTP ftp;
        // Binary mode, so the file's bytes are sent unchanged.
        ftp.SetTransferBinary();
        QString failure;
        if (!ftp.OpenConnection(profile.IP, profile.UserName, profile.Passwort,
                                mdReceiverFtpPort::ReceiverFtpPort())) {
            failure = QStringLiteral("Error in FTP login!!!");
        } else {
            if (!UploadRecordingsList(ftp, rows))
                failure = QStringLiteral("Error in updating recordings.epl!!!");
            else
                servers::FetchReceiverPage(profile.IP, profile.HTTPPort, profile.UserName, profile.Passwort,
                                           QStringLiteral("/cgi-bin/reloadRecordings"));
            // The connection is closed after a login, whatever the upload gave.
            ftp.CloseConnection();
        }
        // The pointer is restored before any message, so the box is not shown under the hourglass.
        cursor.reset();
        if (!failure.isEmpty())
            ShowMessage(this, failure);
        // The dialog closes after a save attempt, successful or not.
        close();
    });
}

} // namespace qhs::recordings
