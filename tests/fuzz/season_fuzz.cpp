// The season reader and the slate's games reader on any bytes: they never crash; a text is either
// refused with faults that name real lines, or every game it gives is well formed; a season that
// is read can be fitted, with finite ratings, and backtested.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/cp437.hpp"
#include "fuzz_support.hpp"
#include "season/backtest.hpp"
#include "season/fit.hpp"
#include "season/season.hpp"
#include "season/slate.hpp"

namespace gt::fuzz {
namespace {

void CheckFaults(std::string_view text, const std::vector<CsvError>& errors) {
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    for (const CsvError& e : errors) {
        Check(e.line >= 1 && e.line <= lines, "a fault names a line of the text",
              std::to_string(e.line));
        Check(!e.message.empty(), "a fault says what is wrong");
        // Valid UTF-8 without C0 or C1 controls: nothing in a message can act on a terminal.
        const std::string& m = e.message;
        for (std::size_t i = 0; i < m.size();) {
            const auto lead = static_cast<unsigned char>(m[i]);
            const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            char32_t ch = n == 1 ? lead : lead & (n == 4 ? 0x07 : n == 3 ? 0x0F : 0x1F);
            for (std::size_t k = 1; k < n && i + k < m.size(); ++k) {
                ch = (ch << 6) | (static_cast<unsigned char>(m[i + k]) & 0x3F);
            }
            std::string again;
            AppendUtf8(again, ch);
            Check(i + n <= m.size() && again == m.substr(i, n), "a message is valid UTF-8", m);
            Check(ch >= 0x20 && ch != 0x7F && (ch < 0x80 || ch > 0x9F),
                  "no control character reaches a message", m);
            i += n;
        }
    }
}

}  // namespace
}  // namespace gt::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gt;
    using namespace gt::fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Most inputs lack the header; with it prepended the rows are read too.
    const std::string with_header =
        "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
        "away_points,spread\n" +
        std::string(text);
    for (const std::string_view input : {text, std::string_view(with_header)}) {
        const SeasonRead read = SeasonFromCsv(input);
        CheckFaults(input, read.errors);
        Check(read.errors.empty() || read.games.empty(), "a refused season gives no games");
        for (const Game& g : read.games) {
            Check(!g.home.empty() && g.home != g.away && g.week >= 1, "a game is well formed");
            Check(!g.spread || (std::isfinite(*g.spread) && std::fabs(*g.spread) < 100),
                  "a spread is a finite number below 100");
        }
        if (!read.games.empty()) {
            const auto fit = FitSeason(read.games, {1.0, std::nullopt});
            Check(fit.has_value(), "a season that is read can be fitted");
            for (std::size_t i = 0; i < fit->solution.off.size(); ++i) {
                Check(std::isfinite(fit->solution.off[i]) && std::isfinite(fit->solution.def[i]),
                      "the ratings are finite");
            }
            Check(std::isfinite(fit->solution.mu) && std::isfinite(fit->solution.h),
                  "mu and h are finite");
            const BacktestResult r = RunBacktest(read.games, 1);
            Check(r.season.games == r.in_sample.games, "both columns grade the same games");
        }
        std::vector<TeamRecord> teams(3);
        SetTeamName(teams[0], "A");
        SetTeamName(teams[1], "B");
        SetTeamName(teams[2], "Miami (FL)");
        const Slate slate = BuildSlate(teams, input, 1);
        CheckFaults(input, slate.errors);
        for (const SlateGame& g : slate.games) {
            Check(!g.spread || std::isfinite(g.edge), "an edge is a finite number");
        }
    }
    return 0;
}
