// The recordings view in the window: the fill from the receiver's own pages, the commands'
// requests and answers, and the event information of the selected recording.
#include "tests/recordings/RecordingsWindowTest.h"
#include "tests/support/StallProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "components/busyindicator/SpinnowLoad.h"
#include "core/helpers/ByteText.h"
#include "core/helpers/ScreenPointer.h"
#include "recordings/EventInformation.h"
#include "recordings/MovieList.h"
#include "recordings/RecordingCommands.h"
#include "recordings/TSEITDisplay.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace recordingswindowtest;
using qhs::recordings::DateColumn;
using qhs::recordings::FilesCountColumn;
using qhs::recordings::FormatFileSize;
namespace MovieColumn = qhs::recordings::MovieColumn;
using qhs::recordings::NameColumn;
using qhs::recordings::RecordingCommands;
using qhs::recordings::SizeColumn;

namespace {

// Names in every form the firmware mangles: "&" (escaped twice in the list, raw in the listing),
// "<" (raw in both: neither document parses), an umlaut, and two recordings of one minute.
QJsonArray fixtureRecordings()
{
    return {recording("Tatort", "Tatort", {40000, 20000, 10000}, true, 16),
            recording("Zwei", "Zwei", {5000}),
            recording("Tom & Jerry", "Tom & Jerry", {30000}),
            recording("a < b", "a < b", {20000}, false),
            recording(QStringLiteral("Kultur f\u00FCr Gro\u00DF"),
                      QStringLiteral("Kultur f\u00FCr Gro\u00DF"), {10000}),
            recording("Verloren", "Verloren", {1000})};
}

class RecordingsViewTest : public RecordingsWindowTest
{
protected:
    void startFixture()
    {
        startReceiver(fixtureRecordings());
        touch("Tatort.eit", "2026-12-13T20:15:00");
        touch("Tatort.ts", "2026-12-13T20:40:00");
        // Same minute as Tatort's event file: the recording file's date counts.
        touch("Zwei.eit", "2026-12-13T20:15:30");
        touch("Zwei.ts", "2026-12-13T21:00:00");
        touch("Tom & Jerry.eit", "2026-12-12T18:00:00");
        touch("a < b.ts", "2026-12-01T08:00:00");
        touch(QStringLiteral("Kultur f\u00FCr Gro\u00DF.eit"), "2026-11-30T19:05:00");
        // Listed but gone from the disk: no size and both date lookups (MDTM) fail.
        for (const char *name : {"Verloren.ts", "Verloren.eit"})
            QFile::remove(receiver->localPath(QStringLiteral("/hdd/movie/") + QLatin1String(name)));
    }
    QStringList row(int r)
    {
        QStringList cells;
        for (int c : {NameColumn(), SizeColumn(), FilesCountColumn(), DateColumn(), MovieColumn::SizePlain,
                      MovieColumn::DatePlain})
            cells << movies().CellValue(r, c).toString();
        return cells;
    }
    // The status texts of the commands while `body` runs.
    QStringList commandTexts(const std::function<void()> &body)
    {
        QStringList texts;
        QObject::connect(window().Recordings().Commands(), &RecordingCommands::StatusText, &window(),
                         [&](const QString &t) { texts << t; });
        body();
        window().Recordings().Commands()->disconnect(&window());
        return texts;
    }
    QStringList commandTargets()
    {
        return receiver->httpTargets().filter(
            QRegularExpression("^/cgi-bin/(renameMovie|deleteMovie|recover)"));
    }
};

} // namespace

TEST_F(RecordingsViewTest, FillShowsEachRecordingWithSizeCountAndDate)
{
    startFixture();
    qhs::frmQuillhavenSuite &form = openView();
    QSignalSpy ended(form.Recordings().List(), &qhs::recordings::RecordingsList::FetchEnded);
    clickVideo(QStringLiteral("GetRecList"));
    // Fetching: the indicator turns in the left pane, the pointer is the arrow with hourglass.
    EXPECT_FALSE(form.SpinnowLoad1->isHidden());
    EXPECT_EQ(qhs::CurrentScreenPointer(), qhs::ScreenPointer::ArrowHourglass);
    ASSERT_TRUE(testsupport::waitFor([&] { return ended.count() > 0; }, kGenerousMs));
    EXPECT_TRUE(form.SpinnowLoad1->isHidden());
    EXPECT_EQ(qhs::CurrentScreenPointer(), qhs::ScreenPointer::Default);
    EXPECT_FALSE(form.m_bFileDateBusy);

    const QString umlaut = QStringLiteral("Kultur f\u00FCr Gro\u00DF");
    const struct
    {
        QString name;
        qint64 bytes;
        QString count, date, datePlain;
    } expected[] = {
        // Slices count, the index marks don't.
        {"Tatort", 70000, "3", "13.12.2026 21:15", "20261213201500"},
        {"Zwei", 5000, "1", "13.12.2026 22:00", "20261213210000"},
        {"Tom & Jerry", 30000, "1", "12.12.2026 19:00", "20261212180000"},
        {"a < b", 20000, "1", "01.12.2026 09:00", "20261201080000"},
        {umlaut, 10000, "1", "30.11.2026 20:05", "20261130190500"},
        {"Verloren", 0, "0", "n/a", "0"},
    };
    ASSERT_EQ(movies().Rows(), int(std::size(expected)));
    for (int r = 1; r <= movies().Rows(); ++r) {
        const auto &e = expected[r - 1];
        EXPECT_EQ(row(r), (QStringList{e.name, FormatFileSize(QString::number(e.bytes)), e.count, e.date,
                                       QString::number(e.bytes), e.datePlain}))
            << r;
    }
    // The reference stays the receiver's bytes.
    EXPECT_EQ(movies().CellValue(5, MovieColumn::Reference).toString().section(u':', 10),
              qhs::ByteText::FromBytes(QStringLiteral("/hdd/movie/%1.ts").arg(umlaut).toUtf8()));
    // One FTP session serves every date of the fill.
    EXPECT_EQ(receiver->ftpCommands().filter(QRegularExpression("^USER")).size(), 1);

    // The column sort through the grid's header click: by the plain size.
    emit movies().ColumnClick(SizeColumn());
    QStringList names;
    for (int r = 1; r <= movies().Rows(); ++r)
        names << movieName(r);
    EXPECT_EQ(names, (QStringList{"Verloren", "Zwei", umlaut, "a < b", "Tom & Jerry", "Tatort"}));
}

// Each command goes to the profile's HTTP port with its exact target; its answer gives the text.
TEST_F(RecordingsViewTest, CommandsSendTheirTargetsAndSayHowTheyWent)
{
    startFixture();
    qhs::frmQuillhavenSuite &form = openView();
    fill();
    const QString tatort = movies().CellValue(movieRow("Tatort"), MovieColumn::Reference).toString();
    const QString tom = movies().CellValue(movieRow("Tom & Jerry"), MovieColumn::Reference).toString();
    const QString newName = QStringLiteral("50% + Neu/Teil");
    const auto rename = [&](const QString &name) {
        movies().SetSelectedRow(movieRow(name));
        dialogtest::DialogScript script;
        script.then([&](QWidget *dialog) {
            EXPECT_EQ(qobject_cast<QInputDialog *>(dialog)->labelText(), text(541));
            dialog->findChild<QLineEdit *>()->setText(newName);
            static_cast<QDialog *>(dialog)->accept();
        });
        clickVideo(QStringLiteral("RenameMovie"));
    };
    const auto remove = [&](const QString &name) {
        movies().SetSelectedRow(movieRow(name));
        dialogtest::DialogScript script;
        script.then(
            [](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
        clickVideo(QStringLiteral("DeleteMovie"));
    };

    // 204 with an empty body is success. The receiver decodes the reference twice: it renamed the
    // files of exactly this recording, "/" made "-".
    receiver->clearRequests();
    QStringList texts = commandTexts([&] { rename("Tatort"); });
    EXPECT_EQ(commandTargets(), QStringList{RecordingCommands::RenameRequest(tatort, newName)});
    EXPECT_EQ(texts, QStringList{text(543)});
    ASSERT_TRUE(
        testsupport::waitFor([&] { return movieRow(QStringLiteral("50% + Neu-Teil")) > 0; }, kGenerousMs));
    EXPECT_TRUE(QFile::exists(receiver->localPath(QStringLiteral("/hdd/movie/50% + Neu-Teil.ts.002"))));
    // The renamed recording is selected again once the list is back, and its information shows.
    ASSERT_TRUE(testsupport::waitFor([&] { return !form.Recordings().List()->IsBusy(); }, kGenerousMs));
    EXPECT_EQ(movies().SelectedRow(), movieRow(QStringLiteral("50% + Neu-Teil")));
    EXPECT_TRUE(
        testsupport::waitFor([&] { return form.TSEITDisplay1->lblName->text() == "Tatort"; }, kGenerousMs))
        << form.TSEITDisplay1->lblName->text().toStdString();

    receiver->clearRequests();
    texts = commandTexts([&] { remove("Tom & Jerry"); });
    EXPECT_EQ(commandTargets(), QStringList{RecordingCommands::DeleteRequest(tom)});
    EXPECT_EQ(texts, QStringList{QStringLiteral("Tom & Jerry.ts") + text(548)});
    EXPECT_FALSE(QFile::exists(receiver->localPath(QStringLiteral("/hdd/movie/Tom & Jerry.ts"))));
    ASSERT_TRUE(testsupport::waitFor([&] { return !form.Recordings().List()->IsBusy(); }, kGenerousMs));
    EXPECT_EQ(movieRow("Tom & Jerry"), 0);

    // Recovery answers with a page, not 204.
    receiver->clearRequests();
    texts = commandTexts([&] {
        dialogtest::DialogScript script;
        script.then(
            [](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
        clickVideo(QStringLiteral("RecoverMovies"));
    });
    EXPECT_EQ(commandTargets(), QStringList{"/cgi-bin/recoverRecordings"});
    EXPECT_EQ(texts, QStringList{text(550)});
    ASSERT_TRUE(testsupport::waitFor([&] { return !form.Recordings().List()->IsBusy(); }, kGenerousMs));

    // A refused login (401) and a receiver that doesn't answer (each reload then fails and
    // empties the list: it is filled again in between).
    qhs::CurrentProfile->Passwort = QStringLiteral("wrong");
    receiver->clearRequests();
    texts = commandTexts([&] { remove("Zwei"); });
    ASSERT_FALSE(receiver->httpRequests().isEmpty());
    EXPECT_EQ(receiver->httpRequests().first().value("path").toString(), "/cgi-bin/deleteMovie");
    EXPECT_EQ(receiver->httpRequests().first().value("status").toInt(), 401);
    EXPECT_EQ(texts, QStringList{text(2004)});
    ASSERT_TRUE(testsupport::waitFor([&] { return !form.Recordings().List()->IsBusy(); }, kGenerousMs));
    EXPECT_TRUE(QFile::exists(receiver->localPath(QStringLiteral("/hdd/movie/Zwei.ts"))));
    qhs::CurrentProfile->Passwort = receiver->password();
    fill();
    ASSERT_GT(movieRow("Zwei"), 0);
    receiver->stop();
    texts = commandTexts([&] { rename("Zwei"); });
    EXPECT_EQ(texts, QStringList{text(2005) + receiver->host() + QStringLiteral("...")});
}

// Ten quick moves through the list ask the receiver once, for the row the selection ends on.
TEST_F(RecordingsViewTest, TenMovesGiveOneRequestAndThePanelShowsTheLast)
{
    startFixture();
    qhs::frmQuillhavenSuite &form = openView();
    fill();
    receiver->clearRequests();
    const int tatort = movieRow("Tatort");
    for (int i = 0; i < 10; ++i)
        movies().SetSelectedRow(i == 9 ? tatort : 1 + (i % movies().Rows()));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return form.TSEITDisplay1->lblName->text() == "Tatort"; }, kGenerousMs))
        << form.TSEITDisplay1->lblName->text().toStdString();
    testsupport::settle(1500);
    // One request, by the plugin's page, for the event file of the last row.
    const QStringList asked = receiver->httpTargets().filter(QRegularExpression("^/getVideoInfo"));
    ASSERT_EQ(asked.size(), 1) << receiver->httpTargets().join(u'|').toStdString();
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("eit=/hdd/movie/Tatort.eit")));
    // The event's length (1:30) from the answer.
    EXPECT_TRUE(form.TSEITDisplay1->lblCurrentName->text().endsWith(QStringLiteral("90 min")))
        << form.TSEITDisplay1->lblCurrentName->text().toStdString();
    EXPECT_FALSE(form.Timer1.isActive());
    EXPECT_EQ(form.Recordings().Information()->lcKestrine(), nullptr);

    // A recording without an event file: "n/a", and the next request is served again.
    movies().SetSelectedRow(movieRow("a < b"));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return form.TSEITDisplay1->lblName->text() == "n/a"; }, kGenerousMs));
    movies().SetSelectedRow(movieRow("Zwei"));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return form.TSEITDisplay1->lblName->text() == "Zwei"; }, kGenerousMs));
}

// The order dialog never opens on a list that is still being fetched or filled.
TEST_F(RecordingsViewTest, SortMoviesWaitsForTheFill)
{
    startFixture();
    qhs::frmQuillhavenSuite &form = openView();
    fill();
    dialogtest::DialogScript script;
    QSignalSpy ended(form.Recordings().List(), &qhs::recordings::RecordingsList::FetchEnded);
    clickVideo(QStringLiteral("GetRecList"));
    ASSERT_TRUE(form.Recordings().List()->IsBusy());
    clickVideo(QStringLiteral("SortMovies"));
    EXPECT_TRUE(script.seen.isEmpty());
    ASSERT_TRUE(testsupport::waitFor([&] { return ended.count() > 0; }, kGenerousMs));
    EXPECT_EQ(script.unexpected, 0);
}

// The window closed from a zero-delay timer while the order dialog is open: the sort starts no new
// fetch (list server, file-date session) while the program ends.
TEST_F(RecordingsViewTest, ClosingDuringTheSortDialogStartsNoFetch)
{
    startFixture();
    qhs::frmQuillhavenSuite &form = openView();
    fill();
    const auto sortDialogOpen = [] {
        const QWidget *modal = QApplication::activeModalWidget();
        return modal && modal->objectName() == QLatin1String("frmSortMovies");
    };
    EXPECT_TRUE(closeWhen(sortDialogOpen, [&] { clickVideo(QStringLiteral("SortMovies")); }));
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Recordings().List()->IsBusy());
    EXPECT_FALSE(form.m_bFileDateBusy);
}

// A receiver whose FTP port accepts but never answers: the window keeps answering while the list
// is fetched and its dates are looked up, the rows show at once, and closing ends the lookup.
TEST_F(RecordingsViewTest, ASilentFtpPortNeverStallsTheWindowAndClosingEndsTheLookup)
{
    startFixture();
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length), 0);
    qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(ntohs(address.sin_port)));
    qhs::frmQuillhavenSuite &form = openView();
    testsupport::StallProbe probe;
    clickVideo(QStringLiteral("GetRecList"));
    ASSERT_TRUE(testsupport::waitFor([&] { return movies().Rows() == 6; }, kGenerousMs));
    testsupport::settle(300);
    EXPECT_TRUE(form.Recordings().List()->IsBusy());
    EXPECT_TRUE(form.m_bFileDateBusy);
    EXPECT_EQ(movieName(1), QStringLiteral("Tatort"));
    EXPECT_LT(probe.longestStallMs(), testsupport::StallProbe::BoundMs());

    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Recordings().List()->IsBusy());
    EXPECT_FALSE(form.m_bFileDateBusy);
    ::close(silent);
}

// The pane shows a name beyond ASCII as the list does, and a deleted recording's information goes
// with its row.
TEST_F(RecordingsViewTest, ThePaneDecodesNamesOnceAndForgetsADeletedRecording)
{
    startFixture();
    qhs::frmQuillhavenSuite &form = openView();
    fill();
    const QString umlaut = QStringLiteral("Kultur f\u00FCr Gro\u00DF");
    movies().SetSelectedRow(movieRow(umlaut));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return form.TSEITDisplay1->lblName->text() == umlaut; }, kGenerousMs))
        << form.TSEITDisplay1->lblName->text().toStdString();

    dialogtest::DialogScript script;
    script.then([](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
    clickVideo(QStringLiteral("DeleteMovie"));
    ASSERT_TRUE(testsupport::waitFor([&] { return !form.Recordings().List()->IsBusy(); }, kGenerousMs));
    EXPECT_EQ(movieRow(umlaut), 0);
    testsupport::settle(700);
    EXPECT_NE(form.TSEITDisplay1->lblName->text(), umlaut);
}
