// The walk-forward backtest: no prediction sees a result of its own week or later, the weeks
// and grading, and the report.
#include "engine/backtest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backtest_report.hpp"
#include "engine/season_file.hpp"
#include "engine/season_set.hpp"
#include "engine/tune.hpp"
#include "engine/tune_report.hpp"

namespace gt {
namespace {

std::vector<Game> BundledSeasonBefore(const std::string& date) {
    std::ifstream in(std::string(GRIDTIP_SOURCE_DIR) + "/data/seasons/season_2025.csv",
                     std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const SeasonRead read = SeasonFromCsv(s.str());
    EXPECT_TRUE(read.errors.empty());
    std::vector<Game> games;
    for (const Game& g : read.games) {
        if (g.day < *ParseDate(date)) games.push_back(g);
    }
    return games;
}

// Everything a week's predictions are: the fit they came from and each game's decision.
std::vector<std::string> Predictions(const WeekResult& w) {
    std::vector<std::string> out = {std::to_string(w.trained_on) + " games, ridge " +
                                    std::to_string(w.lambda)};
    for (const GradedGame& g : w.games) {
        out.push_back(std::to_string(g.game) + ": winner " +
                      std::to_string(static_cast<int>(g.decision.winner)) + " bet " +
                      std::to_string(static_cast<int>(g.decision.bet)) + " rule " +
                      std::to_string(g.decision.rule) + " margin " +
                      std::to_string(g.decision.home_margin) + " edges " +
                      std::to_string(g.decision.home_edge) + " " +
                      std::to_string(g.decision.visitor_edge));
    }
    return out;
}

// Changing every result of week k or later (the scores, and the closing spreads of the later
// weeks, which the flags come from) leaves every prediction of week k, and of the weeks before it,
// as it was; the week after does change, so the comparison can fail.
TEST(Backtest, NoPredictionSeesAResultOfItsWeekOrLater) {
    const std::vector<Game> season = BundledSeasonBefore("2025-10-21");  // weeks 1 to 8
    const BacktestResult before = RunBacktest(season, 5);
    ASSERT_EQ(before.seasons[0].weeks.size(), 8u);
    for (const std::size_t k : {5u, 6u}) {  // weeks 6 and 7
        const int from_day = before.seasons[0].weeks[k].week.first_day;
        const std::vector<std::size_t>& own = before.seasons[0].weeks[k].week.games;
        std::vector<Game> changed = season;
        int n = 0;
        for (std::size_t i = 0; i < changed.size(); ++i) {
            Game& g = changed[i];
            if (g.day < from_day) continue;
            g.home_points = (g.away_points * 7 + n) % 60;
            g.away_points = (g.home_points * 3 + 2 * n) % 50;
            ++n;
            // The week's own closing lines are known before it is played; later ones are not.
            if (g.spread && std::find(own.begin(), own.end(), i) == own.end()) {
                g.spread = -*g.spread;
                g.spread_text = std::to_string(*g.spread);
            }
        }
        ASSERT_GT(n, 100);
        const BacktestResult after = RunBacktest(changed, 5);
        for (std::size_t w = 0; w <= k; ++w) {
            EXPECT_EQ(Predictions(before.seasons[0].weeks[w]),
                      Predictions(after.seasons[0].weeks[w]))
                << "week " << w + 1;
        }
        EXPECT_NE(Predictions(before.seasons[0].weeks[k + 1]),
                  Predictions(after.seasons[0].weeks[k + 1]));
        EXPECT_EQ(before.seasons[0].weeks[k].games.size(), after.seasons[0].weeks[k].games.size());
    }
    // Weeks before the first graded one are not predicted at all.
    EXPECT_FALSE(before.seasons[0].weeks[3].graded);
    EXPECT_TRUE(before.seasons[0].weeks[3].games.empty());
    EXPECT_TRUE(before.seasons[0].weeks[4].graded);
    EXPECT_GT(before.seasons[0].weeks[4].games.size(), 50u);
}

TEST(Backtest, WeeksFollowTheFileAndCutThePostseasonIntoSevenDays) {
    const auto game = [](const char* date, int week, bool post) {
        Game g;
        g.day = *ParseDate(date);
        g.week = week;
        g.postseason = post;
        return g;
    };
    const std::vector<Game> season = {game("2025-12-13", 16, false), game("2025-12-20", 1, true),
                                      game("2025-12-13", 1, true),   game("2025-12-19", 1, true),
                                      game("2026-01-19", 1, true),   game("2025-11-29", 14, false)};
    std::vector<std::string> labels;
    for (const BacktestWeek& w : BacktestWeeks(season)) {
        labels.push_back(w.Label() + " " + DateText(w.first_day) + " " +
                         std::to_string(w.games.size()));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"week 14 2025-11-29 1", "week 16 2025-12-13 1",
                                                "post 1 2025-12-13 2", "post 2 2025-12-20 1",
                                                "post 6 2026-01-19 1"}));
}

TEST(Backtest, GradesAgainstTheClosingSpreadAndCountsAsABookWould) {
    Game g;
    g.home_points = 24;
    g.away_points = 17;
    g.spread = -7;  // margin 7 against a 7-point favourite: a push
    EXPECT_EQ(Grade(g, BetPick::Home), 0);
    g.spread = -6.5;
    EXPECT_EQ(Grade(g, BetPick::Home), 1);
    EXPECT_EQ(Grade(g, BetPick::Visitor), -1);
    g.spread = 3;
    EXPECT_EQ(Grade(g, BetPick::Visitor), -1);
    EXPECT_EQ(Grade(g, BetPick::None), 0);

    Tally t;
    t.bets = {5, 5, 2};
    ASSERT_TRUE(t.Wilson95());
    EXPECT_NEAR(t.Wilson95()->first, 0.2366, 5e-5);
    EXPECT_NEAR(t.Wilson95()->second, 0.7634, 5e-5);
    EXPECT_DOUBLE_EQ(*t.AtsShare(), 0.5);
    EXPECT_NEAR(t.Units(), 5 * 100.0 / 110 - 5, 1e-12);
    t.bets = {0, 0, 3};
    EXPECT_FALSE(t.AtsShare());
    EXPECT_FALSE(t.Wilson95());
    EXPECT_NEAR(kBreakEven, 0.5238, 5e-5);
}

// The home team's margin against its own spread: a 7-point favourite that wins by 7 pushes.
TEST(Backtest, TheHomeTeamCoversWhenItsMarginBeatsItsSpread) {
    EXPECT_EQ(CoverResult(7, -7), 0);
    EXPECT_EQ(CoverResult(7, -6.5), 1);
    EXPECT_EQ(CoverResult(7, -7.5), -1);
    EXPECT_EQ(CoverResult(-3, 3.5), 1);
    EXPECT_EQ(CoverResult(-3, 3), 0);
    EXPECT_EQ(CoverResult(-4, 3), -1);
    EXPECT_EQ(CoverResult(0, 0), 0);
}

TEST(Backtest, MarginErrorsArePerGameAndNoneWithoutGames) {
    Tally t;
    EXPECT_FALSE(t.ModelMae());
    EXPECT_FALSE(t.ScreenMae());
    EXPECT_FALSE(t.LineMae());
    EXPECT_FALSE(t.Gap());
    t.games = 4;
    t.model_error = 42;
    t.margin_error = 44;
    t.spread_error = 40;
    EXPECT_DOUBLE_EQ(*t.ModelMae(), 10.5);
    EXPECT_DOUBLE_EQ(*t.ScreenMae(), 11);
    EXPECT_DOUBLE_EQ(*t.LineMae(), 10);
    EXPECT_DOUBLE_EQ(*t.Gap(), 0.5);
}

// Every report and CSV writes a result, its units, a share and an interval through these.
TEST(Backtest, AResultAndARecordAsTheReportsWriteThem) {
    EXPECT_EQ(ResultText(1), "won");
    EXPECT_EQ(ResultText(-1), "lost");
    EXPECT_EQ(ResultText(0), "push");
    EXPECT_EQ(ResultUnits(1), kWinAt110);
    EXPECT_EQ(ResultUnits(-1), -1.0);
    EXPECT_EQ(ResultUnits(0), 0.0);
    const BetRecord r{5, 5, 2};
    EXPECT_EQ(PercentText(r.AtsShare()), "50.0");
    EXPECT_EQ(IntervalText(r), "23.7-76.3");
    const BetRecord pushes{0, 0, 3};
    EXPECT_EQ(PercentText(pushes.AtsShare()), "-");
    EXPECT_EQ(IntervalText(pushes), "-");
}

std::vector<SeasonFile> ShippedSeasons(int first, int last) {
    std::vector<SeasonFile> out;
    std::ostringstream err;
    for (int year = first; year <= last; ++year) {
        std::ifstream in(std::string(GRIDTIP_SOURCE_DIR) + "/data/seasons/season_" +
                             std::to_string(year) + ".csv",
                         std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        const SeasonRead read = SeasonFromCsv(s.str());
        EXPECT_TRUE(read.errors.empty()) << year;
        out.push_back(*MakeSeason(read.games, "season_" + std::to_string(year) + ".csv", err));
    }
    return out;
}

// Everything the command writes of a walk-forward: both reports, the CSV rows and the bets.
std::vector<std::string> Reports(const BacktestResult& r, const std::vector<SeasonFile>& seasons) {
    return {BacktestReport(r, true), BacktestReport(r, false), BacktestCsv(r), BetsCsv(r, seasons)};
}

double LargestMarginGap(const BacktestResult& a, const BacktestResult& b) {
    double gap = 0;
    for (std::size_t s = 0; s < a.seasons.size(); ++s) {
        for (std::size_t w = 0; w < a.seasons[s].weeks.size(); ++w) {
            const WeekResult &x = a.seasons[s].weeks[w], &y = b.seasons[s].weeks[w];
            EXPECT_EQ(x.games.size(), y.games.size());
            EXPECT_EQ(x.in_sample_games.size(), y.in_sample_games.size());
            for (std::size_t k = 0; k < std::min(x.games.size(), y.games.size()); ++k) {
                gap = std::max(gap, std::fabs(x.games[k].model_margin - y.games[k].model_margin));
            }
            for (std::size_t k = 0;
                 k < std::min(x.in_sample_games.size(), y.in_sample_games.size()); ++k) {
                gap = std::max(gap, std::fabs(x.in_sample_games[k].model_margin -
                                              y.in_sample_games[k].model_margin));
            }
        }
    }
    return gap;
}

// The conjugate gradients of the walk-forward against the elimination they replace, on every
// shipped season with the defaults, and on one season alone, where each week's ridge is chosen
// by cross-validation: every report and every bet the same to the byte, and no margin further
// apart than the tolerance allows.
TEST(Backtest, TheIterativeSolveGivesEveryReportAndBetOfTheElimination) {
    const std::vector<SeasonFile> all = ShippedSeasons(2015, 2025);
    const std::vector<SeasonFile> one(all.end() - 1, all.end());
    for (const std::vector<SeasonFile>* seasons : {&all, &one}) {
        BacktestOptions options;
        options.params = DefaultParams(seasons->size());
        if (seasons->size() > 1) options.held_out_from = kTunedLast + 1;
        options.keep_in_sample_games = true;
        options.solver = FitSolver::Elimination;
        const BacktestResult reference = RunBacktest(*seasons, options);
        options.solver = FitSolver::Iterative;
        const BacktestResult iterative = RunBacktest(*seasons, options);
        EXPECT_GT(reference.total.games, 1000);
        EXPECT_EQ(Reports(iterative, *seasons), Reports(reference, *seasons)) << seasons->size();
        EXPECT_LT(LargestMarginGap(iterative, reference), 1e-7) << seasons->size();
    }
}

// The in-sample fit's graded games are kept only when asked for; its tallies, and so every
// report, are the same either way.
TEST(Backtest, TheInSampleGamesAreKeptOnlyWhenAskedFor) {
    const std::vector<SeasonFile> seasons = ShippedSeasons(2024, 2025);
    BacktestOptions options;
    options.params = DefaultParams(2);
    const BacktestResult lean = RunBacktest(seasons, options);
    options.keep_in_sample_games = true;
    const BacktestResult kept = RunBacktest(seasons, options);
    EXPECT_EQ(Reports(lean, seasons), Reports(kept, seasons));
    std::size_t lean_games = 0, kept_games = 0;
    for (std::size_t s = 0; s < kept.seasons.size(); ++s) {
        for (std::size_t w = 0; w < kept.seasons[s].weeks.size(); ++w) {
            const WeekResult& week = kept.seasons[s].weeks[w];
            lean_games += lean.seasons[s].weeks[w].in_sample_games.size();
            kept_games += week.in_sample_games.size();
            EXPECT_EQ(week.in_sample_games.size(), static_cast<std::size_t>(week.in_sample.games));
        }
    }
    EXPECT_EQ(lean_games, 0u);
    EXPECT_GT(kept_games, 1000u);
}

// A week of the walk-forward is the fit `fit` makes by name of the games before it, carried
// from the season before: the same teams graded, the same decisions and margins.
TEST(Backtest, AWeekIsTheFitOfTheGamesBeforeIt) {
    const std::vector<SeasonFile> seasons = ShippedSeasons(2024, 2025);
    BacktestOptions options;
    options.params = DefaultParams(2);
    const BacktestResult r = RunBacktest(seasons, options);
    const FitOptions whole{options.params.ridge, std::nullopt, options.params.cap, false};
    Carried carried = CarryOver(*FitSeason(seasons[0].games, whole), options.params.carry);
    // A team new to the data is known from the start, at its division's mean.
    for (const Game& g : seasons[1].games) {
        for (const auto& [name, division] :
             {std::pair{g.home, g.home_division}, std::pair{g.away, g.away_division}}) {
            const auto& mean = carried.division_mean[division == Division::Fbs ? 0 : 1];
            if (carried.index.contains(name) || !mean) continue;
            carried.index.emplace(name, static_cast<int>(carried.teams.size()));
            carried.teams.push_back({name, division, mean->first, mean->second});
        }
    }
    for (const std::size_t w : {0u, 6u, 10u}) {
        const WeekResult& week = r.seasons[1].weeks[w];
        FitOptions before = whole;
        before.through = week.week.first_day;
        const auto fit = FitSeason(seasons[1].games, before, &carried);
        ASSERT_TRUE(fit);
        EXPECT_EQ(week.trained_on, fit->fitted);
        const Centring centring = CentreOn(*fit, SelectTeams(*fit, kListedTeams));
        std::size_t graded = 0;
        for (const std::size_t k : week.week.games) {
            const Game& g = seasons[1].games[k];
            const auto d = DecideGame(*fit, centring, g);
            if (!g.spread || !d) continue;
            ASSERT_LT(graded, week.games.size());
            const GradedGame& got = week.games[graded++];
            EXPECT_EQ(got.game, k);
            EXPECT_EQ(got.decision.bet, d->bet) << k;
            EXPECT_EQ(got.decision.rule, d->rule) << k;
            EXPECT_EQ(got.decision.home_margin, d->home_margin) << k;
            EXPECT_NEAR(got.model_margin, *ModelMargin(*fit, g), 1e-7) << k;
            EXPECT_NEAR(got.model_total, *ModelTotal(*fit, g), 1e-7) << k;
        }
        EXPECT_EQ(graded, week.games.size());
        EXPECT_GT(graded, 20u);
    }
}

// Season files put their games in date order; seasons built another way are walked as if they
// had been, by backtest and by tune alike.
TEST(Backtest, GamesOutOfDateOrderAreWalkedInDateOrder) {
    const std::vector<SeasonFile> seasons = ShippedSeasons(2024, 2025);
    std::vector<SeasonFile> rotated = seasons;
    std::vector<Game>& games = rotated[1].games;
    // The later half first, cut where a day begins, so that each day keeps its file order.
    auto cut = games.begin() + static_cast<std::ptrdiff_t>(games.size() / 2);
    while (cut != games.end() && cut->day == (cut - 1)->day) ++cut;
    std::rotate(games.begin(), cut, games.end());
    ASSERT_FALSE(GamesInDateOrder(rotated));
    BacktestOptions options;
    options.params = DefaultParams(2);
    EXPECT_EQ(Reports(RunBacktest(rotated, options), seasons),
              Reports(RunBacktest(seasons, options), seasons));
    const TuneGrid grid{{3}, {0.75}, {55, std::nullopt}};
    EXPECT_EQ(TuneCsv(Tune(rotated, 2025, 2025, grid, kDefaultFromWeek, 2)),
              TuneCsv(Tune(seasons, 2025, 2025, grid, kDefaultFromWeek, 2)));
}

TEST(Backtest, TheReportFitsEightyColumnsAndSaysTheInSampleFigureLooksAhead) {
    const BacktestResult r = RunBacktest(BundledSeasonBefore("2025-10-08"), 5);  // weeks 5, 6
    EXPECT_GT(r.total.games, 150);
    EXPECT_EQ(r.total.games, r.total_in_sample.games);
    const std::string report = BacktestReport(r);
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        // Characters, not bytes: the chart is drawn in UTF-8 block characters.
        const auto chars =
            std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
        EXPECT_LE(chars, 80) << line;
    }
    EXPECT_NE(report.find("looks ahead"), std::string::npos);
    EXPECT_NE(report.find("week 4  09-18  not graded"), std::string::npos);
    const std::string csv = BacktestCsv(r);
    EXPECT_EQ(csv.substr(0, 18), "season,week,first_");
    EXPECT_NE(csv.find("\n2025,week 5,2025-09-25,"), std::string::npos);
    EXPECT_NE(csv.find("\n2025,season,"), std::string::npos);
    EXPECT_NE(csv.find("\n2025,in-sample (looks ahead),"), std::string::npos);
}

}  // namespace
}  // namespace gt
