// 100 MB of console output (text, colours, cursor moves, erases) through the terminal's screen
// model, and the same bytes through libvterm's screen in the same run.
#include "terminal/VT100Screen.h"

#include <benchmark/benchmark.h>
#include <vterm.h>

#include <random>
#include <string>

namespace {

constexpr std::size_t kTotal = 100u * 1024u * 1024u;

// About 1 MB of mixed output, repeated to 100 MB.
const std::string &Chunk()
{
    static const std::string chunk = [] {
        std::mt19937 random(7);
        const std::string words[] = {"drwxr-xr-x", "root", "4096",   "enigma",  "/media/hdd",
                                     "movie",      "Mem:", "27412K", "used,",   "ps",
                                     "top",        "ls",   "-al",    "dreambox"};
        std::string out;
        while (out.size() < 1024 * 1024) {
            switch (random() % 10) {
            case 0:
                out += "\x1b[" + std::to_string(30 + random() % 8) + "m";
                break;
            case 1:
                out += "\x1b[1;" + std::to_string(40 + random() % 8) + "m";
                break;
            case 2:
                out += "\x1b[0m";
                break;
            case 3:
                out += "\x1b[" + std::to_string(1 + random() % 25) + ";" + std::to_string(1 + random() % 80) +
                       "H";
                break;
            case 4:
                out += "\x1b[K";
                break;
            case 5:
                out += "\r\n";
                break;
            case 6:
                out += "\t";
                break;
            default:
                for (int i = 0; i < 6; ++i)
                    out += words[random() % std::size(words)] + ' ';
                break;
            }
        }
        return out;
    }();
    return chunk;
}

void ScreenModel(benchmark::State &state)
{
    const std::string &chunk = Chunk();
    const auto *data = reinterpret_cast<const unsigned char *>(chunk.data());
    for (auto _ : state) {
        vt100::VT100Screen screen;
        for (std::size_t fed = 0; fed < kTotal; fed += chunk.size())
            screen.Write(data, chunk.size());
        benchmark::DoNotOptimize(screen.TextRows);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotal));
}

void Libvterm(benchmark::State &state)
{
    const std::string &chunk = Chunk();
    for (auto _ : state) {
        VTerm *vt = vterm_new(vt100::DefaultRows, vt100::Columns);
        vterm_set_utf8(vt, 0);
        VTermScreen *screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        for (std::size_t fed = 0; fed < kTotal; fed += chunk.size())
            vterm_input_write(vt, chunk.data(), chunk.size());
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
        benchmark::DoNotOptimize(cell);
        vterm_free(vt);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotal));
}

} // namespace

BENCHMARK(ScreenModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Libvterm)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
