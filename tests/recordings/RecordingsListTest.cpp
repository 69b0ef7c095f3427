// The recordings list filled from the receiver's documents in the firmware's form, with sizes and
// counts from the listing and dates by MDTM from the simulated receiver's FTP server.
#include "recordings/RecordingsList.h"
#include "core/helpers/ByteText.h"
#include "platform/component/ComponentObject.h"
#include "platform/ui/Grid.h"
#include "recordings/MovieColumns.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/support/LoopbackListen.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qhs::recordings;
using qhs::ui::Grid;
using recordingstest::text;

namespace {

// A recordings-list server that answers with the test's two documents.
class ScriptedWendmoor : public qhs::component::ServerObject
{
public:
    ScriptedWendmoor(QString services, QString listing, bool error, int *calls, int delayMs = 0,
                     bool refuse = false)
        : m_services(std::move(services)), m_listing(std::move(listing)), m_error(error), m_calls(calls),
          m_delayMs(delayMs), m_refuse(refuse)
    {
    }
    QVariant call(const QString &, const QVariantList &) override
    {
        ++*m_calls;
        if (m_refuse)
            throw std::runtime_error("GetMovieList refused");
        QTimer::singleShot(m_delayMs, this, [this] {
            raise(QStringLiteral("Message"), {QStringLiteral("reading")});
            raise(QStringLiteral("Fertig"), {m_services, m_listing, m_error});
        });
        return {};
    }

private:
    QString m_services, m_listing;
    bool m_error;
    int *m_calls;
    int m_delayMs;
    bool m_refuse;
};

QString bytes(const QByteArray &utf8)
{
    return qhs::ByteText::FromBytes(utf8);
}

const QByteArray kMuede("M\xC3\xBC"
                        "de");

// The firmware's services page: "&" escaped twice in names, once in references, "<" raw.
QString servicesPage()
{
    return bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movies>"
                 "\n<service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/Tom &amp; Jerry.ts</reference>"
                 "<name>Tom &amp;amp; Jerry</name></service>"
                 "\n<service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/" +
                 kMuede + ".ts</reference><name>" + kMuede +
                 "</name></service>"
                 "\n<service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/a < b.ts</reference>"
                 "<name>a < b</name></service>"
                 "\n<service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/Gone.ts</reference>"
                 "<name>Gone</name></service>"
                 "\n</movies>");
}

class RecordingsListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordingstest::useFreshProgramState(dataHome);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(receiver.ftpPort()));
        auto profile = std::make_shared<qhs::cProfiles>();
        profile->IP = receiver.host();
        profile->UserName = receiver.user();
        profile->Passwort = receiver.password();
        profile->HTTPPort = QString::number(receiver.httpPort());
        qhs::CurrentProfile = profile;
        AddMovieColumns(grid);
        list.TimeZone = QTimeZone("Europe/Berlin");
        QObject::connect(&list, &RecordingsList::StatusText, [this](const QString &t) { texts << t; });
    }
    void TearDown() override
    {
        qunsetenv("QHS_RECEIVER_FTP_PORT");
        QLocale::setDefault(QLocale::c());
    }

    // A file of the receiver with its modification time (UTC), or none for an invalid time.
    void put(const QByteArray &name, qint64 size, const QDateTime &modified = {})
    {
        QFile file(receiver.localPath(QStringLiteral("/hdd/movie/")) + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        if (modified.isValid()) {
            ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
    }
    QString listing()
    {
        // Names as the firmware lists them: not escaped at all.
        QByteArray page("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<directory path=\"/hdd/movie\">\n"
                        "\t<object type=\"directory\" name=\".\"/>\n");
        const QDir dir(receiver.localPath(QStringLiteral("/hdd/movie")));
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files, QDir::Name))
            page += "\t<object type=\"file\" name=\"" + info.fileName().toUtf8() + "\" size=\"" +
                    QByteArray::number(info.size()) + "\"/>\n";
        return bytes(page + "</directory>");
    }
    void answerWith(const QString &services, const QString &dirText, bool error = false, int delayMs = 0,
                    bool refuse = false)
    {
        list.CreateServer = [=, this] {
            return std::make_unique<qhs::wendmoor::WendmoorClient>(
                qhs::component::ComponentObject::createInProcess(
                    std::make_unique<ScriptedWendmoor>(services, dirText, error, &calls, delayMs, refuse)));
        };
    }
    void fill(const QString &services, const QString &dirText, bool error = false)
    {
        answerWith(services, dirText, error);
        QObject::connect(&list, &RecordingsList::FetchEnded, [this] { ++ended; });
        list.GetMovieList();
        ASSERT_TRUE(testsupport::waitFor([&] { return ended > 0; }, 60000));
    }
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c : {NameColumn(), SizeColumn(), FilesCountColumn(), DateColumn(), MovieColumn::SizePlain,
                      MovieColumn::DatePlain})
            cells << grid.CellValue(r, c).toString();
        return cells;
    }

    QTemporaryDir dataHome;
    testsupport::SimulatedReceiver receiver;
    Grid grid;
    RecordingsList list{grid};
    QStringList texts;
    int calls = 0;
    int ended = 0;
};

QDateTime utc(const char *text)
{
    QDateTime t = QDateTime::fromString(QLatin1String(text), Qt::ISODate);
    t.setTimeSpec(Qt::UTC);
    return t;
}

} // namespace

TEST_F(RecordingsListTest, FillsFromFirmwareFormDocuments)
{
    put("Tom & Jerry.ts", 1000, utc("2026-12-13T20:40:00"));
    put("Tom & Jerry.ts.001", 24);
    put("Tom & Jerry.ts.indexmarks", 50);
    put("Tom & Jerry.eit", 300, utc("2026-12-13T20:15:00"));
    // Recorded in the same minute: the event file's date gives way to the recording file's.
    put(kMuede + ".ts", 2048, utc("2026-12-13T21:00:00"));
    put(kMuede + ".eit", 300, utc("2026-12-13T20:15:30"));
    put("a < b.ts", Q_INT64_C(5368709120), utc("2026-12-01T08:00:00")); // sparse, no event file
    fill(servicesPage(), listing());

    ASSERT_EQ(grid.Rows(), 4);
    const QStringList expected[] = {
        {"Tom & Jerry", "1.00 KB", "2", "13.12.2026 21:15", "1024", "20261213201500"},
        {QStringLiteral("M\u00FCde"), "2.00 KB", "1", "13.12.2026 22:00", "2048", "20261213210000"},
        {"a < b", "5.00 GB", "1", "01.12.2026 09:00", "5368709120", "20261201080000"},
        // No files at all: both lookups fail.
        {"Gone", "0.00 Bytes", "0", "n/a", "0", "0"},
    };
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(row(r), expected[r - 1]) << r;
    EXPECT_EQ(grid.CellValue(2, MovieColumn::Reference).toString(),
              bytes("1:0:1:0:0:0:0:0:0:0:/hdd/movie/" + kMuede + ".ts"));
    EXPECT_EQ(grid.CellIcon(1, NameColumn()), 0);
    // One FTP session for every date of the fill.
    EXPECT_EQ(receiver.ftpCommands().filter(QStringLiteral("USER")).size(), 1);
    EXPECT_TRUE(receiver.ftpCommands().contains(QStringLiteral("MDTM /hdd/movie/Tom & Jerry.eit")));
    EXPECT_FALSE(list.IsBusy());
    EXPECT_FALSE(list.m_bFileDateBusy);
    EXPECT_TRUE(texts.contains(QStringLiteral("reading")));
}

TEST_F(RecordingsListTest, FailureLeavesTheGridEmptyAndABusyListIgnoresCalls)
{
    const int row = grid.AddRow();
    grid.SetCellValue(row, 1, QStringLiteral("old"));
    fill(QString(), QString(), true);
    EXPECT_EQ(grid.Rows(), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(list.IsBusy());

    // A call while a fetch runs changes nothing.
    ended = 0;
    list.GetMovieList();
    list.GetMovieList();
    ASSERT_TRUE(testsupport::waitFor([&] { return ended > 0; }, 60000));
    EXPECT_EQ(calls, 2);
}

TEST_F(RecordingsListTest, ColumnSortUsesThePlainColumns)
{
    put("x.ts", 2000, utc("2026-12-10T10:00:00"));
    put("y.ts", 300, utc("2026-12-11T10:00:00"));
    put("z.ts", 1000000, utc("2026-12-09T10:00:00"));
    const QByteArray services(
        "<movies>"
        "<service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/x.ts</reference><name>x</name></service>"
        "<service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/y.ts</reference><name>y</name></service>"
        "<service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/z.ts</reference><name>z</name></service>"
        "</movies>");
    fill(bytes(services), listing());
    const auto names = [&] {
        QString s;
        for (int r = 1; r <= grid.Rows(); ++r)
            s += grid.CellValue(r, NameColumn()).toString();
        return s;
    };
    list.grdMovies_ColumnClick(SizeColumn());
    EXPECT_EQ(names(), QStringLiteral("yxz"));
    list.grdMovies_ColumnClick(SizeColumn());
    EXPECT_EQ(names(), QStringLiteral("zxy"));
    list.grdMovies_ColumnClick(DateColumn());
    EXPECT_EQ(names(), QStringLiteral("zxy"));
    list.grdMovies_ColumnClick(NameColumn());
    EXPECT_EQ(names(), QStringLiteral("xyz"));
}

// The services page of recordings with these names (files /hdd/movie/NAME.ts).
QString servicesOf(const QStringList &names)
{
    QByteArray page("<movies>");
    for (const QString &name : names)
        page += "<service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/" + name.toUtf8() +
                ".ts</reference><name>" + name.toUtf8() + "</name></service>";
    return bytes(page + "</movies>");
}

QString names(const Grid &grid)
{
    QStringList all;
    for (int r = 1; r <= grid.Rows(); ++r)
        all << grid.CellValue(r, NameColumn()).toString();
    return all.join(QLatin1Char(','));
}

// A profile change while the list is fetched: the old receiver's answer fills nothing, and the new
// receiver's fetch starts at once.
TEST_F(RecordingsListTest, AProfileChangeAbandonsTheRunningFetch)
{
    put("new.ts", 100, utc("2026-12-10T10:00:00"));
    int ends = 0;
    QObject::connect(&list, &RecordingsList::FetchEnded, [&] { ++ends; });
    answerWith(servicesOf({QStringLiteral("old1"), QStringLiteral("old2")}), listing(), false, 300);
    list.GetMovieList();
    auto other = std::make_shared<qhs::cProfiles>(*qhs::CurrentProfile);
    other->HTTPPort = QStringLiteral("8080");
    qhs::CurrentProfile = other;
    answerWith(servicesOf({QStringLiteral("new")}), listing());
    list.GetMovieList();
    ASSERT_TRUE(testsupport::waitFor([&] { return !list.IsBusy() && grid.Rows() > 0; }, 60000));
    testsupport::settle(600); // the old answer would have come by now
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(names(grid), QStringLiteral("new"));
    EXPECT_EQ(grid.CellValue(1, DateColumn()).toString(), QStringLiteral("10.12.2026 11:00"));
    // The date arrives after the rows; its column still widens to show it whole.
    EXPECT_GE(grid.ColumnWidth(grid.ColumnKey(DateColumn())),
              QFontMetrics(grid.font()).horizontalAdvance(QStringLiteral("10.12.2026 11:00")));
    EXPECT_FALSE(list.IsBusy());
    EXPECT_GE(ends, 1);
}

// A column header clicked while the dates are looked up sorts the rows; each date still lands in
// its own recording's row.
TEST_F(RecordingsListTest, AColumnClickDuringTheDateLookupKeepsEachDateWithItsRow)
{
    QStringList all;
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0'));
        all << name;
        // Larger files for later rows, so that a descending size sort turns the order round.
        put(name.toUtf8() + ".ts", 100 + i, utc("2026-12-01T00:00:00").addSecs(i * 3600));
    }
    answerWith(servicesOf(all), listing());
    // The user's click, from the event loop while the fill runs.
    bool clicked = false;
    QTimer click;
    QObject::connect(&click, &QTimer::timeout, [&] {
        if (!clicked && grid.Rows() >= 3) {
            clicked = true;
            list.grdMovies_ColumnClick(SizeColumn());
            list.grdMovies_ColumnClick(SizeColumn());
        }
    });
    click.start(0);
    QObject::connect(&list, &RecordingsList::FetchEnded, [this] { ++ended; });
    list.GetMovieList();
    ASSERT_TRUE(testsupport::waitFor([&] { return ended > 0; }, 60000));
    ASSERT_TRUE(clicked);
    ASSERT_EQ(grid.Rows(), 30);
    EXPECT_NE(grid.CellValue(1, NameColumn()).toString(), QStringLiteral("r00"));
    for (int r = 1; r <= 30; ++r) {
        const int i = grid.CellValue(r, NameColumn()).toString().mid(1).toInt();
        const QString expected =
            utc("2026-12-01T00:00:00").addSecs(i * 3600).toString(QStringLiteral("yyyyMMddhhmmss"));
        EXPECT_EQ(grid.CellValue(r, MovieColumn::DatePlain).toString(), expected) << r;
    }
}

// A fetch the server refuses ends like a failure: the busy indicator stops.
TEST_F(RecordingsListTest, ARefusedCallEndsTheFetch)
{
    int started = 0;
    QObject::connect(&list, &RecordingsList::FetchStarted, [&] { ++started; });
    answerWith(QString(), QString(), false, 0, true);
    QObject::connect(&list, &RecordingsList::FetchEnded, [this] { ++ended; });
    list.GetMovieList();
    ASSERT_TRUE(testsupport::waitFor([&] { return ended > 0; }, 60000));
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(list.IsBusy());
    // Said in the user's language, with the server's own words after it.
    EXPECT_TRUE(texts.contains(text(3861).arg(text(3793)) + QStringLiteral("GetMovieList refused")))
        << texts.join(u'|').toStdString();
}

// A reference with a line end asks no date and runs no command of its own on the receiver.
TEST_F(RecordingsListTest, AReferenceWithALineEndSendsNoFtpCommand)
{
    put("victim.ts", 100, utc("2026-12-10T10:00:00"));
    const QByteArray services("<movies><service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/x.ts&#13;&#10;"
                              "DELE /hdd/movie/victim.ts</reference><name>x</name></service></movies>");
    fill(bytes(services), listing());
    ASSERT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.CellValue(1, DateColumn()).toString(), QStringLiteral("n/a"));
    EXPECT_TRUE(QFile::exists(receiver.localPath(QStringLiteral("/hdd/movie/victim.ts"))));
    EXPECT_TRUE(receiver.ftpCommands().filter(QStringLiteral("DELE")).isEmpty());
}

// Dates that cannot be read: the status says why at the end of the fill, and while a date is still
// awaited it names the recording rather than saying "Done.".
TEST_F(RecordingsListTest, DatesThatCannotBeReadSayWhy)
{
    put("a.ts", 100, utc("2026-12-10T10:00:00"));
    const QString services = bytes("<movies><service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/a.ts"
                                   "</reference><name>a</name></service></movies>");
    quint16 closedPort = 0;
    ::close(testsupport::ListenOnLoopback(1, closedPort));
    // Takes the connection into its queue and never says a word.
    quint16 silentPort = 0;
    const int silent = testsupport::ListenOnLoopback(4, silentPort);
    ASSERT_GE(silent, 0);
    struct Case
    {
        const char *name;
        quint16 port;
        QString password;
        qint16 text;
    };
    const Case cases[] = {
        {"closed port", closedPort, receiver.password(), 3830},
        {"refused login", receiver.ftpPort(), QStringLiteral("wrong"), 3832},
        {"silent port", silentPort, receiver.password(), 3831},
    };
    list.FileDateTimeoutMs = 2000;
    QObject::connect(&list, &RecordingsList::FetchEnded, [this] { ++ended; });
    answerWith(services, listing());
    const QString waiting = qhs::mdLanguage::LoadLanguageString(561) + QStringLiteral("a...");
    for (const Case &c : cases) {
        qputenv("QHS_RECEIVER_FTP_PORT", QByteArray::number(c.port));
        qhs::CurrentProfile->Passwort = c.password;
        texts.clear();
        ended = 0;
        list.GetMovieList();
        ASSERT_TRUE(testsupport::waitFor([&] { return ended > 0; }, 60000)) << c.name;
        ASSERT_EQ(grid.Rows(), 1) << c.name;
        EXPECT_EQ(grid.CellValue(1, DateColumn()).toString(), QStringLiteral("n/a")) << c.name;
        const QString address = receiver.host() + QLatin1Char(':') + QString::number(c.port);
        ASSERT_GE(texts.size(), 2) << c.name;
        EXPECT_EQ(texts.last(), qhs::mdLanguage::LoadLanguageString(c.text).arg(address)) << c.name;
        if (c.port == silentPort) {
            EXPECT_EQ(texts[texts.size() - 2], waiting);
        }
    }
    ::close(silent);
}
