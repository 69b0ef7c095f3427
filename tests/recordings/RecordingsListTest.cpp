// The recordings list filled from the receiver's documents in the firmware's form, with sizes and
// counts from the listing and dates by MDTM from the simulated receiver's FTP server.
#include "recordings/RecordingsList.h"
#include "core/helpers/ByteText.h"
#include "platform/component/ComponentObject.h"
#include "platform/ui/Grid.h"
#include "recordings/MovieColumns.h"
#include "tests/recordings/RecordingsTestSupport.h"
#include "tests/support/SimulatedReceiver.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qhs::recordings;
using qhs::ui::Grid;

namespace {

// A recordings-list server that answers with the test's two documents.
class ScriptedWendmoor : public qhs::component::ServerObject
{
public:
    ScriptedWendmoor(QString services, QString listing, bool error, int *calls)
        : m_services(std::move(services)), m_listing(std::move(listing)), m_error(error), m_calls(calls)
    {
    }
    QVariant call(const QString &, const QVariantList &) override
    {
        ++*m_calls;
        QTimer::singleShot(0, this, [this] {
            raise(QStringLiteral("Message"), {QStringLiteral("reading")});
            raise(QStringLiteral("Fertig"), {m_services, m_listing, m_error});
        });
        return {};
    }

private:
    QString m_services, m_listing;
    bool m_error;
    int *m_calls;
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
    void fill(const QString &services, const QString &dirText, bool error = false)
    {
        list.CreateServer = [=, this] {
            return std::make_unique<qhs::wendmoor::WendmoorClient>(
                qhs::component::ComponentObject::createInProcess(
                    std::make_unique<ScriptedWendmoor>(services, dirText, error, &calls)));
        };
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
