#include "recordings/RecordingsQueueing.h"

#include "core/helpers/DecimalCount.h"
#include "core/helpers/SaveDialogTexts.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/mdFolder.h"
#include "core/settings/mdSettings.h"
#include "platform/ui/Grid.h"
#include "platform/ui/SaveFileDialog.h"
#include "platform/ui/cFolderChooser.h"
#include "recordings/DownloadQueue.h"
#include "recordings/MovieColumns.h"
#include "recordings/MovieList.h"
#include "transfer/tarnwell/formMain.h"

#include <QDir>
#include <QFileInfo>

namespace qhs::recordings {

namespace {

QString text(qint16 number)
{
    return mdLanguage::LoadLanguageString(number);
}

// The recordings list's total of a recording. One the listing could not sum (past 64 bits), or past
// what the row's cell holds, is no floor: the row's listed sizes measure the recording, and refuse a
// size no recording can have.
qint64 ListedTotal(const QVariant &cell)
{
    const DecimalCount count = DecimalCount::ReadValue(cell, 0, DecimalCount::kMostExactDouble, false);
    return count.taken() ? count.value : 0;
}

// The proposed name as the Save-As shows it: the dialog takes a wildcard for a filter, never for a
// name, so its wildcards become "-" there.
QString SaveAsFileName(const QString &proposedName)
{
    QString name = proposedName;
    for (QChar &c : name)
        if (ui::SaveFileDialog::IsPattern(QString(c)))
            c = QLatin1Char('-');
    return name;
}

} // namespace

void RecordingsQueueing::Queue(const ui::Grid &grdMovies, bool fromDrag)
{
    DownloadQueue &queue = m_queue;
    if (grdMovies.SelectedRow() == 0 || grdMovies.SelectedColumn() == 0)
        return;
    const int n = grdMovies.SelectedRowCount();
    QString startFolder = queue.LastDownloadFolder;
    if (startFolder.isEmpty() && UserSettings.EnableMarrowbyInitialDir == 1)
        startFolder = UserSettings.MarrowbyInitialDir;
    // The dialogs open in an absolute folder, never in the program's working folder; a start
    // folder that is missing (a disk not plugged in) opens at its nearest existing parent, and
    // nothing is made before the user has chosen.
    if (startFolder.isEmpty() || QDir::isRelativePath(startFolder))
        startFolder = mdFolder::GetDownloadFolder();
    startFolder = ui::cFolderChooser::NearestExistingFolder(startFolder);
    const auto withSlash = [](QString folder) {
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        return folder;
    };
    struct Recording
    {
        int files;
        QString name, sizeText, reference;
        qint64 bytes;
        QString partSizes;
    };
    const auto recording = [&](int row) {
        return Recording{grdMovies.CellValue(row, FilesCountColumn()).toInt(),
                         DownloadQueue::ProposedFileName(grdMovies.CellValue(row, NameColumn()).toString()),
                         grdMovies.CellValue(row, SizeColumn()).toString(),
                         grdMovies.CellValue(row, MovieColumn::Reference).toString(),
                         ListedTotal(grdMovies.CellValue(row, MovieColumn::SizePlain)),
                         grdMovies.CellValue(row, MovieColumn::PartSizes).toString()};
    };

    if (!fromDrag && n == 1) {
        const Recording r = recording(grdMovies.SelectedRowByIndex(1));
        if (r.files == 0)
            return;
        ui::SaveFileDialog dialog(queue.m_window);
        SetSaveDialogTexts(dialog);
        dialog.setObjectName(QStringLiteral("CommonDialogSaveFiles"));
        dialog.setNameFilter(text(4648) + QStringLiteral(" (*.ts)"));
        dialog.setDirectory(startFolder);
        // The name alone: the dialog's directory gives the folder (a whole path in the name box
        // loses its leading "/" there).
        dialog.selectFile(SaveAsFileName(r.name));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString chosen = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
        queue.LastDownloadFolder = Verzeichnisname(chosen);
        // The dialog asked about the recording's file; the event file that comes beside it replaces
        // one of the user's only with the user's word as well.
        if (!queue.AskReplace({tarnwell::formMain::localEventFile(chosen)}, 3901, 3901))
            return;
        // The row names the file really written, whatever name was proposed.
        if (!queue.AddDownloadQueue(QFileInfo(chosen).fileName(), r.sizeText, r.reference, chosen,
                                    qint16(r.files), r.bytes, r.partSizes))
            queue.Critical(text(1775));
        return;
    }

    ui::cFolderChooser chooser;
    chooser.hWndOwner = queue.m_window;
    chooser.InitialDir = startFolder;
    chooser.Title = text(554);
    const QString folder = chooser.Browse();
    if (folder.isEmpty())
        return;
    if (!mdFolder::MakeFolder(folder)) {
        queue.Critical(text(3100) + QDir::toNativeSeparators(folder));
        return;
    }
    queue.LastDownloadFolder = folder;
    for (int i = 1; i <= n; ++i) {
        const Recording r = recording(grdMovies.SelectedRowByIndex(i));
        if (r.files == 0)
            continue;
        if (!queue.AddDownloadQueue(r.name, r.sizeText, r.reference, withSlash(folder) + r.name,
                                    qint16(r.files), r.bytes, r.partSizes)) {
            queue.Critical(text(1775));
            return;
        }
    }
}

} // namespace qhs::recordings
