// Filling the grid with 10,000 rows of 12 columns under suspended painting, and sorting them.
#include "bench/QtBenchMain.h"
#include "platform/ui/Grid.h"
#include <QApplication>
#include <benchmark/benchmark.h>

using namespace qhs::ui;

namespace {

constexpr int RowCount = 10000;
constexpr int ColumnCount = 12;

void addColumns(Grid &grid)
{
    for (int c = 1; c <= ColumnCount; ++c) {
        const int sortType = c == 3 ? SortNumber : c == 4 ? SortDate : SortText;
        grid.AddColumn(QString("col%1").arg(c), QString("Column %1").arg(c), AlignLeft, -1, 80, true, false,
                       {}, true, {}, false, sortType);
    }
}

// Rows as the recordings and queue code writes them: texts with flags, one number, one date.
void fill(Grid &grid)
{
    grid.SetRedraw(false);
    for (int r = 0; r < RowCount; ++r) {
        const int row = grid.AddRow();
        // A spread of values that is not already in order.
        const int key = (r * 7919) % RowCount;
        for (int c = 1; c <= ColumnCount; ++c) {
            QVariant value;
            if (c == 3)
                value = QString::number(key * 1024);
            else if (c == 4)
                value = QString("%1.%2.2026 %3:%4")
                            .arg(1 + key % 28, 2, 10, QChar('0'))
                            .arg(1 + key % 12, 2, 10, QChar('0'))
                            .arg(key % 24, 2, 10, QChar('0'))
                            .arg(key % 60, 2, 10, QChar('0'));
            else
                value = QString("Recording %1 part %2").arg(key).arg(c);
            grid.CellDetails(row, c, value, TextFlags::SingleLineWordEllipsis, c == 1 ? 0 : -1, QColor(),
                             QColor());
        }
    }
    grid.SetRedraw(true);
}

void sortBy(Grid &grid, int column)
{
    grid.ClearSortKeys();
    grid.SetSortKey(1, column, SortAscending, grid.ColumnSortType(column));
    grid.Sort();
}

void BM_GridFill(benchmark::State &state)
{
    for (auto _ : state) {
        Grid grid;
        grid.resize(1000, 600);
        addColumns(grid);
        fill(grid);
        benchmark::DoNotOptimize(grid.Rows());
    }
}
BENCHMARK(BM_GridFill)->Unit(benchmark::kMillisecond);

void BM_GridSort(benchmark::State &state)
{
    const int column = int(state.range(0));
    Grid grid;
    grid.resize(1000, 600);
    addColumns(grid);
    fill(grid);
    for (auto _ : state) {
        sortBy(grid, column);
        state.PauseTiming();
        sortBy(grid, 2); // back to an order that the measured sort has to change
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridSort)->Arg(1)->Arg(3)->Arg(4)->ArgName("column")->Unit(benchmark::kMillisecond);

void BM_GridFillAndSort(benchmark::State &state)
{
    for (auto _ : state) {
        Grid grid;
        grid.resize(1000, 600);
        addColumns(grid);
        fill(grid);
        sortBy(grid, 1);
        sortBy(grid, 3);
        benchmark::DoNotOptimize(grid.CellValue(1, 1));
    }
}
BENCHMARK(BM_GridFillAndSort)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The first grid of a process pays for loading fonts and styles; keep that out of the figures.
    return RunWidgetBenchmarks(argc, argv, [] {
        Grid warmUp;
        addColumns(warmUp);
        fill(warmUp);
    });
}
