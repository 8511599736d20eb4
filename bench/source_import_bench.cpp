// A season from the data service's exports, as `gridtip-ratings season` makes it from the 2025
// games (3,831 rows) and lines (3,345 rows): both tables read, converted and written (target:
// well under 100 ms).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/season_file.hpp"
#include "engine/source_import.hpp"

namespace {

std::string Fixture(const char* name) {
    std::ifstream in(std::string(GRIDTIP_SOURCE_DIR) + "/tests/fixtures/cfbd/" + name,
                     std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_SeasonFromExports(benchmark::State& state) {
    const std::string games = Fixture("games_2025.csv");
    const std::string lines = Fixture("lines_2025.csv");
    for (auto _ : state) {
        const gt::SourceConversion c =
            gt::ConvertSource(gt::ReadCsvTable(games), gt::ReadCsvTable(lines), false);
        benchmark::DoNotOptimize(gt::SourceGamesToCsv(c.games));
    }
}
BENCHMARK(BM_SeasonFromExports)->Unit(benchmark::kMillisecond);

}  // namespace
