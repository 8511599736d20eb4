// The walk-forward on seasons small enough to solve by hand: every graded margin, the side of
// each edge bet, the walk-forward against the in-sample tally, the home edge and the ratings
// carried into the next season, the margin cap, a team new to the data, and a fit whose rating
// does not fit in 16 bits.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "engine/backtest.hpp"
#include "engine/fit.hpp"
#include "engine/season_file.hpp"
#include "engine/season_set.hpp"

namespace gt {
namespace {

constexpr std::string_view kHeader =
    "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
    "away_points,spread\n";

SeasonFile Season(int year, const std::string& rows) {
    const SeasonRead read = SeasonFromCsv(std::string(kHeader) + rows);
    EXPECT_TRUE(read.errors.empty()) << rows;
    std::ostringstream err;
    const auto season = MakeSeason(read.games, "s" + std::to_string(year), err);
    EXPECT_TRUE(season) << err.str();
    return season ? *season : SeasonFile{};
}

// Two pairs, each winning 24-17 at home and losing 17-24 away: every team alike, so every
// rating is its division's mean, and the home edge is 7 exactly. Carried into the next
// season, every team starts alike and the home edge at 7.
SeasonFile Alike() {
    return Season(2024,
                  "2024-09-07,1,regular,0,X,fbs,Y,fbs,24,17,\n"
                  "2024-09-07,1,regular,0,Z,fbs,W,fbs,24,17,\n"
                  "2024-09-14,2,regular,0,Y,fbs,X,fbs,24,17,\n"
                  "2024-09-14,2,regular,0,W,fbs,Z,fbs,24,17,\n");
}

// A pair of teams that start alike and play only each other at neutral sites: with ridge
// lambda their margin after games of margins d1, d2, ... is 2 (d1 + d2 + ...) / (lambda + 2n).
// With lambda 1: after -10 it is -20/3; after -10 and -4 it is -28/5.
TEST(KnownBacktest, EveryMarginEdgeAndTallyOfTwoSmallSeasonsIsTheHandSolution) {
    const SeasonFile next = Season(2025,
                                   "2025-09-06,1,regular,0,X,fbs,Y,fbs,21,17,-3\n"
                                   "2025-09-13,2,regular,1,Z,fbs,W,fbs,14,24,4\n"
                                   "2025-09-20,3,regular,1,Z,fbs,W,fbs,20,24,-2\n");
    BacktestOptions options;
    options.from_week = 2;
    options.params = {1.0, 0.5, std::nullopt};
    options.held_out_from = 2025;
    options.keep_in_sample_games = true;
    const BacktestResult r = RunBacktest({Alike(), next}, options);
    ASSERT_EQ(r.seasons.size(), 2u);
    EXPECT_FALSE(r.seasons[0].scored);
    const SeasonResult& s = r.seasons[1];
    ASSERT_EQ(s.weeks.size(), 3u);

    constexpr BetPick H = BetPick::Home, V = BetPick::Visitor, N = BetPick::None;
    struct Expected {
        std::size_t trained_on;
        double walk_forward;  // model margin; the edge is it plus the spread
        std::array<BetPick, 3> edge_bet;
        int result;  // of each edge bet made
        double in_sample;
        std::array<BetPick, 3> in_sample_bet;
        int in_sample_result;
    };
    // Week 1, before any game: the carried home edge alone (7, the teams alike); edge 7 - 3.
    // Week 2: Z and W have not played, margin 0; edge 0 + 4 for the home team, which loses by 10.
    // Week 3: edge -20/3 - 2 for the visitor, who covers. In-sample: -28/5 in both weeks.
    const std::vector<Expected> expected = {
        {0, 7.0, {H, H, N}, 1, 0, {}, 0},
        {1, 0.0, {H, H, N}, -1, -28.0 / 5, {V, N, N}, 1},
        {2, -20.0 / 3, {V, V, V}, 1, -28.0 / 5, {V, V, V}, 1},
    };
    for (std::size_t w = 0; w < expected.size(); ++w) {
        const WeekResult& week = s.weeks[w];
        const Expected& e = expected[w];
        EXPECT_TRUE(week.graded) << w;
        EXPECT_EQ(week.early, w == 0) << w;
        EXPECT_EQ(week.trained_on, e.trained_on) << w;
        ASSERT_EQ(week.games.size(), 1u) << w;
        EXPECT_NEAR(week.games[0].model_margin, e.walk_forward, 1e-9) << w;
        EXPECT_EQ(week.games[0].edge_bet, e.edge_bet) << w;
        for (std::size_t k = 0; k < 3; ++k) {
            if (e.edge_bet[k] != N) {
                EXPECT_EQ(week.games[0].edge_result[k], e.result) << w << k;
            }
        }
        if (w == 0) continue;  // the early week's in-sample fit couples the home edge
        ASSERT_EQ(week.in_sample_games.size(), 1u) << w;
        EXPECT_NEAR(week.in_sample_games[0].model_margin, e.in_sample, 1e-9) << w;
        EXPECT_EQ(week.in_sample_games[0].edge_bet, e.in_sample_bet) << w;
        for (std::size_t k = 0; k < 3; ++k) {
            if (e.in_sample_bet[k] != N) {
                EXPECT_EQ(week.in_sample_games[0].edge_result[k], e.in_sample_result) << w << k;
            }
        }
    }

    // The columns: from week 2 on, walk-forward errors 10 and 8/3; in-sample 4.4 and 1.6.
    struct Column {
        const char* name;
        const Tally& tally;
        double mae;
        std::array<std::string, 3> edge;
    };
    for (const Column& c :
         {Column{"walk-forward", r.held, (10 + 8.0 / 3) / 2, {"1-1-0", "1-1-0", "1-0-0"}},
          Column{"in-sample", r.held_in_sample, (4.4 + 1.6) / 2, {"2-0-0", "1-0-0", "1-0-0"}},
          Column{"all, walk-forward", r.total, (10 + 8.0 / 3) / 2, {"1-1-0", "1-1-0", "1-0-0"}}}) {
        EXPECT_EQ(c.tally.games, 2) << c.name;
        ASSERT_TRUE(c.tally.ModelMae()) << c.name;
        EXPECT_NEAR(*c.tally.ModelMae(), c.mae, 1e-9) << c.name;
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(c.tally.edge[k].Text(), c.edge[k]) << c.name;
    }
    EXPECT_EQ(r.held_seasons, 1);
    // The early week apart: one game, the home team's edge bets won.
    EXPECT_EQ(r.early.games, 1);
    EXPECT_NEAR(*r.early.ModelMae(), 7.0 - 4, 1e-9);
    EXPECT_EQ(r.early.edge[0].Text(), "1-0-0");
    EXPECT_EQ(r.early.edge[2].Text(), "0-0-0");
}

// One big road win, Y winning 70-0 at X with the teams alike and the home edge carried at 7.
// With one game (ridge 1) the fit's margin is h + 5u with h = 7 + u and
// u = (margin - 7) / (2 lambda + 5): -48 as played, and with the margin capped at 55 for fitting,
// u = -62/7 and a margin of 7 - 310/7. Either way the fit keeps the game's 70 points.
TEST(KnownBacktest, TheCapClipsABigRoadWinForFittingAndTheBacktestPassesItOn) {
    const std::vector<Game> big = Season(2025,
                                         "2025-09-06,1,regular,0,X,fbs,Y,fbs,0,70,3\n"
                                         "2025-09-13,2,regular,0,X,fbs,Y,fbs,10,14,3\n")
                                      .games;
    const auto first = FitSeason(Alike().games, {1.0, std::nullopt});
    ASSERT_TRUE(first);
    const Carried carried = CarryOver(*first, 0.5);
    struct Case {
        std::optional<double> cap;
        double margin;
    };
    for (const Case& c : {Case{std::nullopt, -48.0}, Case{55.0, 7 - 310.0 / 7}}) {
        FitOptions options{1.0, big[1].day, c.cap};
        const auto fit = FitSeason(big, options, &carried);
        ASSERT_TRUE(fit);
        ASSERT_EQ(fit->fitted, 1u);
        EXPECT_NEAR(*ModelMargin(*fit, big[0]), c.margin, 1e-9) << c.cap.value_or(0);
        const Solution& s = fit->solution;
        const int x = fit->teams.Find("X"), y = fit->teams.Find("Y");
        const double x_points = s.mu + s.h + s.off[x] - s.def[y];
        const double y_points = s.mu + s.off[y] - s.def[x];
        EXPECT_NEAR(x_points + y_points, 70, 1e-9) << c.cap.value_or(0);

        // The walk-forward's second week is predicted from that same fit.
        BacktestOptions run;
        run.from_week = 2;
        run.params = {1.0, 0.5, c.cap};
        const BacktestResult walk = RunBacktest({Alike(), SeasonFile{2025, "s2025", big}}, run);
        const WeekResult& second = walk.seasons[1].weeks[1];
        ASSERT_EQ(second.games.size(), 1u);
        EXPECT_NEAR(second.games[0].model_margin, c.margin, 1e-9) << c.cap.value_or(0);
    }
}

// A team new to the data is predicted before its first game from its own division's mean of
// the carried ratings: at a neutral site against a carried team, the difference of their
// strengths (offense + defense).
TEST(KnownBacktest, ATeamNewToTheDataStartsFromItsOwnDivisionsMean) {
    const SeasonFile first = Season(2024,
                                    "2024-09-07,1,regular,1,A,fbs,C,fcs,45,10,\n"
                                    "2024-09-07,1,regular,1,B,fbs,D,fcs,35,17,\n"
                                    "2024-09-14,2,regular,1,A,fbs,B,fbs,24,21,\n"
                                    "2024-09-14,2,regular,1,C,fcs,D,fcs,20,13,\n"
                                    "2024-09-21,3,regular,1,B,fbs,C,fcs,31,14,\n");
    const SeasonFile next = Season(2025,
                                   "2025-09-06,1,regular,1,New FBS,fbs,B,fbs,20,17,-1\n"
                                   "2025-09-06,1,regular,1,New FCS,fcs,D,fcs,20,17,-1\n");
    const ModelParams params{2.0, 0.75, 55.0};
    const auto whole = FitSeason(first.games, {params.ridge, std::nullopt, params.cap});
    ASSERT_TRUE(whole);
    const Carried carried = CarryOver(*whole, params.carry);
    const auto strength = [&](const std::string& team) {
        const CarriedTeam& t = carried.teams[carried.index.at(team)];
        return t.off + t.def;
    };
    BacktestOptions options;
    options.params = params;
    const BacktestResult r = RunBacktest({first, next}, options);
    const WeekResult& week = r.seasons[1].weeks[0];
    ASSERT_TRUE(week.graded);
    ASSERT_EQ(week.games.size(), 2u);
    for (std::size_t d = 0; d < 2; ++d) {
        const GradedGame& g = week.games[d];
        const auto& mean = carried.division_mean[d];
        ASSERT_TRUE(mean);
        const std::string opponent = d == 0 ? "B" : "D";
        EXPECT_EQ(g.game, d);
        EXPECT_NEAR(g.model_margin, mean->first + mean->second - strength(opponent), 1e-9) << d;
    }
    // The two means are far apart, so the other division's would not do.
    EXPECT_GT(std::fabs(carried.division_mean[0]->first + carried.division_mean[0]->second -
                        carried.division_mean[1]->first - carried.division_mean[1]->second),
              5);
}

// The games the walk-forward of the bundled seasons once skipped: a team new to the data, in
// the first week of its season.
TEST(KnownBacktest, TheFirstGamesOfTeamsNewToTheBundledSeasonsArePredicted) {
    const auto bundled = [](int year) {
        std::ifstream in(std::string(GRIDTIP_SOURCE_DIR) + "/data/seasons/season_" +
                             std::to_string(year) + ".csv",
                         std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const SeasonRead read = SeasonFromCsv(text.str());
        EXPECT_TRUE(read.errors.empty()) << year;
        std::ostringstream err;
        return *MakeSeason(read.games, std::to_string(year), err);
    };
    struct Case {
        int year;
        std::string home, away;
    };
    for (const Case& c : {Case{2017, "UAB", "Alabama A&M"},
                          Case{2022, "Tarleton State", "Mississippi Valley State"},
                          Case{2025, "Marist", "New Haven"}}) {
        const std::vector<SeasonFile> seasons = {bundled(c.year - 1), bundled(c.year)};
        BacktestOptions options;
        options.params = DefaultParams(2);
        const BacktestResult r = RunBacktest(seasons, options);
        const SeasonFile& season = seasons[1];
        int found = 0;
        for (const WeekResult& w : r.seasons[1].weeks) {
            for (const GradedGame& g : w.games) {
                const Game& game = season.games[g.game];
                if (game.home != c.home || game.away != c.away) continue;
                ++found;
                EXPECT_TRUE(w.early) << c.home;
                EXPECT_EQ(w.week.number, 1) << c.home;
            }
        }
        EXPECT_EQ(found, 1) << c.year << " " << c.home << " - " << c.away;
    }
}

// A score far beyond any real one makes a rating that does not fit in 16 bits: the walk-forward
// and the tuning stop with the run-time error, for the command to report, rather than grade on
// a rating that wrapped.
TEST(KnownBacktest, ARatingThatDoesNotFitIn16BitsStopsTheWalk) {
    std::vector<Game> games = Season(2025,
                                     "2025-09-06,1,regular,1,A,fbs,B,fbs,30,0,-3\n"
                                     "2025-09-06,1,regular,1,C,fbs,D,fbs,30,0,-3\n"
                                     "2025-09-13,2,regular,1,A,fbs,C,fbs,30,0,-3\n"
                                     "2025-09-13,2,regular,1,B,fbs,D,fbs,30,0,-3\n"
                                     "2025-09-20,3,regular,1,A,fbs,D,fbs,30,0,-3\n")
                                  .games;
    games[0].home_points = 999999;
    const SeasonFile season{2025, "s", games};
    EXPECT_THROW(RunBacktest(games, 2), RuntimeError);
    BacktestOptions options;
    options.params = DefaultParams(2);
    EXPECT_THROW(RunBacktest({Alike(), season}, options), RuntimeError);
    games[0].home_points = 30;
    EXPECT_NO_THROW(RunBacktest(games, 2));
}

}  // namespace
}  // namespace gt
