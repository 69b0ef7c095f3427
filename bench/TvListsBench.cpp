// The TV view's lists from receiver text to the filled grid, each beside the bare work on the same
// text: a 2,000-channel bouquet of the zap page against a plain split of its arrays, a
// 10,000-event channel EPG page and a 10,000-hit search page against a bare pugixml parse. Pages
// come as the receiver sends them, UTF-8; the EPG and search pages once more with typographic
// quotes and dashes, and the search page with bytes that decode to the replacement character.
#include "core/helpers/ByteText.h"
#include "platform/ui/Grid.h"
#include "tv/ChannelRows.h"
#include "tv/EpgDisplay.h"
#include "tv/ZapPage.h"

#include "bench/QtBenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

using namespace qhs;

namespace {

constexpr int Channels = 2000;
constexpr int Events = 10000;

QString zapPage()
{
    QStringList names;
    QStringList refs;
    for (int i = 0; i < Channels; ++i) {
        names << QString("(19.2E) Channel %1 - %2:%3 (45) Event number %1 of the evening")
                     .arg(i)
                     .arg(i % 24, 2, 10, QChar('0'))
                     .arg(i % 60, 2, 10, QChar('0'));
        refs << QString("1%3a0%3a1%3a%1%3a44d%3a1%3ac00000%3a0%3a0%3a0%3a").arg(i, 0, 16);
    }
    return "var bouquets = new Array(\n\t\t\"Big\"\n\t\t);\nfunction init()\n{\t\n\tchannels[0] = new "
           "Array(\"" +
           names.join("\", \"") + "\");\n\n\tchannelRefs[0] = new Array(\"" + refs.join("\", \"") +
           "\");\n}\n";
}

// The receiver's UTF-8 bytes of `text`, as the window holds them.
QString receiverBytes(const QString &text)
{
    return ByteText::FromBytes(text.toUtf8());
}

// Typographic: the title and details carry quotes and a dash, as real EPG texts often do.
QString epgPage(bool typographic = false)
{
    const QString title = typographic ? QString::fromUtf8("\u201EEvent %1\u201C \u2013 more")
                                      : QStringLiteral("Event %1 &amp; more");
    const QString details = typographic
                                ? QString::fromUtf8("Details of event %1 \u2013 a \u201Elonger\u201C text")
                                : QStringLiteral("Details of event %1, a longer text");
    QString page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><service_epg>\n\t<service><reference>1%3a0</"
                   "reference><name>Das Erste</name></service>\n";
    for (int i = 0; i < Events; ++i) {
        const int day = 14 + i / 400;
        page +=
            QString("<event id=\"%1\">\n\t<date>%2.12.2026</date>\n\t<time>20:15</time>\n\t<duration>2700</"
                    "duration>\n\t<description>" +
                    title +
                    "</description>\n\t<genre>News</genre>\n\t"
                    "<genrecategory>00</genrecategory>\n\t<start>%3</start>\n\t<details>" +
                    details +
                    " that runs over the width of the grid so it wraps onto a second line "
                    "and more.</details>\n</event>\n")
                .arg(i)
                .arg(day % 28 + 1, 2, 10, QChar('0'))
                .arg(1797275700 + i * 2700);
    }
    return receiverBytes(page + "\n</service_epg>\n");
}

enum class SearchText { Utf8, Typographic, Undecodable };

QString searchPage(SearchText kind)
{
    const QString longText =
        kind == SearchText::Typographic
            ? QString::fromUtf8("\u201EDie Nachrichten\u201C des Tages \u2013 ausf\u00FChrlich.")
            : QString::fromUtf8("Die Nachrichten des Tages, ausf\u00FChrlich.");
    QString page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EPGSearch>\n";
    for (int s = 0; s < Events / 50; ++s) {
        page += QString("<service>\n<reference>1%3a0%3a%1</reference>\n<name>Channel %1</name>\n").arg(s);
        for (int e = 0; e < 50; ++e)
            page += QString("<event>\n<text>Tagesschau %1</text>\n<longtext>" + longText +
                            "</longtext>\n<event_start>%2</event_start>\n<event_duration>900</"
                            "event_duration>\n</event>\n")
                        .arg(e)
                        .arg(1797275700 + e * 3600);
        page += "</service>\n";
    }
    page += "</EPGSearch>";
    // Undecodable: the text's characters taken as bytes, so the umlaut is no UTF-8.
    return kind == SearchText::Undecodable ? page : receiverBytes(page);
}

void channelColumns(ui::Grid &grid)
{
    grid.AddColumn("sender", "Channel", ui::AlignLeft, -1, 160);
    grid.AddColumn("uhrzeit", "Time", ui::AlignLeft, -1, 70);
    grid.AddColumn("beschreibung", "Event");
    grid.AddColumn("BouquetsRefs", "BouquetsRefs", ui::AlignLeft, -1, -1, false);
    grid.AddColumn("BeschreibungSendung", "BeschreibungSendung", ui::AlignLeft, -1, -1, false);
}

void epgColumns(ui::Grid &grid, bool search)
{
    grid.resize(700, 500);
    grid.AddColumn("uhrzeit", "Time", ui::AlignLeft, -1, 100);
    grid.AddColumn("sendung", "Title", ui::AlignLeft, -1, 350);
    grid.AddColumn(search ? "channel" : "genre", "", ui::AlignLeft, -1, 100);
    grid.AddColumn("ref", "", ui::AlignLeft, -1, -1, false);
    grid.AddColumn("beschreibung", "", ui::AlignLeft, -1, -1, true, false, {}, true, {}, true);
    grid.AddColumn("start", "", ui::AlignLeft, -1, -1, false);
    grid.AddColumn("duration", "", ui::AlignLeft, -1, -1, false);
    grid.AddColumn("datum", "Date", ui::AlignLeft, -1, 100, !search, false, {}, true, {}, false,
                   ui::SortDate);
    if (search)
        grid.AddColumn("Sender", "Sender", ui::AlignLeft, -1, 100, false);
    grid.SetRowTextStartColumn(2);
}

// What the window does between rows: let pending events run (at most every 20 ms).
const tv::FillYield yield = tv::EventYield();

void BM_ZapBouquetToGrid(benchmark::State &state)
{
    const QString page = zapPage();
    ui::Grid grid;
    channelColumns(grid);
    for (auto _ : state) {
        const tv::ChannelFill fill = tv::FillChannelRows(grid, page, 0, "none", "Sans", yield);
        benchmark::DoNotOptimize(fill.currentRow);
    }
    state.counters["rows"] = grid.Rows();
}
BENCHMARK(BM_ZapBouquetToGrid)->Unit(benchmark::kMillisecond);

void BM_ZapBareSplit(benchmark::State &state)
{
    const QString page = zapPage();
    for (auto _ : state) {
        const int a = page.indexOf("channels[0]");
        const int b = page.indexOf("channelRefs[0]");
        const QStringList names = page.mid(a, page.indexOf(");", a) - a).split("\", \"");
        const QStringList refs = page.mid(b, page.indexOf(");", b) - b).split("\", \"");
        benchmark::DoNotOptimize(names.size() + refs.size());
    }
}
BENCHMARK(BM_ZapBareSplit)->Unit(benchmark::kMillisecond);

void epgToGrid(benchmark::State &state, const QString &page)
{
    ui::Grid grid;
    epgColumns(grid, false);
    const tv::EpgDisplayOptions options{"Sans", "No EPG", yield};
    for (auto _ : state)
        benchmark::DoNotOptimize(tv::DisplayNodeEPG(grid, tv::ReadChannelEpg(page), options));
    state.counters["rows"] = grid.Rows();
}

void BM_EpgPageToGrid(benchmark::State &state)
{
    epgToGrid(state, epgPage());
}
BENCHMARK(BM_EpgPageToGrid)->Unit(benchmark::kMillisecond);

void BM_EpgTypographicPageToGrid(benchmark::State &state)
{
    epgToGrid(state, epgPage(true));
}
BENCHMARK(BM_EpgTypographicPageToGrid)->Unit(benchmark::kMillisecond);

// The same letting events run after every row, as an unthrottled fill would.
void BM_EpgPageToGridYieldEveryRow(benchmark::State &state)
{
    const QString page = epgPage();
    ui::Grid grid;
    epgColumns(grid, false);
    const tv::EpgDisplayOptions options{"Sans", "No EPG", [] {
                                            QCoreApplication::processEvents();
                                            return true;
                                        }};
    for (auto _ : state)
        benchmark::DoNotOptimize(tv::DisplayNodeEPG(grid, tv::ReadChannelEpg(page), options));
}
BENCHMARK(BM_EpgPageToGridYieldEveryRow)->Unit(benchmark::kMillisecond);

// The same without letting events run between rows: what the yields cost.
void BM_EpgPageToGridNoYield(benchmark::State &state)
{
    const QString page = epgPage();
    ui::Grid grid;
    epgColumns(grid, false);
    const tv::EpgDisplayOptions options{"Sans", "No EPG", nullptr};
    for (auto _ : state)
        benchmark::DoNotOptimize(tv::DisplayNodeEPG(grid, tv::ReadChannelEpg(page), options));
}
BENCHMARK(BM_EpgPageToGridNoYield)->Unit(benchmark::kMillisecond);

void BM_EpgPageToRecords(benchmark::State &state)
{
    const QString page = epgPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(tv::ReadChannelEpg(page).size());
}
BENCHMARK(BM_EpgPageToRecords)->Unit(benchmark::kMillisecond);

void bareParse(benchmark::State &state, const QString &page)
{
    for (auto _ : state) {
        const QByteArray bytes = ByteText::ToBytes(page);
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(bytes.constData(), std::size_t(bytes.size())));
    }
}

void BM_EpgBarePugixml(benchmark::State &state)
{
    bareParse(state, epgPage());
}
BENCHMARK(BM_EpgBarePugixml)->Unit(benchmark::kMillisecond);

void BM_EpgTypographicBarePugixml(benchmark::State &state)
{
    bareParse(state, epgPage(true));
}
BENCHMARK(BM_EpgTypographicBarePugixml)->Unit(benchmark::kMillisecond);

void searchToGrid(benchmark::State &state, SearchText kind)
{
    const QString page = searchPage(kind);
    ui::Grid grid;
    epgColumns(grid, true);
    const tv::EpgDisplayOptions options{"Sans", "No hits", yield};
    for (auto _ : state)
        benchmark::DoNotOptimize(tv::DisplayNodeSearchEPG(grid, *tv::ReadEpgSearch(page), options));
    state.counters["rows"] = grid.Rows();
}

void BM_SearchPageToGrid(benchmark::State &state)
{
    searchToGrid(state, SearchText::Utf8);
}
BENCHMARK(BM_SearchPageToGrid)->Unit(benchmark::kMillisecond);

void BM_SearchTypographicPageToGrid(benchmark::State &state)
{
    searchToGrid(state, SearchText::Typographic);
}
BENCHMARK(BM_SearchTypographicPageToGrid)->Unit(benchmark::kMillisecond);

void BM_SearchUndecodablePageToGrid(benchmark::State &state)
{
    searchToGrid(state, SearchText::Undecodable);
}
BENCHMARK(BM_SearchUndecodablePageToGrid)->Unit(benchmark::kMillisecond);

void BM_SearchPageToRecords(benchmark::State &state)
{
    const QString page = searchPage(SearchText::Utf8);
    for (auto _ : state)
        benchmark::DoNotOptimize(tv::ReadEpgSearch(page)->size());
}
BENCHMARK(BM_SearchPageToRecords)->Unit(benchmark::kMillisecond);

void BM_SearchBarePugixml(benchmark::State &state)
{
    bareParse(state, searchPage(SearchText::Utf8));
}
BENCHMARK(BM_SearchBarePugixml)->Unit(benchmark::kMillisecond);

void BM_SearchTypographicBarePugixml(benchmark::State &state)
{
    bareParse(state, searchPage(SearchText::Typographic));
}
BENCHMARK(BM_SearchTypographicBarePugixml)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
