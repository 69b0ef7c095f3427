#include "recordings/DownloadQueue.h"
#include "platform/component/ReleaseClient.h"

#include "core/errors/ErrorPattern.h"
#include "core/errors/RunTimeError.h"
#include "core/helpers/DecimalCount.h"
#include "core/helpers/SaveDialogTexts.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "core/settings/mdFolder.h"
#include "core/settings/mdSettings.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Grid.h"
#include "platform/ui/SaveFileDialog.h"
#include "platform/ui/cFolderChooser.h"
#include "platform/ui/mdIconErkennen.h"
#include "recordings/MovieList.h"
#include "recordings/QueueColumns.h"
#include "recordings/QueueFile.h"
#include "transfer/tarnwell/formMain.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>
#include <QWidget>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qhs::recordings {

namespace {

QString text(qint16 number)
{
    return mdLanguage::LoadLanguageString(number);
}

// A row's size in bytes as its cell holds it: the double the queue set, or the digits a queue file
// gave (checked when it was read).
qint64 ByteCount(const QVariant &cell)
{
    const DecimalCount count = DecimalCount::ReadValue(cell, 0, DecimalCount::kMostExactDouble, true);
    if (!count.taken())
        throw RunTimeError(ErrOverflow,
                           QStringLiteral("No size in bytes from 0 to 2^53: ") + cell.toString());
    return count.value;
}

bool IsAction(const QVariant &cell, int action)
{
    bool numeric = false;
    return CellNumber(cell, &numeric) == action && numeric;
}

} // namespace

DownloadQueue::DownloadQueue(ui::Grid &grid, QWidget *window) : m_grid(grid), m_window(window) {}

DownloadQueue::~DownloadQueue()
{
    ReleaseServer();
    ReleaseParked();
}

QString DownloadQueue::ProposedFileName(const QString &recordingName)
{
    QString name = recordingName + QStringLiteral(".ts");
    name.remove(QChar(0));
    // The name comes from the receiver: no line end or other control character may reach a cell,
    // a queue file or a path.
    for (QChar &c : name)
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    return name;
}

void DownloadQueue::cToolbarDownloadMovie_ButtonClick(const QString &key)
{
    if (key == QLatin1String("StartDownload"))
        StartMovieDownload(1);
    else if (key == QLatin1String("CancelCurrentDownload"))
        CancelCurrentDownload();
    else if (key == QLatin1String("Delete"))
        DeleteMovieFromQueue();
    else if (key == QLatin1String("OpenQueueFile"))
        OpenQueueFile();
    else if (key == QLatin1String("SaveQueueFile"))
        SaveQueueFile();
    else if (key == QLatin1String("Cleanup"))
        CleanUpQueue();
}

void DownloadQueue::DownloadMovie(const ui::Grid &grdMovies, bool fromDrag)
{
    RecordingsQueueing(*this).Queue(grdMovies, fromDrag);
}

void DownloadQueue::grdMovies_MouseDown(ui::Grid &grdMovies, int button)
{
    if (button != 2 || grdMovies.SelectedRow() == 0)
        return;
    grdMovies.StartDrag(::mdIconErkennen::GetLargeRecordingIcon());
}

void DownloadQueue::grdDownloadQueue_DragDrop(QObject *source, const ui::Grid &grdMovies)
{
    if (source && source->objectName() == QLatin1String("grdMovies") && source == &grdMovies)
        DownloadMovie(grdMovies, true);
}

void DownloadQueue::SetText(int row, int column, const QVariant &value)
{
    QFont font = m_window ? m_window->font() : QFont();
    font.setPointSize(8);
    font.setBold(false);
    const QColor windowText = m_window ? m_window->palette().color(QPalette::WindowText) : QColor(Qt::black);
    m_grid.CellDetails(row, column, value, ui::TextFlags::SingleLineWordEllipsis, -1, QColor(), windowText,
                       font);
}

bool DownloadQueue::AddDownloadQueue(const QString &name, const QString &sizeText, const QString &reference,
                                     const QString &destination, qint16 filesCount, qint64 bytes,
                                     const QString &partSizes)
{
    bool added = false;
    Proc("frmQuillhavenSuite", "AddDownloadQueue", [&] {
        if (m_grid.Rows() >= kMaxQueueRows)
            return;
        const cProfiles profile = *CurrentProfile;
        const QString source = GetHDDPath(reference);
        m_grid.SetRedraw(false);
        const int row = m_grid.AddRow();
        m_grid.CellDetails(row, QueueColumn::IconStatus(), QVariant(), ui::TextFlags::SingleLineWordEllipsis,
                           QueueIcon::Waiting);
        SetText(row, QueueColumn::Name(), name);
        SetText(row, QueueColumn::Size(), sizeText);
        SetText(row, QueueColumn::FilesCount(), QString::number(filesCount));
        SetText(row, QueueColumn::IP(), profile.IP);
        SetText(row, QueueColumn::Source(), source);
        SetSourcePath(m_grid, row);
        SetText(row, QueueColumn::Destination(), destination);
        SetText(row, QueueColumn::Bytes, double(bytes));
        SetText(row, QueueColumn::User, profile.UserName);
        SetText(row, QueueColumn::Password, profile.Passwort);
        SetText(row, QueueColumn::Port, QStringLiteral("21"));
        SetText(row, QueueColumn::FTPBUFFERZIFE, QStringLiteral("0"));
        SetText(row, QueueColumn::Ref, reference);
        m_grid.SetCellValue(row, QueueColumn::PartSizes, partSizes);
        m_grid.SetCellValue(row, QueueColumn::Action, QStringLiteral("0"));
        m_grid.SetRedraw(true);
        added = true;
    });
    return added;
}

void DownloadQueue::SetRowState(int row, int action, const QString &status, int icon)
{
    m_grid.SetCellValue(row, QueueColumn::Action, QString::number(action));
    if (!status.isNull())
        m_grid.SetCellValue(row, QueueColumn::Status(), status);
    m_grid.CellDetails(row, QueueColumn::IconStatus(), QVariant(), ui::TextFlags::SingleLineWordEllipsis,
                       icon);
    // A row's end is told in the status bar too: what a server or another view said there last is
    // not what happened to the row.
    if (!status.isNull())
        emit StatusText(
            QStringLiteral("%1: %2").arg(m_grid.CellValue(row, QueueColumn::Name()).toString(), status));
}

void DownloadQueue::StartMovieDownload(int fromRow)
{
    if (!m_lcTarnwell)
        m_run = DownloadRun();
    StartNextDownload(fromRow);
}

bool DownloadQueue::HasPendingRow(int fromRow) const
{
    for (int row = qMax(fromRow, 1); row <= m_grid.Rows(); ++row)
        if (!IsAction(m_grid.CellValue(row, QueueColumn::Action), QueueAction::Complete))
            return true;
    return false;
}

void DownloadQueue::StartNextDownload(int fromRow)
{
    const auto stopped = [this] {
        return m_run.Stopped([this](const QString &text) { emit StatusText(text); });
    };
    Proc("frmQuillhavenSuite", "StartMovieDownload", [&] {
        // A server kept for the next row that none takes goes, with its session.
        const auto unused = qScopeGuard([this] { ReleaseParked(); });
        if (m_grid.Rows() < fromRow || m_lcTarnwell)
            return;
        for (int i = qMax(fromRow, 1); i <= m_grid.Rows(); ++i) {
            if (IsAction(m_grid.CellValue(i, QueueColumn::Action), QueueAction::Complete))
                continue;
            const QString source = SourcePath(m_grid, i);
            // A path with a line end or NUL would be a second FTP command: such a row fails.
            if (source.contains(QLatin1Char('\r')) || source.contains(QLatin1Char('\n')) ||
                source.contains(QChar(0))) {
                SetRowState(i, QueueAction::Failed, text(469), QueueIcon::Failed);
                continue;
            }
            const QString destination = m_grid.CellValue(i, QueueColumn::Destination()).toString();
            if (!IsPlainFilePath(destination)) {
                SetRowState(i, QueueAction::Failed, text(3123), QueueIcon::Failed);
                continue;
            }
            // No row of the run is read from another receiver than the one it began with.
            if (stopped())
                return;
            if (!MayReplace(i, destination)) {
                SetRowState(i, QueueAction::Failed, text(3122), QueueIcon::Failed);
                continue;
            }
            // A start made while the question was open has taken over.
            if (m_lcTarnwell || stopped())
                return;
            m_run.BeginRow(destination);
            ++m_serverSerial;
            // The last row's server goes on where it still runs: its session to the run's receiver
            // spares this row the login.
            const bool fresh = !m_parked || !m_parked->object()->isAlive();
            m_onParked = !fresh;
            if (!fresh) {
                m_lcTarnwell = std::move(m_parked);
                StartRow(*m_lcTarnwell, i, source, destination, false);
                return;
            }
            ReleaseParked();
            m_lcTarnwell = CreateServer();
            TarnwellClient *server = m_lcTarnwell.get();
            connect(server, &TarnwellClient::DownloadStatus, this, &DownloadQueue::lcTarnwell_DownloadStatus);
            connect(server, &TarnwellClient::Fertig, this, &DownloadQueue::lcTarnwell_Fertig);
            connect(server, &TarnwellClient::ErrorMessage, this, &DownloadQueue::lcTarnwell_ErrorMessage);
            // The receiver's raw replies (LogMessage) are not for the user's eyes.
            connect(server, &TarnwellClient::Message, this, &DownloadQueue::StatusText);
            // A server refused because the program is ending says so.
            connect(server, &TarnwellClient::serverFailed, this, [this, server](const QString &message) {
                lcTarnwell_serverFailed(server->object()->refusedAsEnding() ? message : text(3118));
            });
            connect(server, &TarnwellClient::callFailed, this,
                    [this](const QString &, const QString &) { lcTarnwell_serverFailed(text(3119)); });
            StartRow(*server, i, source, destination, true);
            return;
        }
    });
}

void DownloadQueue::StartRow(TarnwellClient &server, int row, const QString &source,
                             const QString &destination, bool fresh)
{
    // A row takes less time than a server program's start.
    m_run.Connect(server, source, *this, fresh);
    if (HasPendingRow(row + 1))
        server.KeepSession(true);
    QList<qint64> partBytes;
    qint64 eventBytes = -2;
    ListedPartSizes(m_grid, row, partBytes, eventBytes);
    server.DownLoadFile(source, destination, ByteCount(m_grid.CellValue(row, QueueColumn::Bytes)),
                        qint16(m_grid.CellValue(row, QueueColumn::FilesCount()).toInt()), qint16(row),
                        partBytes, eventBytes);
    SetRowState(row, QueueAction::Running, QString(), QueueIcon::Running);
}

void DownloadQueue::lcTarnwell_DownloadStatus(const QString &aPercent, const QString &aBytes,
                                              const QString &aRate, const QString &aTimeRemain,
                                              const QString &aTimeElapsed, qint16 iRow)
{
    if (iRow < 1 || iRow > m_grid.Rows())
        return;
    // The data flows: the status bar's "Connecting to" is over. Said once, so that what other views
    // say meanwhile stays readable.
    if (m_run.FirstData())
        emit StatusText(text(3902).arg(m_grid.CellValue(iRow, QueueColumn::Name()).toString()));
    m_grid.SetCellValue(iRow, QueueColumn::Progress(), CellNumber(aPercent) / 100);
    m_grid.SetCellValue(iRow, QueueColumn::Elapsed(), aTimeElapsed);
    m_grid.SetCellValue(iRow, QueueColumn::Left(), aTimeRemain);
    m_grid.SetCellValue(iRow, QueueColumn::Speed(), aRate);
    m_grid.SetCellValue(iRow, QueueColumn::Status(), aBytes);
}

void DownloadQueue::lcTarnwell_Fertig(bool aCancel, const QString &, const QString &aRate,
                                      const QString &aTimeElapsed, bool aError, qint16 iRow)
{
    Proc("frmQuillhavenSuite", "lcTarnwell_Fertig", [&] {
        const bool inQueue = iRow >= 1 && iRow <= m_grid.Rows();
        // No next row follows a row no longer in the queue: its server goes with its session.
        EndRowServer(inQueue && !aCancel && !aError && m_lcTarnwell && m_lcTarnwell->SessionKept());
        if (!inQueue)
            return;
        m_grid.SetCellValue(iRow, QueueColumn::Elapsed(), aTimeElapsed);
        m_grid.SetCellValue(iRow, QueueColumn::Left(), QStringLiteral("00:00:00"));
        m_grid.SetCellValue(iRow, QueueColumn::Speed(), aRate);
        if (aCancel) {
            SetRowState(iRow, QueueAction::Cancelled, m_run.WithReason(text(468)), QueueIcon::Waiting);
        } else if (aError) {
            SetRowState(iRow, QueueAction::Failed, m_run.FailedState(), QueueIcon::Failed);
        } else {
            m_grid.SetCellValue(iRow, QueueColumn::Progress(), 1.0);
            m_grid.SetCellValue(iRow, QueueColumn::Status(), text(470));
            const QFileInfo local(m_grid.CellValue(iRow, QueueColumn::Destination()).toString());
            const qint64 expected = ByteCount(m_grid.CellValue(iRow, QueueColumn::Bytes));
            const qint64 size = local.isFile() ? local.size() : 0;
            // A recording still being recorded is longer at the end than the listing said. Whether
            // it grew only the server can tell (a row's size may just be small): it says so in a note.
            if (local.isFile() && size >= expected) {
                const QString state = text(471) + FormatFileSize(size) + text(472) +
                                      FormatFileSize(expected) + QLatin1Char('.');
                SetRowState(iRow, QueueAction::Complete, m_run.WithReason(state), QueueIcon::Complete);
            } else {
                SetRowState(iRow, QueueAction::Failed,
                            text(473).arg(FormatFileSize(size), FormatFileSize(expected)), QueueIcon::Failed);
            }
        }
        StartNextDownload(iRow + 1);
    });
}

// The server's last error text before its end is why the row failed (or what a cancel left).
void DownloadQueue::lcTarnwell_ErrorMessage(const QString &sText)
{
    m_run.SetReason(sText);
    emit StatusText(sText);
}

// A server that died or refused a call ends its row as failed; the queue goes on.
void DownloadQueue::lcTarnwell_serverFailed(const QString &message)
{
    if (!m_lcTarnwell)
        return;
    const qint16 row = m_lcTarnwell->GetCurrentRow();
    // The last row's server died after that row, before this row's work began in it and before any
    // cancel: the row goes to a server of its own as if none had been kept, once (that one is not
    // the last row's).
    if (std::exchange(m_onParked, false) && !m_lcTarnwell->RowTouched()) {
        ReleaseServer();
        SetRowState(row, QueueAction::Queued, QString(), QueueIcon::Waiting);
        StartNextDownload(row);
        return;
    }
    m_run.SetReason(message);
    emit StatusText(message);
    ReleaseServer();
    lcTarnwell_Fertig(false, QString(), QString(), QString(), true, row);
}

void DownloadQueue::ReleaseServer()
{
    EndRowServer(false);
}

void DownloadQueue::EndRowServer(bool keep)
{
    if (!m_lcTarnwell)
        return;
    if (keep)
        m_parked = std::move(m_lcTarnwell);
    else
        component::ReleaseClient(m_lcTarnwell, this);
    m_run.RemoveLeftParts();
}

void DownloadQueue::ReleaseParked()
{
    component::ReleaseClient(m_parked, this);
}

bool DownloadQueue::MayReplace(int row, const QString &destination)
{
    // A row from a queue file replaces a file only with the user's word, as the save dialog asks.
    if (m_grid.CellValue(row, QueueColumn::FromFile).toString() != QLatin1String("1"))
        return true;
    // The event file beside it is the user's too, also where the recording itself is not there.
    if (!AskReplace({destination, tarnwell::formMain::localEventFile(destination)}, 3121, 3132))
        return false;
    m_grid.SetCellValue(row, QueueColumn::FromFile, QString());
    return true;
}

bool DownloadQueue::AskReplace(const QStringList &paths, qint16 one, qint16 several)
{
    QStringList existing;
    for (const QString &path : paths)
        if (Lexists(path))
            existing.append(QDir::toNativeSeparators(path));
    return existing.isEmpty() ||
           Ask(text(existing.size() == 1 ? 3120 : 3131) + existing.join(QStringLiteral(", ")) +
               QLatin1Char('\r') + text(existing.size() == 1 ? one : several));
}

QString DownloadQueue::RowToolTip(int row) const
{
    if (row < 1 || row > m_grid.Rows())
        return {};
    const QVariant action = m_grid.CellValue(row, QueueColumn::Action);
    if (!IsAction(action, QueueAction::Failed) && !IsAction(action, QueueAction::Cancelled))
        return {};
    return m_grid.CellValue(row, QueueColumn::Status()).toString();
}

int DownloadQueue::RunningRow() const
{
    return m_lcTarnwell ? m_lcTarnwell->GetCurrentRow() : 0;
}

bool DownloadQueue::Ask(const QString &question)
{
    return QMessageBox::question(m_window, QStringLiteral("QuillhavenSuite"), question,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void DownloadQueue::Critical(const QString &message)
{
    QMessageBox::critical(m_window, QStringLiteral("QuillhavenSuite"), message);
}

void DownloadQueue::Warning(const QString &message)
{
    QMessageBox::warning(m_window, QStringLiteral("QuillhavenSuite"), message);
}

void DownloadQueue::CancelCurrentDownload()
{
    if (!m_lcTarnwell)
        return;
    // The question is about the download running now; it goes on while the question is open. If
    // it ends meanwhile, the answer cancels nothing, not even the row that started after it.
    const quint64 asked = m_serverSerial;
    if (!Ask(text(466)))
        return;
    if (m_lcTarnwell && m_serverSerial == asked)
        m_lcTarnwell->CancelFTP();
    else
        emit StatusText(text(3920));
}

bool DownloadQueue::CloseRunningDownload(bool ask)
{
    if (!m_lcTarnwell)
        return true;
    if (ask && !Ask(text(466)))
        return false;
    // Closing ends whatever runs when the answer comes (nothing, if the download ended meanwhile).
    if (m_lcTarnwell)
        m_lcTarnwell->CancelFTP();
    ReleaseServer();
    return true;
}

void DownloadQueue::DeleteMovieFromQueue()
{
    Proc("frmQuillhavenSuite", "DeleteMovieFromQueue", [&] {
        const int selected = m_grid.SelectedRow();
        if (selected == 0) {
            Critical(text(558));
            return;
        }
        if (!Ask(text(555)))
            return;
        // Read after each question: the download may have ended (and the next begun) meanwhile.
        if (selected == RunningRow()) {
            if (!Ask(text(556) + QLatin1Char('\r') + text(557)))
                return;
            if (selected == RunningRow()) {
                m_lcTarnwell->CancelFTP();
                ReleaseServer();
                m_grid.SetRedraw(false);
                m_grid.RemoveRow(selected);
                m_grid.SetRedraw(true);
                StartNextDownload(selected);
                return;
            }
        }
        DeleteRowFromQueue(selected);
    });
}

void DownloadQueue::CleanUpQueue()
{
    Proc("frmQuillhavenSuite", "CleanUpQueue", [&] {
        // Rows above a removed one were checked already: go on from its place.
        for (int row = 1; row <= m_grid.Rows();) {
            if (m_grid.CellValue(row, QueueColumn::Action).toString() == QLatin1String("4"))
                DeleteRowFromQueue(row);
            else
                ++row;
        }
    });
}

void DownloadQueue::DeleteRowFromQueue(int row)
{
    Proc("frmQuillhavenSuite", "DeleteRowFromQueue", [&] {
        const int running = RunningRow();
        m_grid.SetRedraw(false);
        if (row < running)
            m_lcTarnwell->SetCurrentRow(qint16(running - 1));
        m_grid.RemoveRow(row);
        m_grid.SetRedraw(true);
    });
}

QString DownloadQueue::ChooseQueueFile(bool save)
{
    const auto choose = [](QFileDialog &dialog) -> QString {
        dialog.setObjectName(QStringLiteral("CommonDialogSaveFiles"));
        dialog.setNameFilter(text(4649) + QStringLiteral(" (*.que)"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    };
    // Where the user's queue files are: the folder of the last one opened or saved, kept from run to
    // run, else the downloads folder; never the folder the program was started in. A folder gone
    // since (a disk not plugged in) opens at its nearest existing parent.
    QString start = UserSettings.QueueFileFolder;
    if (start.isEmpty() || QDir::isRelativePath(start))
        start = mdFolder::GetDownloadFolder();
    start = ui::cFolderChooser::NearestExistingFolder(start);
    if (save) {
        // Adds ".que" to a name typed without it, so that the open dialog lists the file.
        ui::SaveFileDialog dialog(m_window);
        SetSaveDialogTexts(dialog);
        dialog.setDirectory(start);
        return choose(dialog);
    }
    QFileDialog dialog(m_window);
    ui::PrepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(start);
    return choose(dialog);
}

void DownloadQueue::KeepQueueFileFolder(const QString &path)
{
    UserSettings.QueueFileFolder = QFileInfo(path).absolutePath();
}

void DownloadQueue::SaveQueueFile()
{
    const QString path = ChooseQueueFile(true);
    if (path.isEmpty())
        return;
    // Completed rows are not saved: a queue of only those gives a file without a download.
    const bool noDownload = m_grid.Rows() > 0 && !HasPendingRow(1);
    // The rows as they are now are written behind the window; what came of it is said once written
    // (the report runs only while this queue stands).
    StoredFileWriteQueue::Add(this, [this, cells = QueueFileCellsOf(m_grid), path, noDownload] {
        const QueueFileWritten written = WriteQueueFileCells(cells, path);
        return StoredFileWriteQueue::Report([this, written, path, noDownload] {
            // A file written keeps its folder, also where a row was too long for it.
            if (!written.error)
                KeepQueueFileFolder(path);
            if (const QString error = QueueFileWriteMessage(written, path); !error.isEmpty())
                Critical(error);
            else if (noDownload)
                emit StatusText(text(4110).arg(QDir::toNativeSeparators(path)));
        });
    });
}

void DownloadQueue::OpenQueueFile()
{
    m_queueFileOpening.Open();
}

} // namespace qhs::recordings
