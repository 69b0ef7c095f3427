#include "recordings/RecordingsList.h"

#include "core/errors/ErrorPattern.h"
#include "core/helpers/ScreenPointer.h"
#include "core/helpers/mdLanguage.h"
#include "core/settings/ProgramState.h"
#include "core/settings/mdReceiverFtpPort.h"
#include "platform/ui/Grid.h"
#include "recordings/MovieColumns.h"
#include "transfer/stovey/cStovey.h"

#include <QApplication>

namespace qhs::recordings {

namespace {

QString text(qint16 number)
{
    return mdLanguage::LoadLanguageString(number);
}

} // namespace

RecordingsList::RecordingsList(ui::Grid &grdMovies, QObject *parent) : QObject(parent), m_grid(grdMovies) {}

RecordingsList::~RecordingsList() = default;

void RecordingsList::GetMovieList()
{
    Proc("frmQuillhavenSuite", "GetMovieList", [&] {
        if (m_lcGetMovieList)
            return;
        SetScreenPointer(ScreenPointer::ArrowHourglass);
        m_grid.Clear();
        m_lcGetMovieList = CreateServer();
        wendmoor::WendmoorClient *server = m_lcGetMovieList.get();
        connect(server, &wendmoor::WendmoorClient::Message, this, &RecordingsList::lcGetMovieList_Message);
        connect(server, &wendmoor::WendmoorClient::Fertig, this, &RecordingsList::lcGetMovieList_Fertig);
        // A server that dies ends the fetch like a failure, so the list is never stuck.
        connect(server, &wendmoor::WendmoorClient::serverFailed, this, [this](const QString &message) {
            emit StatusText(message);
            lcGetMovieList_Fertig(QString(), QString(), true);
        });
        const cProfiles profile = *CurrentProfile;
        server->GetMovieList(profile.IP, profile.UserName, profile.Passwort, profile.HTTPPort);
        emit FetchStarted();
    });
}

void RecordingsList::lcGetMovieList_Message(const QString &sText)
{
    emit StatusText(sText);
}

void RecordingsList::lcGetMovieList_Fertig(const QString &argXML, const QString &argXMLDir, bool bError)
{
    Proc("frmQuillhavenSuite", "lcGetMovieList_Fertig", [&] {
        if (!bError)
            CreateXMLFilmList2(argXML, argXMLDir);
    });
    if (m_lcGetMovieList) {
        wendmoor::WendmoorClient *server = m_lcGetMovieList.release();
        server->disconnect(this);
        server->release();
        server->deleteLater();
    }
    emit FetchEnded();
    SetScreenPointer(ScreenPointer::Default);
}

void RecordingsList::CreateXMLFilmList2(const QString &argXML, const QString &argXMLDir)
{
    const cProfiles profile = *CurrentProfile;
    const ServicesDocument services = ReadServices(argXML);
    m_movieDir = ReadDirectory(argXMLDir);
    m_cFileDate = std::make_unique<cStovey>();
    m_bFileDateBusy = m_cFileDate->Connect(profile.IP, profile.UserName, profile.Passwort,
                                           mdReceiverFtpPort::ReceiverFtpPort());
    emit FileDateSession(m_bFileDateBusy);
    // The session closes also when the fill fails.
    const auto close = qScopeGuard([this] {
        if (m_bFileDateBusy)
            m_cFileDate->DisConnect();
        m_cFileDate.reset();
        m_bFileDateBusy = false;
        emit FileDateSession(false);
    });
    DisplayNode(services);
    if (services.unreadable > 0)
        emit StatusText(text(1771));
}

QString RecordingsList::FtpGetFileDate(const QString &path)
{
    if (!m_cFileDate || !m_bFileDateBusy)
        return QString();
    return m_cFileDate->FtpGetFileDate(path);
}

void RecordingsList::DisplayNode(const ServicesDocument &nodes)
{
    int step = 0;
    try {
        QFont font = QApplication::font();
        font.setPointSize(8);
        font.setBold(false);
        const int flags = ui::TextFlags::SingleLineWordEllipsis;
        RecordDateRule dates(TimeZone);
        m_grid.SetRedraw(false);
        const auto redraw = qScopeGuard([this] { m_grid.SetRedraw(true); });
        emit StatusText(text(559) + CurrentProfile->IP + QStringLiteral("..."));
        for (const ServiceEntry &entry : nodes.entries) {
            QCoreApplication::processEvents();
            step = 1;
            const int row = m_grid.AddRow();
            m_grid.CellDetails(row, NameColumn(), entry.name, flags, 0, QColor(), QColor(), font);
            m_grid.SetCellValue(row, MovieColumn::Reference, entry.reference);
            step = 999;
            emit StatusText(text(560));
            int count = 0;
            step = 555;
            const QString size = addMovies(entry.reference, m_movieDir, count);
            step = 888;
            emit StatusText(text(2002));
            m_grid.CellDetails(row, SizeColumn(), FormatFileSize(size), flags, -1, QColor(), QColor(), font);
            m_grid.CellDetails(row, FilesCountColumn(), count, flags, -1, QColor(), QColor(), font);
            m_grid.SetCellValue(row, MovieColumn::SizePlain, size);
            const QString path = GetHDDPath(entry.reference);
            const QString lookup = text(561) + entry.name + QStringLiteral("...");
            step = 2;
            emit StatusText(lookup);
            const QString eventDate = FtpGetFileDate(EventFilePath(path));
            emit StatusText(text(2002));
            const RecordDate date = dates.Apply(eventDate, [&] {
                emit StatusText(lookup);
                const QString recordingDate = FtpGetFileDate(path);
                emit StatusText(text(2002));
                return recordingDate;
            });
            // The lookups serve the window's events: a profile change may have emptied the grid.
            if (row > m_grid.Rows())
                return;
            m_grid.CellDetails(row, DateColumn(), date.text, flags, -1, QColor(), QColor(), font);
            m_grid.SetCellValue(row, MovieColumn::DatePlain, date.plain);
        }
    } catch (...) {
        const QString procedure = QStringLiteral("DisplayNode: ErrorID =") + QString::number(step);
        const QByteArray name = procedure.toLatin1();
        Proc("frmQuillhavenSuite", name.constData(), [] { throw; });
    }
}

void RecordingsList::grdMovies_ColumnClick(int column)
{
    SortByColumn(m_grid, column);
}

} // namespace qhs::recordings
