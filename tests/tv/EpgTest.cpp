// The two EPG documents read into records and shown in their grids.
#include "tv/EpgDisplay.h"

#include "core/helpers/LocalClock.h"
#include "core/helpers/mdUTF8.h"
#include "platform/ui/Grid.h"

#include <QApplication>
#include <QDateTime>
#include <QTimeZone>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qhs::tv;
using qhs::ui::Grid;

namespace {

const QString Declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

QString event(const QString &fields)
{
    return "\t<event id=\"0\">\n" + fields + "</event>\n";
}

QString fields(const QString &date, const QString &title, const QString &genre, const QString &start,
               const QString &details)
{
    return "\t<date>" + date + "</date>\n\t<time>20:15</time>\n\t<duration>5400</duration>\n\t<description>" +
           title + "</description>\n\t<genre>" + genre +
           "</genre>\n\t<genrecategory>00</genrecategory>\n\t<start>" + start + "</start>\n\t<details>" +
           details + "</details>\n";
}

// The channel EPG page as the receiver writes it (service name and genre not escaped).
QString epgPage(const QString &events, const QString &serviceName = "Das Erste")
{
    return Declaration + "<service_epg>\n\t<service>\n\t\t<reference>1%3a0%3a1</reference>\n\t\t<name>" +
           serviceName + "</name>\n\t</service>\n" + events + "\n</service_epg>\n";
}

QString searchPage(const QString &services)
{
    return Declaration + "\n<EPGSearch>\n" + services + "</EPGSearch>";
}

QString service(const QString &reference, const QString &name, const QString &events)
{
    return "<service>\n<reference>" + reference + "</reference>\n<name>" + name + "</name>\n" + events +
           "</service>\n";
}

QString hit(const QString &title, const QString &longText, const QString &start,
            const QString &duration = "600")
{
    return "<event>\n<text>" + title + "</text>\n<longtext>" + longText + "</longtext>\n<event_start>" +
           start + "</event_start>\n<event_duration>" + duration + "</event_duration>\n</event>\n";
}

struct EpgGrids : ::testing::Test
{
    Grid epg;
    Grid search;
    EpgDisplayOptions options;
    void SetUp() override
    {
        for (Grid *grid : {&epg, &search}) {
            grid->resize(600, 400);
            grid->SetDefaultRowHeight(18);
            grid->AddColumn("uhrzeit", "Time", qhs::ui::AlignLeft, -1, 100);
            grid->AddColumn("sendung", "Title", qhs::ui::AlignLeft, -1, 200);
            grid->AddColumn(grid == &epg ? "genre" : "channel", "", qhs::ui::AlignLeft, -1, 100);
            grid->AddColumn("ref", "", qhs::ui::AlignLeft, -1, -1, false);
            grid->AddColumn("beschreibung", "", qhs::ui::AlignLeft, -1, -1, true, false, {}, true, {}, true);
            grid->AddColumn("start", "", qhs::ui::AlignLeft, -1, -1, false);
            grid->AddColumn("duration", "", qhs::ui::AlignLeft, -1, -1, false);
            grid->AddColumn("datum", "Date", qhs::ui::AlignLeft, -1, 80, true, false, {}, true, {}, false,
                            qhs::ui::SortDate);
        }
        search.AddColumn("Sender", "", qhs::ui::AlignLeft, -1, -1, false);
        options.fontName = "Sans";
        options.noneText = "No EPG data";
    }
    QString cell(Grid &grid, int row, int column) { return grid.CellValue(row, column).toString(); }
};

} // namespace

TEST(EpgRecords, BareAmpersandsAreEscapedAndEntitiesKept)
{
    EXPECT_EQ(EscapeBareAmpersands("B&W &amp; &#39; &#x41; &nbsp; & &x &#; &;"),
              QByteArray("B&amp;W &amp; &#39; &#x41; &nbsp; &amp; &amp;x &amp;#; &amp;;"));
}

TEST(EpgRecords, ChannelEpgEventsAreReadAsWholeRecords)
{
    // Service name and genre with a raw "&"; a UTF-8 title; the second event lacks genre and
    // description; the third has its genre after its details; the fourth has no details.
    const QString page = epgPage(
        event(fields("14.12.2026", qhs::mdUTF8::EncodeUTF8("Südwest &amp; mehr"), "B&W", "1797275700",
                     "Line one\rline two")) +
            event(
                "\t<date>14.12.2026</date>\n\t<time>21:45</time>\n\t<start>1797280500</start>\n\t<details></"
                "details>\n") +
            event("\t<date>15.12.2026</date>\n\t<start>1797300000</start>\n\t<details>x</"
                  "details>\n\t<genre>News</"
                  "genre>\n") +
            event("\t<date>15.12.2026</date>\n\t<start>1797310000</start>\n"),
        "Sat & Co");
    const std::vector<EpgEvent> events = ReadChannelEpg(page);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].description, QStringLiteral("Südwest & mehr"));
    EXPECT_EQ(events[0].genre, "B&W");
    EXPECT_EQ(events[0].details, "Line one\nline two"); // the line-break mark stays a line break
    EXPECT_EQ(events[0].day, QDate(2026, 12, 14));
    EXPECT_EQ(events[0].duration, "5400");
    EXPECT_EQ(events[1].genre, ""); // never the previous event's
    EXPECT_EQ(events[1].description, "");
    EXPECT_EQ(events[1].time, "21:45");
    EXPECT_EQ(events[2].genre, "News"); // its own, though it follows the details
}

TEST(EpgRecords, UnreadableEventsAreLeftOutAndTheRestKept)
{
    const QString page = epgPage(event(fields("14.12.2026", "A", "", "abc", "")) + // start no number
                                 event(fields("12/14/2026", "B", "", "1", "")) +   // date not dd.MM.yyyy
                                 event(fields("14.12.2026", "C", "", "2", "")));
    const std::vector<EpgEvent> events = ReadChannelEpg(page);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].description, "C");
    EXPECT_TRUE(ReadChannelEpg("").empty());
    EXPECT_TRUE(ReadChannelEpg("<html><body>Error</body>").empty());
    // The placeholders of an unknown service: no events.
    EXPECT_TRUE(ReadChannelEpg(epgPage("", "#NAME#")).empty());
}

// Dates are read as "dd.MM.yyyy" would read them, the usual two, two and four digits as much as the
// forms around them.
TEST(EpgRecords, EventDatesAreReadAsDayMonthYear)
{
    const std::pair<const char *, QDate> cases[] = {
        {"14.12.2026", QDate(2026, 12, 14)},
        {"01.01.0001", QDate(1, 1, 1)},
        {"29.02.2028", QDate(2028, 2, 29)},
        {"29.02.2026", QDate()},
        {"31.04.2026", QDate()},
        {"00.12.2026", QDate()},
        {"14.13.2026", QDate()},
        {"14.12.0000", QDate()},
        {"1.12.2026", QDate()},
        {"14-12-2026", QDate()},
        {"14.12.20261", QDate()},
        {"14.1a.2026", QDate()},
        {" 14.12.2026", QDate(2026, 12, 14)}, // texts are trimmed
    };
    for (const auto &[text, day] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(QDate::fromString(QString(text).trimmed(), "dd.MM.yyyy"), day); // the reading meant
        const std::vector<EpgEvent> events = ReadChannelEpg(epgPage(event(fields(text, "A", "", "1", ""))));
        ASSERT_EQ(events.size(), day.isValid() ? 1u : 0u);
        if (day.isValid()) {
            EXPECT_EQ(events[0].day, day);
        }
    }
}

TEST(EpgRecords, SearchHitsCarryTheirServiceAndLocalStart)
{
    qputenv("TZ", "Europe/Berlin");
    const QString page =
        "<?xml-stylesheet type=\"text/xsl\" href=\"/xml/serviceepg.xsl\"?>" +
        searchPage(service("1%3a0%3a1", "Das Erste", hit("Tagesschau", QString("a") + QChar(0) + "b", "0")) +
                   service("", "", hit("Orphan", "", "1200000000")) +
                   service("2%3a0", "Z & D",
                           hit("Late", "", "x") + hit("Later", QString(2, QChar(0)), "1200003600")));
    const auto hits = ReadEpgSearch(page);
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), 3u);
    const EpgSearchHit &first = (*hits)[0];
    EXPECT_EQ(first.reference, "1%3a0%3a1");
    EXPECT_EQ(first.longText, "ab");
    const QDateTime epochLocal = QDateTime::fromSecsSinceEpoch(0).toLocalTime();
    EXPECT_EQ(first.localStart, epochLocal.toString("dd.MM.yyyy - HH:mm"));
    EXPECT_EQ(first.localDay, epochLocal.date());
    // A service without reference and name shows empty, never the previous service's.
    EXPECT_EQ((*hits)[1].reference, "");
    EXPECT_EQ((*hits)[1].name, "");
    // The hit whose start is no number is left out; NULs only: empty, yet sent.
    EXPECT_EQ((*hits)[2].title, "Later");
    EXPECT_EQ((*hits)[2].name, "Z & D");
    EXPECT_EQ((*hits)[2].longText, "");
    EXPECT_TRUE((*hits)[2].longTextSent);
    EXPECT_FALSE((*hits)[1].longTextSent);

    EXPECT_FALSE(ReadEpgSearch("<EPGSearch><service>"));
    EXPECT_TRUE(ReadEpgSearch(searchPage(""))->empty());
}

// The local start is written as the date formatter writes it, around the years of four digits too.
TEST(EpgRecords, SearchStartsReadAsTheDateFormatterWritesThem)
{
    qputenv("TZ", "Europe/Berlin");
    const qint64 starts[] = {
        0, 1200000000, 1782000000, 1798761599, -30610224000, 253402297199, -62135596800, -86400};
    QString events;
    for (qint64 start : starts)
        events += hit("t", "", QString::number(start));
    const auto hits = ReadEpgSearch(searchPage(service("1%3a0", "ARD", events)));
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), std::size(starts));
    qhs::LocalClock clock(QTimeZone::systemTimeZone());
    for (std::size_t i = 0; i < std::size(starts); ++i) {
        const QDateTime local = clock.At(starts[i]);
        EXPECT_EQ((*hits)[i].localStart, local.toString("dd.MM.yyyy - HH:mm")) << starts[i];
        EXPECT_EQ((*hits)[i].localDay, local.date()) << starts[i];
    }
}

TEST_F(EpgGrids, EventsFillEightColumnsGroupedByDate)
{
    const std::vector<EpgEvent> events = ReadChannelEpg(
        epgPage(event(fields("14.12.2026", "Tagesschau", "News", "100", "Long details of the news")) +
                event(fields("14.12.2026", "Tatort", "Film", "200", "")) +
                event(fields("15.12.2026", "Morgen", "", "300", "x"))));
    EXPECT_EQ(DisplayNodeEPG(epg, events, options), EpgFill::Rows);
    ASSERT_EQ(epg.Rows(), 3);
    EXPECT_EQ(cell(epg, 1, 1), "14.12.2026 - 20:15");
    EXPECT_EQ(cell(epg, 1, 2), "Tagesschau");
    EXPECT_EQ(cell(epg, 1, 3), "News");
    EXPECT_EQ(cell(epg, 1, 5), "Long details of the news");
    EXPECT_EQ(cell(epg, 1, 6), "100");
    EXPECT_EQ(cell(epg, 1, 7), "5400");
    EXPECT_EQ(epg.CellValue(1, 8).toDate(), QDate(2026, 12, 14));
    // Row heights: the details' height plus 18 plus 4, or the default.
    EXPECT_EQ(epg.RowHeight(1), epg.EvaluateTextHeight(1, 5) + 18 + 4);
    EXPECT_GT(epg.EvaluateTextHeight(1, 5), 0);
    EXPECT_EQ(epg.RowHeight(2), 18);
    // One group per date, row 1 selected.
    EXPECT_EQ(epg.GroupRowCount(), 2);
    EXPECT_TRUE(epg.GroupExpanded(1));
    EXPECT_EQ(epg.SelectedRow(), 1);
    EXPECT_EQ(epg.GroupOfRow(3), 2);
}

TEST_F(EpgGrids, NoEventsShowTheNoneRowAndHideTheDateColumn)
{
    EXPECT_EQ(DisplayNodeEPG(epg, ReadChannelEpg(""), options), EpgFill::None);
    ASSERT_EQ(epg.Rows(), 1);
    EXPECT_EQ(cell(epg, 1, 5), "No EPG data");
    EXPECT_FALSE(epg.ColumnVisible(8));
    EXPECT_EQ(epg.RowHeight(1), epg.EvaluateTextHeight(1, 5) + 18 + 4);
    EXPECT_EQ(epg.GroupRowCount(), 0);
    // Column 6 of the none row has no value: no event to take over.
    EXPECT_FALSE(epg.CellValue(1, 6).isValid());
}

TEST_F(EpgGrids, HitsAreGroupedByDateThenChannel)
{
    qputenv("TZ", "UTC");
    const auto hits = ReadEpgSearch(
        searchPage(service("r1", "ZDF", hit("heute", "", "1797292800") + hit("heute", "", "1797379200")) +
                   service("r2", "ARD", hit("Tagesschau", "Die Nachrichten", "1797292800"))));
    ASSERT_TRUE(hits);
    EXPECT_EQ(DisplayNodeSearchEPG(search, *hits, options), EpgFill::Rows);
    ASSERT_EQ(search.Rows(), 3);
    QStringList groups;
    for (int g = 1; g <= search.GroupRowCount(); ++g) {
        groups << QString("%1:%2").arg(search.GroupRowLevel(g)).arg(search.GroupRowText(g));
        EXPECT_TRUE(search.GroupExpanded(g));
    }
    const QString day1 = QLocale().toString(QDate(2026, 12, 15), QLocale::ShortFormat);
    const QString day2 = QLocale().toString(QDate(2026, 12, 16), QLocale::ShortFormat);
    EXPECT_EQ(groups, QStringList({"1:" + day1, "2:ARD", "2:ZDF", "1:" + day2, "2:ZDF"}));
    EXPECT_EQ(cell(search, 1, 2), "Tagesschau");
    EXPECT_EQ(cell(search, 1, 1), "15.12.2026 - 00:00");
    EXPECT_EQ(cell(search, 1, 3), "ARD");
    EXPECT_EQ(cell(search, 1, 4), "r2");
    EXPECT_EQ(cell(search, 1, 9), "ARD");
    EXPECT_EQ(search.SelectedRow(), 1);
    EXPECT_EQ(search.ColumnSortOrder(1), qhs::ui::SortAscending);
    EXPECT_EQ(search.RowHeight(1), search.EvaluateTextHeight(1, 5) + 18 + 4);
    EXPECT_EQ(search.RowHeight(2), 18);

    // A long text made only of NULs: an empty row text, yet the height of a sent one.
    const auto nuls = ReadEpgSearch(searchPage(service("r3", "3sat", hit("x", QString(3, QChar(0)), "0"))));
    ASSERT_TRUE(nuls);
    EXPECT_EQ(DisplayNodeSearchEPG(search, *nuls, options), EpgFill::Rows);
    EXPECT_EQ(cell(search, 1, 5), "");
    EXPECT_EQ(search.RowHeight(1), 0 + 18 + 4);

    EXPECT_EQ(DisplayNodeSearchEPG(search, {}, options), EpgFill::None);
    EXPECT_EQ(search.Rows(), 1);
    EXPECT_FALSE(search.ColumnVisible(8));
    EXPECT_FALSE(search.ColumnVisible(9));
}

// Grouping takes the date and the hidden channel key into its group rows; once it ends (the
// grid emptied at a profile switch, a search without hits, the next search) each column shows as
// it was set up: the key stays hidden, the date stays shown.
TEST_F(EpgGrids, AfterGroupingTheColumnsShowAsSetUp)
{
    qputenv("TZ", "UTC");
    const auto hits = ReadEpgSearch(searchPage(service("r1", "ZDF", hit("heute", "", "1797292800"))));
    ASSERT_TRUE(hits);
    const auto setUp = [&] {
        EXPECT_TRUE(search.ColumnVisible(8));
        EXPECT_FALSE(search.ColumnVisible(9));
    };
    ASSERT_EQ(DisplayNodeSearchEPG(search, *hits, options), EpgFill::Rows);
    search.SetRedraw(false);
    search.Clear();
    search.SetRedraw(true);
    setUp();
    ASSERT_EQ(DisplayNodeSearchEPG(search, {}, options), EpgFill::None);
    ASSERT_EQ(DisplayNodeSearchEPG(search, *hits, options), EpgFill::Rows);
    search.Clear();
    setUp();
}

// Grouping hides the date (and channel) column, which narrows the row text drawn across the shown
// columns: a long wrapped text's row is as tall as the text at the width it is drawn at.
TEST_F(EpgGrids, LongRowTextsFitTheWidthTheyAreDrawnAt)
{
    qputenv("TZ", "UTC");
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QString("word%1 ").arg(i);
    const auto hits = ReadEpgSearch(searchPage(service("r1", "ZDF", hit("heute", longText, "1797292800"))));
    ASSERT_TRUE(hits);
    ASSERT_EQ(DisplayNodeSearchEPG(search, *hits, options), EpgFill::Rows);
    ASSERT_FALSE(search.ColumnVisible(8));
    EXPECT_EQ(search.RowHeight(1), search.EvaluateTextHeight(1, 5) + 18 + 4);

    const std::vector<EpgEvent> events =
        ReadChannelEpg(epgPage(event(fields("14.12.2026", "Tagesschau", "News", "100", longText))));
    ASSERT_EQ(DisplayNodeEPG(epg, events, options), EpgFill::Rows);
    ASSERT_FALSE(epg.ColumnVisible(8));
    EXPECT_EQ(epg.RowHeight(1), epg.EvaluateTextHeight(1, 5) + 18 + 4);
}

TEST_F(EpgGrids, AFillWhoseGridIsClearedMeanwhileStopsQuietly)
{
    const std::vector<EpgEvent> events = ReadChannelEpg(epgPage(
        event(fields("14.12.2026", "A", "", "1", "")) + event(fields("14.12.2026", "B", "", "2", "")) +
        event(fields("14.12.2026", "C", "", "3", ""))));
    int calls = 0;
    // A handler running inside the second yield starts another fill of the grid.
    options.yield = [&] {
        if (++calls == 2) {
            EpgDisplayOptions inner = options;
            inner.yield = nullptr;
            DisplayNodeEPG(epg, {events[2]}, inner);
        }
        return true;
    };
    EXPECT_EQ(DisplayNodeEPG(epg, events, options), EpgFill::Stopped);
    ASSERT_EQ(epg.Rows(), 1);
    EXPECT_EQ(cell(epg, 1, 2), "C");
    EXPECT_TRUE(epg.Redraw());

    // Emptied by a handler: stops as well, the grid stays empty.
    calls = 0;
    options.yield = [&] {
        if (++calls == 3)
            epg.Clear();
        return true;
    };
    EXPECT_EQ(DisplayNodeEPG(epg, events, options), EpgFill::Stopped);
    EXPECT_EQ(epg.Rows(), 0);
}

// The window closes while a long EPG is written: the fill ends with the event loop instead of
// keeping it running to the last row.
TEST_F(EpgGrids, AFillEndsWithTheEventLoop)
{
    QString page;
    for (int i = 0; i < 20000; ++i)
        page += event(fields("14.12.2026", QString::number(i), "", QString::number(i), ""));
    const std::vector<EpgEvent> events = ReadChannelEpg(epgPage(page));
    ASSERT_EQ(events.size(), 20000U);
    options.yield = EventYield(0);
    EpgFill result = EpgFill::None;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        result = DisplayNodeEPG(epg, events, options);
    });
    QCoreApplication::exec();
    EXPECT_EQ(result, EpgFill::Stopped);
    EXPECT_LT(epg.Rows(), 20000);
    EXPECT_TRUE(epg.Redraw());
}
