#include "recordings/RecordingCommands.h"

#include "core/errors/ErrorPattern.h"
#include "core/helpers/PortNumber.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "core/helpers/mdUTF8.h"
#include "core/settings/ProgramState.h"
#include "platform/ui/DoEvents.h"
#include "platform/ui/Grid.h"
#include "recordings/DownloadQueue.h"
#include "recordings/MovieColumns.h"
#include "recordings/MovieList.h"
#include "recordings/RecordingsList.h"
#include "recordings/frmSortMovies.h"
#include "servers/common/QueryValue.h"
#include "servers/http/clsPlumweb.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <memory>

namespace qhs::recordings {

namespace {

QString text(qint16 number)
{
    return mdLanguage::LoadLanguageString(number);
}

const QString kTitle = QStringLiteral("QuillhavenSuite");

bool Ask(QWidget *window, const QString &question)
{
    return QMessageBox::question(window, kTitle, question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// The width at which a dialog's title bar shows `title` whole: the title in the title bar's font
// beside the window manager's icon and buttons.
int TitleWidth(const QString &title)
{
    constexpr int kTitleBarControls = 160;
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    return metrics.horizontalAdvance(title) + kTitleBarControls;
}

QString TwiceEncoded(const QString &reference)
{
    return servers::QueryValue(servers::QueryValue(QString(reference).remove(QChar(0))));
}

} // namespace

RecordingCommands::RecordingCommands(ui::Grid &grdMovies, RecordingsList &list, DownloadQueue &queue,
                                     QWidget *window)
    : m_grid(grdMovies), m_list(list), m_queue(queue), m_window(window)
{
}

QString RecordingCommands::SentName(const QString &newName)
{
    // A "/" would put the renamed file into another folder.
    return QString(newName).remove(QChar(0)).replace(QLatin1Char('/'), QLatin1Char('-'));
}

QString RecordingCommands::RenameRequest(const QString &reference, const QString &newName)
{
    const QString name = SentName(newName);
    return QStringLiteral("/cgi-bin/renameMovie?ref=") + TwiceEncoded(reference) + QStringLiteral("&desc=") +
           servers::QueryValue(mdUTF8::EncodeUTF8(name));
}

QString RecordingCommands::DeleteRequest(const QString &reference)
{
    return QStringLiteral("/cgi-bin/deleteMovie?ref=") + TwiceEncoded(reference);
}

void RecordingCommands::cToolbarVideoManager_ButtonClick(const QString &key)
{
    Proc("frmQuillhavenSuite", "cToolbarVideoManager_ButtonClick", [&] {
        if (key == QLatin1String("GetRecList"))
            m_list.GetMovieList();
        else if (key == QLatin1String("RenameMovie"))
            RenameMovie();
        else if (key == QLatin1String("DeleteMovie"))
            DeleteMovie();
        else if (key == QLatin1String("RecoverMovies"))
            RecoverMovies();
        else if (key == QLatin1String("DownloadMovie"))
            m_queue.DownloadMovie(m_grid, false);
        else if (key == QLatin1String("SortMovies"))
            SortMovies();
    });
}

QString RecordingCommands::Send(const cProfiles &profile, const QString &path, long &status)
{
    clsPlumweb web;
    web.setIP(profile.IP + path);
    web.setPort(HttpPortValue(profile.HTTPPort));
    web.setUsername(profile.UserName);
    web.setPassword(profile.Passwort);
    // The hourglass only while the request is sent.
    SetScreenPointer(ScreenPointer::Hourglass);
    const QString answer = web.GetUrlText();
    SetScreenPointer(ScreenPointer::Default);
    status = web.StatusCode();
    return answer;
}

QString RecordingCommands::AnswerText(const cProfiles &profile, long status, const QString &success) const
{
    if (status >= 200 && status < 300)
        return success;
    if (status == 401)
        return text(2004);
    if (status == 0)
        return text(2005) + profile.IP + QStringLiteral("...");
    return text(1770);
}

void RecordingCommands::RenameMovie()
{
    if (m_grid.SelectedRow() == 0 || m_grid.SelectedColumn() == 0)
        return;
    if (m_grid.SelectedRowCount() != 1) {
        QMessageBox::information(m_window, kTitle, text(544));
        return;
    }
    const tv::CommandReceiver receiver;
    const int row = m_grid.SelectedRow();
    const QString current = m_grid.CellValue(row, NameColumn()).toString().remove(QChar(0));
    // Read before the dialog: the grid may change while it is open.
    const QString reference = m_grid.CellValue(row, MovieColumn::Reference).toString();
    QInputDialog dialog(m_window);
    dialog.setWindowTitle(text(542));
    dialog.setLabelText(text(541));
    dialog.setTextValue(current);
    // The dialog's layout sets its size from the content: the name field gets the title's room.
    if (auto *field = dialog.findChild<QLineEdit *>())
        field->setMinimumWidth(TitleWidth(dialog.windowTitle()));
    const QString answer = dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
    if (answer.isEmpty() || receiver.Changed(m_window))
        return;
    long status = 0;
    Send(receiver.Profile(), RenameRequest(reference, answer), status);
    emit StatusText(AnswerText(receiver.Profile(), status, text(543)));
    SelectAfterReload({reference}, SentName(answer));
    m_list.GetMovieList();
}

void RecordingCommands::SelectAfterReload(const QStringList &references, const QString &name)
{
    // The reload empties the grid. Once it is filled the same recordings are selected again, so the
    // user's choice and its information stay, unless the user chose rows meanwhile. A receiver that
    // renamed the files gave a renamed recording a new reference: then it is the row with the new name.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&m_list, &RecordingsList::FetchEnded, this, [this, references, name, once] {
        disconnect(*once);
        if (m_grid.SelectedRowCount() != 0)
            return;
        QList<int> rows;
        int byName = 0;
        for (int row = 1; row <= m_grid.Rows(); ++row) {
            if (references.contains(m_grid.CellValue(row, MovieColumn::Reference).toString()))
                rows << row;
            else if (byName == 0 && !name.isEmpty() && m_grid.CellValue(row, NameColumn()).toString() == name)
                byName = row;
        }
        if (rows.isEmpty() && byName != 0)
            rows << byName;
        if (!rows.isEmpty())
            m_grid.SelectRows(rows);
    });
}

QStringList RecordingCommands::SelectedReferences() const
{
    QStringList references;
    for (int i = 1; i <= m_grid.SelectedRowCount(); ++i)
        references << m_grid.CellValue(m_grid.SelectedRowByIndex(i), MovieColumn::Reference).toString();
    return references;
}

void RecordingCommands::DeleteMovie()
{
    Proc("frmQuillhavenSuite", "DeleteMovie", [&] {
        // A current cell alone (the view sets one when it gets the focus) selects nothing: the
        // question names every recording it deletes.
        const int n = m_grid.SelectedRowCount();
        if (m_grid.SelectedRow() == 0 || m_grid.SelectedColumn() == 0 || n == 0) {
            QMessageBox(QMessageBox::NoIcon, kTitle, text(547), QMessageBox::Ok, m_window).exec();
            return;
        }
        const tv::CommandReceiver receiver;
        QStringList names;
        QStringList references;
        for (int i = 1; i <= n; ++i) {
            const int row = m_grid.SelectedRowByIndex(i);
            names << m_grid.CellValue(row, NameColumn()).toString();
            references << m_grid.CellValue(row, MovieColumn::Reference).toString();
        }
        if (!Ask(m_window, text(n == 1 ? 545 : 546) + QLatin1Char('\r') + names.join(QLatin1Char('\r')) +
                               QLatin1Char('?')))
            return;
        if (!ui::DoEvents())
            return;
        // The references were read before the question: the grid may change while it is open. Each
        // request serves window events while it waits; after a profile change none goes to the new
        // receiver, whose recordings may bear the same names (its list is loaded by the change).
        for (const QString &reference : references) {
            if (receiver.Changed(m_window))
                return;
            DeleteMovieOnBox(reference, receiver.Profile());
        }
        m_list.GetMovieList();
    });
}

void RecordingCommands::DeleteMovieOnBox(const QString &reference, const cProfiles &profile)
{
    Proc("frmQuillhavenSuite", "DeleteMovieOnBox", [&] {
        const QString file = GetFilename(reference);
        long status = 0;
        Send(profile, DeleteRequest(reference), status);
        emit StatusText(AnswerText(profile, status, file + text(548)));
    });
}

void RecordingCommands::RecoverMovies()
{
    Proc("frmQuillhavenSuite", "RecoverMovies", [&] {
        const tv::CommandReceiver receiver;
        if (!Ask(m_window, text(549)))
            return;
        if (!ui::DoEvents() || receiver.Changed(m_window))
            return;
        long status = 0;
        const QString answer = Send(receiver.Profile(), QStringLiteral("/cgi-bin/recoverRecordings"), status);
        if (answer.contains(QLatin1String("Movies recovered successfully.")))
            emit StatusText(text(550));
        else
            emit StatusText(status == 401 || status == 0 ? AnswerText(receiver.Profile(), status, QString())
                                                         : text(551));
        m_list.GetMovieList();
    });
}

void RecordingCommands::SortMovies()
{
    Proc("frmQuillhavenSuite", "SortMovies", [&] {
        // A half-filled grid would be written as the receiver's whole list.
        if (m_grid.Rows() == 0 || m_list.IsBusy())
            return;
        // The dialog saves the order to the receiver whose list it shows.
        const tv::CommandReceiver receiver;
        const QStringList selected = SelectedReferences();
        {
            frmSortMovies dialog(m_window);
            dialog.Initialisieren(m_grid, receiver);
            dialog.exec();
        }
        // A close during the dialog starts no new fetch, nor does a change of receiver.
        if (!ui::DoEvents() || !receiver.StillActive())
            return;
        SelectAfterReload(selected, QString());
        m_list.GetMovieList();
    });
}

} // namespace qhs::recordings
