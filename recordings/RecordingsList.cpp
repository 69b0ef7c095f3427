#include "recordings/RecordingsList.h"
#include "platform/component/ReleaseClient.h"

#include "core/errors/ErrorPattern.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/WorkerCall.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdReceiverFtpPort.h"
#include "platform/ui/DoEvents.h"
#include "platform/ui/Grid.h"
#include "recordings/MovieColumns.h"
#include "transfer/stovey/cStovey.h"
#include "tv/RequestGate.h"

#include <QApplication>
#include <QHash>
#include <tuple>

namespace qhs::recordings {

namespace {

QString text(qint16 number)
{
    return mdLanguage::LoadLanguageString(number);
}

// Each row asks two dates at most: its event file's (even key) and its recording file's (odd key).
qint64 EventKey(size_t index)
{
    return qint64(index) * 2;
}

qint64 RecordingKey(size_t index)
{
    return qint64(index) * 2 + 1;
}

} // namespace

RecordingsList::RecordingsList(ui::Grid &grdMovies, QObject *parent) : QObject(parent), m_grid(grdMovies) {}

RecordingsList::~RecordingsList()
{
    if (m_cFileDate)
        m_cFileDate->CancelSession();
    if (m_lcGetMovieList) {
        m_lcGetMovieList->disconnect(this);
        m_lcGetMovieList->release();
    }
}

void RecordingsList::GetMovieList()
{
    Proc("frmQuillhavenSuite", "GetMovieList", [&] {
        const cProfiles profile = *CurrentProfile;
        if (m_lcGetMovieList && m_fetchReceiver == tv::ActiveReceiver())
            return;
        CancelGetMovieList();
        SetScreenPointer(ScreenPointer::ArrowHourglass);
        m_grid.Clear();
        m_fetchReceiver = tv::ActiveReceiver();
        m_lcGetMovieList = CreateServer();
        wendmoor::WendmoorClient *server = m_lcGetMovieList.get();
        connect(server, &wendmoor::WendmoorClient::Message, this, &RecordingsList::lcGetMovieList_Message);
        connect(server, &wendmoor::WendmoorClient::Fertig, this, &RecordingsList::lcGetMovieList_Fertig);
        // A server that dies or refuses the call ends the fetch like a failure, so the list is
        // never stuck.
        const auto failed = [this](const QString &message) {
            emit StatusText(message);
            lcGetMovieList_Fertig(QString(), QString(), true);
        };
        connect(server, &wendmoor::WendmoorClient::serverFailed, this, failed);
        connect(server, &wendmoor::WendmoorClient::callFailed, this,
                [failed](const QString &, const QString &message) {
                    failed(servers::QueryServerClient::RefusedCallText(QStringLiteral("wendmoor"), message));
                });
        // Started before the call: a call the server refuses ends the fetch inside it.
        emit FetchStarted();
        server->GetMovieList(profile.IP, profile.UserName, profile.Passwort, profile.HTTPPort);
    });
}

void RecordingsList::CancelGetMovieList()
{
    if (!IsBusy())
        return;
    ++m_fetch;
    ReleaseServer();
    EndFill();
    EndFetch();
}

void RecordingsList::lcGetMovieList_Message(const QString &sText)
{
    emit StatusText(sText);
}

void RecordingsList::lcGetMovieList_Fertig(const QString &argXML, const QString &argXMLDir, bool bError)
{
    ReleaseServer();
    // The answer of a receiver that is no longer the profile's fills nothing.
    const bool current = m_fetchReceiver == tv::ActiveReceiver();
    const quint64 fetch = m_fetch;
    bool filling = false;
    Proc("frmQuillhavenSuite", "lcGetMovieList_Fertig", [&] {
        if (!bError && current)
            filling = CreateXMLFilmList2(argXML, argXMLDir);
    });
    // A fill ends the fetch when its last date is in; an abandoned one left that to the next.
    if (fetch == m_fetch && !filling) {
        EndFill();
        EndFetch();
    }
}

void RecordingsList::ReleaseServer()
{
    component::ReleaseClient(m_lcGetMovieList, this);
}

void RecordingsList::EndFetch()
{
    emit FetchEnded();
    SetScreenPointer(ScreenPointer::Default);
}

bool RecordingsList::CreateXMLFilmList2(const QString &argXML, const QString &argXMLDir)
{
    const cProfiles profile = *CurrentProfile;
    // Ten thousand recordings take a tenth of a second to read: a worker reads the documents while
    // the window's events run, and a fetch abandoned meanwhile goes no further.
    const quint64 fetch = m_fetch;
    const quint64 clears = m_grid.ClearCount();
    std::tuple<ServicesDocument, QList<DirectoryEntry>, DirectorySizes> read;
    {
        m_readingDocuments = true;
        const auto reading = qScopeGuard([this] { m_readingDocuments = false; });
        read = CallInWorker([&] {
            QList<DirectoryEntry> directory = ReadDirectory(argXMLDir);
            // The listing is summed once, so each row's size is one look-up; ten thousand files
            // took the window's thread up to 80 ms on a busy machine.
            DirectorySizes sizes = IndexDirectory(directory);
            return std::make_tuple(ReadServices(argXML), std::move(directory), std::move(sizes));
        });
    }
    if (fetch != m_fetch || clears != m_grid.ClearCount())
        return false;
    const ServicesDocument &services = std::get<0>(read);
    m_movieDir = std::get<1>(read);
    m_movieSizes = std::move(std::get<2>(read));
    m_unreadable = services.unreadable;
    m_cFileDate = std::make_unique<cStovey>();
    m_cFileDate->setTimeoutMs(FileDateTimeoutMs);
    connect(m_cFileDate.get(), &cStovey::FileDate, this, &RecordingsList::FileDateArrived);
    connect(m_cFileDate.get(), &cStovey::DatesFailed, this, &RecordingsList::FileDatesFailed);
    const QString ftpPort = mdReceiverFtpPort::ReceiverFtpPort();
    m_ftpAddress = profile.IP + QLatin1Char(':') + ftpPort;
    m_dateFault.reset();
    m_waitShown = size_t(-1);
    m_cFileDate->BeginSession(profile.IP, profile.UserName, profile.Passwort, ftpPort);
    m_bFileDateBusy = true;
    emit FileDateSession(true);
    DisplayNode(services);
    return true;
}

void RecordingsList::DisplayNode(const ServicesDocument &nodes)
{
    const quint64 fetch = m_fetch;
    int step = 0;
    try {
        QFont font = QApplication::font();
        font.setPointSize(8);
        font.setBold(false);
        const int flags = ui::TextFlags::SingleLineWordEllipsis;
        const QString counting = text(560);
        const QString done = text(2002);
        m_lookupText = text(561);
        m_dates = std::make_unique<RecordDateRule>(TimeZone);
        m_pending.clear();
        m_rowOf.clear();
        m_nextDate = 0;
        m_eventDatesKnown = 0;
        m_allRowsAdded = false;
        m_likelyAsked = false;
        m_datesToWiden = false;
        m_widenedAfterRows = false;
        m_gridClears = m_grid.ClearCount();
        const DirectorySizes &sizes = m_movieSizes;
        emit StatusText(text(559) + CurrentProfile->IP + QStringLiteral("..."));
        m_grid.SetRedraw(false);
        const auto redraw = qScopeGuard([this] { m_grid.SetRedraw(true); });
        for (const ServiceEntry &entry : nodes.entries) {
            // The events may have abandoned this fill (profile change, closing).
            if (!ui::DoEvents() || fetch != m_fetch || m_grid.ClearCount() != m_gridClears)
                return;
            step = 1;
            const int row = m_grid.AddRow();
            m_grid.CellDetails(row, NameColumn(), entry.name, flags, 0, QColor(), QColor(), font);
            m_grid.SetCellValue(row, MovieColumn::Reference, entry.reference);
            step = 999;
            emit StatusText(counting);
            int count = 0;
            step = 555;
            const QString size = addMovies(entry.reference, sizes, count);
            step = 888;
            emit StatusText(done);
            m_grid.CellDetails(row, SizeColumn(), FormatFileSize(size), flags, -1, QColor(), QColor(), font);
            m_grid.CellDetails(row, FilesCountColumn(), count, flags, -1, QColor(), QColor(), font);
            m_grid.SetCellValue(row, MovieColumn::SizePlain, size);
            m_grid.SetCellValue(row, MovieColumn::PartSizes, ListedSizes(entry.reference, sizes));
            step = 2;
            // The date follows when the session answers (FileDateArrived).
            const QString path = GetHDDPath(entry.reference);
            PendingDate pending;
            pending.reference = entry.reference;
            pending.name = entry.name;
            pending.path = path;
            m_pending.push_back(std::move(pending));
            m_rowOf.push_back(row);
            FtpGetFileDate(EventKey(m_pending.size() - 1), EventFilePath(path));
        }
    } catch (...) {
        const QString procedure = QStringLiteral("DisplayNode: ErrorID =") + QString::number(step);
        const QByteArray name = procedure.toLatin1();
        Proc("frmQuillhavenSuite", name.constData(), [] { throw; });
    }
    m_allRowsAdded = true;
    ApplyDates();
}

void RecordingsList::FtpGetFileDate(qint64 key, const QString &path)
{
    m_cFileDate->AskFileDate(key, path);
}

void RecordingsList::FileDateArrived(qint64 key, const QString &date)
{
    // A grid emptied meanwhile (a profile change) has no rows for these dates.
    if (m_grid.ClearCount() != m_gridClears) {
        CancelGetMovieList();
        return;
    }
    const size_t index = size_t(key / 2);
    if (index >= m_pending.size())
        return;
    PendingDate &pending = m_pending[index];
    if (key % 2 == 0) {
        pending.eventDate = date;
        pending.eventKnown = true;
        ++m_eventDatesKnown;
    } else {
        pending.recordingDate = date;
        pending.recordingKnown = true;
    }
    ApplyDates();
}

void RecordingsList::FileDatesFailed(stovey::DateFault fault)
{
    // The first reason is the one that cost the dates.
    if (!m_dateFault)
        m_dateFault = fault;
}

QString RecordingsList::FillEndText() const
{
    if (!m_dateFault)
        return text(2002);
    switch (*m_dateFault) {
    case stovey::DateFault::NoConnection:
        return text(3830).arg(m_ftpAddress);
    case stovey::DateFault::NoAnswer:
        return text(3831).arg(m_ftpAddress);
    case stovey::DateFault::LoginRefused:
        return text(3832).arg(m_ftpAddress);
    case stovey::DateFault::ConnectionLost:
        break;
    }
    return text(3833).arg(m_ftpAddress);
}

void RecordingsList::AskLikelyRecordingDates()
{
    // Once every event file's date is in, the recording files' dates the rule will likely need
    // (no event date, or the minute of the row before) are asked together, not one round trip each.
    m_likelyAsked = true;
    QString previous;
    for (size_t i = m_nextDate; i < m_pending.size(); ++i) {
        PendingDate &pending = m_pending[i];
        const QString minute = m_dates->Format(pending.eventDate);
        if ((minute.isEmpty() || minute == previous) && !pending.recordingAsked) {
            pending.recordingAsked = true;
            FtpGetFileDate(RecordingKey(i), pending.path);
        }
        previous = minute;
    }
}

void RecordingsList::ApplyDates()
{
    if (!m_cFileDate)
        return;
    if (m_allRowsAdded && !m_likelyAsked && m_eventDatesKnown == m_pending.size())
        AskLikelyRecordingDates();
    // Dates that arrive after the rows are written while the grid draws, one cell at a time.
    // Widening the columns measures a thousand rows: that is done for the first of these dates and
    // once more when the last is in, not for each answer.
    const bool afterRows = m_grid.Redraw();
    const bool allDated = WriteReadyDates();
    const bool ended = allDated && m_allRowsAdded;
    if (!afterRows) {
        m_datesToWiden = false; // the fill widens the columns when its rows are in
    } else if (m_datesToWiden && (!m_widenedAfterRows || ended)) {
        m_grid.WidenColumnsToContent();
        m_datesToWiden = false;
        m_widenedAfterRows = true;
    }
    if (!ended)
        return;
    const QString status = FillEndText();
    EndFill();
    emit StatusText(status);
    if (m_unreadable > 0)
        emit StatusText(text(1771));
    EndFetch();
}

bool RecordingsList::WriteReadyDates()
{
    // The date rule runs in document order: each row's date depends on the one accepted before it.
    QFont font = QApplication::font();
    font.setPointSize(8);
    font.setBold(false);
    const int flags = ui::TextFlags::SingleLineWordEllipsis;
    for (; m_nextDate < m_pending.size(); ++m_nextDate) {
        PendingDate &pending = m_pending[m_nextDate];
        if (!pending.eventKnown) {
            // Once the rows are in, the status tells what is still awaited, not "Done.".
            if (m_allRowsAdded && m_waitShown != m_nextDate) {
                m_waitShown = m_nextDate;
                emit StatusText(m_lookupText + pending.name + QStringLiteral("..."));
            }
            return false;
        }
        if (!m_dates->Accepts(pending.eventDate) && !pending.recordingKnown) {
            if (!pending.recordingAsked) {
                pending.recordingAsked = true;
                FtpGetFileDate(RecordingKey(m_nextDate), pending.path);
            }
            emit StatusText(m_lookupText + pending.name + QStringLiteral("..."));
            return false;
        }
        const RecordDate date = m_dates->Apply(pending.eventDate, [&] { return pending.recordingDate; });
        const int row = m_rowOf[m_nextDate];
        if (row < 1 || row > m_grid.Rows())
            continue;
        m_grid.CellDetails(row, DateColumn(), date.text, flags, -1, QColor(), QColor(), font);
        m_grid.SetCellValue(row, MovieColumn::DatePlain, date.plain);
        m_datesToWiden = true;
    }
    return true;
}

void RecordingsList::EndFill()
{
    if (m_cFileDate) {
        // Also called from the session's own signal: the object goes once that has returned.
        m_cFileDate->disconnect(this);
        m_cFileDate->CancelSession();
        m_cFileDate.release()->deleteLater();
    }
    m_pending.clear();
    m_rowOf.clear();
    m_movieSizes = {};
    m_dates.reset();
    if (m_bFileDateBusy) {
        m_bFileDateBusy = false;
        emit FileDateSession(false);
    }
}

void RecordingsList::FindRows()
{
    // Sorting moved the rows: each pending date finds its row again by its reference.
    QHash<QString, QList<int>> rows;
    for (int row = 1; row <= m_grid.Rows(); ++row)
        rows[m_grid.CellValue(row, MovieColumn::Reference).toString()].append(row);
    for (size_t i = 0; i < m_pending.size(); ++i) {
        QList<int> &candidates = rows[m_pending[i].reference];
        m_rowOf[i] = candidates.isEmpty() ? 0 : candidates.takeFirst();
    }
}

void RecordingsList::grdMovies_ColumnClick(int column)
{
    SortByColumn(m_grid, column);
    if (m_cFileDate)
        FindRows();
}

} // namespace qhs::recordings
