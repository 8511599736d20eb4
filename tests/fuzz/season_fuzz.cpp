// The season reader and the slate's games reader (each way of choosing games) on any bytes: they
// never crash; a text is either refused with faults that name real lines, or every game it gives is
// well formed; a season that is read can be fitted, with finite ratings, and backtested, alone and
// carried into another.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/backtest.hpp"
#include "engine/fit.hpp"
#include "engine/season_file.hpp"
#include "engine/season_set.hpp"
#include "engine/slate.hpp"
#include "engine/slate_sheet.hpp"
#include "fuzz_support.hpp"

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
        std::vector<Game> played;
        for (const Game& g : read.games) {
            Check(!g.home.empty() && g.home != g.away && g.week >= 1, "a game is well formed");
            Check(g.home_points >= 0 && g.home_points <= kMaxPoints && g.away_points >= 0 &&
                      g.away_points <= kMaxPoints,
                  "a score is from 0 to 300");
            Check(g.played || (g.home_points == 0 && g.away_points == 0),
                  "a game not yet played has no score");
            if (g.played) played.push_back(g);
            Check(!g.spread || (std::isfinite(*g.spread) && std::fabs(*g.spread) < 100),
                  "a spread is a finite number below 100");
        }
        // Only the games played are fitted and backtested, as MakeSeason keeps them apart.
        if (!played.empty()) {
            const auto fit = FitSeason(played, {1.0, std::nullopt});
            Check(fit.has_value(), "a season that is read can be fitted");
            for (std::size_t i = 0; i < fit->solution.off.size(); ++i) {
                Check(std::isfinite(fit->solution.off[i]) && std::isfinite(fit->solution.def[i]),
                      "the ratings are finite");
            }
            Check(std::isfinite(fit->solution.mu) && std::isfinite(fit->solution.h),
                  "mu and h are finite");
            const BacktestResult r = RunBacktest(played, 1);
            Check(r.total.games == r.total_in_sample.games, "both columns grade the same games");
            // The same season twice, a year apart: the second starts from the first's ratings.
            std::ostringstream refused;
            if (auto first = MakeSeason(played, "fuzz", refused)) {
                SeasonFile second = *first;
                for (Game& g : second.games) g.day += 364;
                second.year += 1;
                BacktestOptions options;
                options.params = DefaultParams(2);
                const BacktestResult two = RunBacktest({*first, second}, options);
                Check(two.total.games == two.total_in_sample.games,
                      "both columns grade the same games across seasons");
                for (const WeekResult& w : two.seasons.back().weeks) {
                    for (const GradedGame& g : w.games) {
                        Check(std::isfinite(g.model_margin), "a carried margin is finite");
                    }
                }
            }
        }
        std::vector<TeamRecord> teams(3);
        SetTeamName(teams[0], "A");
        SetTeamName(teams[1], "B");
        SetTeamName(teams[2], "Miami (FL)");
        for (const SlateChoice& choice :
             {SlateChoice{}, SlateChoice{.week = WeekChoice{false, 1}},
              SlateChoice{.week = WeekChoice{true, 1}}, SlateChoice{.from = 20300, .to = 20400}}) {
            const Slate slate = BuildSlate(teams, input, choice);
            CheckFaults(input, slate.errors);
            for (const SlateGame& g : slate.games) {
                Check(!g.spread || std::isfinite(g.edge), "an edge is a finite number");
                Check(g.home != g.away, "a game is between two teams");
            }
            std::size_t unknown_games = 0;
            for (const UnknownTeam& t : slate.unknown) {
                Check(t.games >= 1 && t.first_line >= 2, "an unknown team has a game of its own");
                unknown_games += t.games;
            }
            Check(slate.skipped <= unknown_games && unknown_games <= 2 * slate.skipped,
                  "each skipped game has one or two unknown teams");
            (void)SlateSheet(slate, "fuzz", false);
            (void)SlateCsv(slate, true);
        }
    }
    return 0;
}
