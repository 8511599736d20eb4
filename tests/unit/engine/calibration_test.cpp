// The calibration: the chances and the value of a bet at American odds against hand
// computations, the fit on a small made-up record, the file read and refused, and the shipped
// file reproduced from the shipped seasons.
#include "engine/calibration.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/calibration_report.hpp"
#include "engine/season_file.hpp"

namespace gt {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Odds, BreakEvenPayoutAndExpectedValueAtAmericanOdds) {
    struct Case {
        int odds;
        double payout, break_even;
    };
    // -110 risks 110 to win 100; +150 risks 100 to win 150.
    for (const Case& c : {Case{-110, 100.0 / 110, 110.0 / 210}, Case{150, 1.5, 100.0 / 250},
                          Case{-100, 1, 0.5}, Case{100, 1, 0.5}, Case{-250, 0.4, 250.0 / 350}}) {
        EXPECT_DOUBLE_EQ(WinPayout(c.odds), c.payout) << c.odds;
        EXPECT_DOUBLE_EQ(BreakEven(c.odds), c.break_even) << c.odds;
        // At its break-even a bet is worth nothing, whatever the odds.
        EXPECT_NEAR(ExpectedValue(c.odds, c.break_even), 0, 1e-12) << c.odds;
    }
    // By hand: 55% to win at -110 is 0.55 * 100/110 - 0.45 = 0.05; with a 5% push and 50% to
    // win, 0.5 * 100/110 - 0.45 = 0.004545...; 45% at +150 is 0.45 * 1.5 - 0.55 = 0.125.
    EXPECT_NEAR(ExpectedValue(-110, 0.55), 0.05, 1e-12);
    EXPECT_NEAR(ExpectedValue(-110, 0.50, 0.05), 0.5 / 1.1 - 0.45, 1e-12);
    EXPECT_NEAR(ExpectedValue(150, 0.45), 0.125, 1e-12);
    EXPECT_NEAR(ExpectedValue(150, 0.30), -0.25, 1e-12);
    for (const int odds : {-100, 100, -110, 150, -99999}) EXPECT_TRUE(ValidAmericanOdds(odds));
    for (const int odds : {0, 99, -99, 50}) EXPECT_FALSE(ValidAmericanOdds(odds));
}

TEST(Odds, NoVigTakesTheBookmakersMarginOutInProportion) {
    // -150 breaks even at 0.6, +130 at 100/230; their sum is 1.0348, and the home share of it
    // 0.6 / (0.6 + 0.434783) = 0.579832.
    EXPECT_NEAR(NoVigHome(-150, 130), 0.6 / (0.6 + 100.0 / 230), 1e-12);
    EXPECT_NEAR(NoVigHome(-150, 130), 0.579832, 1e-6);
    EXPECT_NEAR(NoVigHome(-110, -110), 0.5, 1e-12);
    EXPECT_NEAR(NoVigHome(130, -150) + NoVigHome(-150, 130), 1, 1e-12);
}

Calibration Made() {
    Calibration c;
    c.first = 2016;
    c.last = 2020;
    c.games = 100;
    c.home_edge = 2.5;
    c.model_sigma = 15;
    c.line_sigma = 14;
    c.push = {0.08, 0.06, 0.03, 0.04, 0.02};
    c.push_games = {50, 40, 30, 20, 100};
    c.cover_intercept = 0.01;
    c.cover_slope = 0.002;
    c.cover_intercept_se = 0.03;
    c.cover_slope_se = 0.004;
    c.cover_games = 95;
    return c;
}

TEST(Chances, PushesAtWholeNumbersAndCoversFromTheEdge) {
    const Calibration c = Made();
    struct Case {
        double spread, push;
    };
    for (const Case& k :
         {Case{-3, 0.08}, Case{3, 0.08}, Case{-7, 0.06}, Case{10, 0.03}, Case{-14, 0.04},
          Case{-1, 0.02}, Case{-21, 0.02}, Case{-3.5, 0}, Case{0, 0}, Case{6.5, 0}}) {
        EXPECT_DOUBLE_EQ(PushProbability(c, k.spread), k.push) << k.spread;
    }
    // Neither the slope (0.002, standard error 0.004) nor the home side's lean (0.01, 0.03) can
    // be told from none: either side covers half of the 92% that do not push at 3.
    EXPECT_FALSE(c.EdgeMatters());
    EXPECT_FALSE(c.HomeMatters());
    const auto flat = CoverProbabilities(c, 6, -3);
    EXPECT_NEAR(flat.first, 0.46, 1e-12);
    EXPECT_NEAR(flat.second, 0.46, 1e-12);
    // A slope the record supports is used, and the lean that it does not is still left out: a
    // home margin of 6 at -3 is an edge of 3.
    Calibration steep = c;
    steep.cover_slope = 0.01;
    EXPECT_TRUE(steep.EdgeMatters());
    const auto [home, visitor] = CoverProbabilities(steep, 6, -3);
    EXPECT_NEAR(home, 0.92 / (1 + std::exp(-0.03)), 1e-12);
    EXPECT_NEAR(home + visitor, 0.92, 1e-12);
    steep.cover_intercept = 0.1;
    EXPECT_TRUE(steep.HomeMatters());
    EXPECT_NEAR(CoverProbabilities(steep, 6, -3).first, 0.92 / (1 + std::exp(-0.13)), 1e-12);
    EXPECT_DOUBLE_EQ(CalibratedMargin(c, 4, false), 6.5);
    EXPECT_DOUBLE_EQ(CalibratedMargin(c, 4, true), 4);
    EXPECT_NEAR(WinProbability(0, 15), 0.5, 1e-15);
    EXPECT_NEAR(WinProbability(15, 15), 0.841344746, 1e-9);
}

// A record made so that every figure can be worked out by hand.
TEST(FitCalibration, OnAMadeUpRecordOfTheTrainingSeasonsOnly) {
    std::vector<CalibrationGame> games;
    // (year, neutral, result, spread, screen margin)
    const auto add = [&](int year, bool neutral, int margin, double spread, double screen,
                         bool graded = true) {
        games.push_back({year, neutral, margin, spread, screen, {}, {}, graded});
    };
    add(2016, false, 10, -3, 6);          // error 4, line error 7, covers
    add(2016, false, 3, -3, 1);           // error 2, pushes at 3
    add(2017, true, -7, 7, -4);           // neutral: error -3, pushes at 7
    add(2017, false, -2, 3.5, 0);         // error -2, covers (-2 + 3.5 > 0)
    add(2018, false, 20, -10, 12);        // error 8, covers
    add(2021, false, 50, -1, 0);          // held out: must change nothing
    add(2019, false, 10, -10, 0, false);  // not graded: a push at 10, and nothing else
    const auto c = FitCalibration(games, 2016, 2020);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->games, 5);
    // Home edge: the mean of 4, 2, -2, 8 over the four games at home grounds.
    EXPECT_DOUBLE_EQ(c->home_edge, 3);
    // The line called every winner of the five: no spread of its error explains them better
    // than the smallest the search allows.
    EXPECT_NEAR(c->line_sigma, 1, 1e-6);
    // The model's margins after the edge, 9, 4, -4, 3 (a miss) and 15, are best explained by
    // the spread that maximises the likelihood of who won: nearby spreads do worse.
    const auto loss = [](double sigma) {
        double sum = 0;
        for (const auto& [margin, won] : std::vector<std::pair<double, bool>>{
                 {9, true}, {4, true}, {-4, false}, {3, false}, {15, true}}) {
            const double p = WinProbability(margin, sigma);
            sum -= std::log(won ? p : 1 - p);
        }
        return sum;
    };
    EXPECT_GT(c->model_sigma, 1.5);
    EXPECT_LT(loss(c->model_sigma), loss(c->model_sigma * 0.99));
    EXPECT_LT(loss(c->model_sigma), loss(c->model_sigma * 1.01));
    EXPECT_DOUBLE_EQ(c->push[0], 0.5);  // at 3: one of two
    EXPECT_EQ(c->push_games[0], 2);
    EXPECT_DOUBLE_EQ(c->push[1], 1.0);  // at 7: one of one
    EXPECT_EQ(c->push_games[2], 2);     // at 10, the game not graded too
    EXPECT_DOUBLE_EQ(c->push[2], 0.5);
    EXPECT_EQ(c->push_games[4], 0);  // 3.5 is no whole number
    EXPECT_EQ(c->cover_games, 3);
    EXPECT_FALSE(FitCalibration(games, 2010, 2012));
}

// The logistic fit is the maximum of the likelihood: its score is zero there.
TEST(FitCalibration, TheCoverFitIsTheMaximumLikelihoodWithItsStandardErrors) {
    std::vector<CalibrationGame> games;
    for (int i = 0; i < 400; ++i) {
        const double screen = (i % 21) - 10.0;
        // More covers where the edge is larger, with noise of a fixed pattern.
        const bool cover = ((i * 7919) % 100) < 50 + 2 * (screen - (i % 3));
        games.push_back({2016, true, cover ? 1 : -1, 0.5 - (i % 3) + 0.0, screen, {}, {}});
    }
    const auto c = FitCalibration(games, 2016, 2016);
    ASSERT_TRUE(c);
    double g0 = 0, g1 = 0;
    for (const CalibrationGame& g : games) {
        const double edge = g.screen_margin + g.spread;
        const double p = 1 / (1 + std::exp(-(c->cover_intercept + c->cover_slope * edge)));
        const double y = g.margin + g.spread > 0 ? 1 : 0;
        g0 += y - p;
        g1 += (y - p) * edge;
    }
    EXPECT_NEAR(g0, 0, 1e-8);
    EXPECT_NEAR(g1, 0, 1e-8);
    EXPECT_GT(c->cover_slope, 0);
    EXPECT_GT(c->cover_slope_se, 0);
    EXPECT_LT(c->cover_slope_se, c->cover_slope);
}

TEST(CalibrationFile, WrittenAndReadBackTheSame) {
    const Calibration c = Made();
    const std::string text = CalibrationCsv(c);
    const CalibrationRead read = CalibrationFromCsv(text);
    ASSERT_TRUE(read.errors.empty()) << read.errors[0].message;
    ASSERT_TRUE(read.calibration);
    EXPECT_EQ(CalibrationCsv(*read.calibration), text);
    EXPECT_EQ(read.calibration->first, 2016);
    EXPECT_DOUBLE_EQ(read.calibration->push[1], 0.06);
    EXPECT_DOUBLE_EQ(read.calibration->cover_slope_se, 0.004);
}

TEST(CalibrationFile, AMalformedFileIsRefusedWithItsLineAndField) {
    const std::string good = CalibrationCsv(Made());
    const auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        std::size_t line, field;
        std::string message;
    };
    const std::vector<Case> cases = {
        {replace("model_sigma,15.000000", "model_sigma,fifteen"), 6, 2, ""},
        {replace("model_sigma,15.000000", "model_sigma,0"), 6, 2, "model_sigma must be from"},
        {replace("push_3,0.080000", "push_3,1.5"), 8, 2, "push_3 must be from 0 to 1"},
        {replace("first_season,2016", "first_season,2016.5"), 2, 2, "a whole number"},
        {replace("cover_slope,0.002000,0.004000", "cover_slope,0.002000,-1"), 14, 3,
         "cannot be negative"},
        {replace("cover_slope,0.002000,0.004000,", "cover_slope,0.002000,,"), 14, 3, ""},
        {replace("home_edge,2.500000,,", "home_edge,2.500000,0.1,"), 5, 3, "no standard error"},
        {replace("push_other,0.020000,,100", "push_other,0.020000,,many"), 12, 4, ""},
        {replace("games,,,100", "games,7,,100"), 4, 2, "a count alone"},
        {replace("line_sigma", "lines_sigma"), 7, 1, "no figure of a calibration"},
        {replace("line_sigma", "model_sigma"), 7, 1, "given twice (first on line 6)"},
        {replace("first_season,2016", "first_season,2030"), 2, 2, "after last_season"},
        {replace("games,,,100\n", ""), 14, 0, "without a row games"},
        {replace("games,,,100", "games,,"), 4, 4, ""},
        {replace("name,value", "figure,value"), 1, 0, "no column \"name\""},
    };
    for (const Case& c : cases) {
        const CalibrationRead read = CalibrationFromCsv(c.text);
        EXPECT_FALSE(read.calibration) << c.text;
        ASSERT_FALSE(read.errors.empty()) << c.text;
        EXPECT_EQ(read.errors[0].line, c.line) << c.text;
        EXPECT_EQ(read.errors[0].field, c.field) << c.text;
        EXPECT_NE(read.errors[0].message.find(c.message), std::string::npos)
            << read.errors[0].message;
    }
}

TEST(Reliability, GroupsOfEqualCountWithTheirScores) {
    // Ten predictions, two groups of five: 0.1 to 0.5 (the third happened), 0.6 to 0.95 (all
    // but 0.8 happened).
    const std::vector<std::pair<double, bool>> p = {
        {0.3, true}, {0.1, false}, {0.2, false}, {0.4, false}, {0.5, false},
        {0.6, true}, {0.7, true},  {0.8, false}, {0.9, true},  {0.95, true}};
    const ProbabilityScore s = ScoreProbabilities(p, 2);
    EXPECT_EQ(s.games, 10);
    // Brier: 0.01 + 0.04 + 0.49 + 0.16 + 0.25 + 0.16 + 0.09 + 0.64 + 0.01 + 0.0025, over 10.
    EXPECT_NEAR(s.brier, 0.18525, 1e-12);
    EXPECT_NEAR(s.log_loss,
                -(std::log(0.9) + std::log(0.8) + std::log(0.3) + std::log(0.6) + std::log(0.5) +
                  std::log(0.6) + std::log(0.7) + std::log(0.2) + std::log(0.9) + std::log(0.95)) /
                    10,
                1e-12);
    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_EQ(s.groups[0].games, 5);
    EXPECT_NEAR(s.groups[0].predicted, 0.3, 1e-12);
    EXPECT_NEAR(s.groups[0].observed, 0.2, 1e-12);
    EXPECT_NEAR(s.groups[1].predicted, 0.79, 1e-12);
    EXPECT_NEAR(s.groups[1].observed, 0.8, 1e-12);
    EXPECT_NEAR(s.LargestGap(), 0.1, 1e-12);
    // 1 of 5 has the Wilson interval 3.6%-62.4%, 4 of 5 37.6%-96.4%: both hold their mean.
    EXPECT_NEAR(s.groups[0].low, 0.0362, 1e-4);
    EXPECT_NEAR(s.groups[1].high, 0.9638, 1e-4);
    EXPECT_EQ(s.Inside(), 2);
    // A flat prediction is one group, whatever the order of what happened; so are the equal
    // predictions that a cut would fall among.
    std::vector<std::pair<double, bool>> even;
    for (int i = 0; i < 9; ++i) even.emplace_back(0.5, i < 3);
    const ProbabilityScore one = ScoreProbabilities(even, 5);
    ASSERT_EQ(one.groups.size(), 1u);
    EXPECT_NEAR(one.groups[0].observed, 1.0 / 3, 1e-12);
    even.emplace_back(0.7, true);
    EXPECT_EQ(ScoreProbabilities(even, 2).groups.size(), 2u);
    EXPECT_EQ(ScoreProbabilities(even, 2).groups[0].games, 9);
}

// The held-out games alone are scored: the money lines only where a game has both, the pushes
// by their row, the cover on the side the model likes against the line.
TEST(Reliability, TheHeldOutSeasonsScoredOnTheCalibration) {
    Calibration c = Made();  // a flat cover: either side even once there is no push
    c.home_edge = 0;
    c.model_sigma = 10;
    c.line_sigma = 10;
    // (year, neutral, result, spread, screen margin, money lines)
    const std::vector<CalibrationGame> games = {
        {2019, false, 30, -3, 40, -900, 600},    // training: not scored
        {2021, false, 3, -3, 10, -150, 130},     // a push at 3, the home team won
        {2021, false, -7, -1, 5, -120, {}},      // one money line only; the visitor won and covered
        {2022, true, 10, 2.5, -5, 200, -240},    // the home team won as the underdog, and covered
        {2022, false, 3, -3, 0, {}, {}, false},  // not graded: a push at 3, and nothing else
    };
    const auto h = ScoreHeldOut(games, c, 2021);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->first, 2021);
    EXPECT_EQ(h->last, 2022);
    EXPECT_EQ(h->model.games, 3);
    EXPECT_EQ(h->no_vig.games, 2);
    EXPECT_EQ(h->model_priced.games, 2);
    // The model: Phi(1) for the first two, 1 - Phi(0.5) for the third, whose home team won.
    const double p1 = NormalCdf(1), p2 = NormalCdf(0.5), p3 = NormalCdf(-0.5);
    EXPECT_NEAR(h->model.brier, ((1 - p1) * (1 - p1) + p2 * p2 + (1 - p3) * (1 - p3)) / 3, 1e-12);
    // No vig: 0.6 / (0.6 + 100/230), and 100/300 / (100/300 + 240/340), both home teams won.
    const double n1 = 0.6 / (0.6 + 100.0 / 230), n3 = (1.0 / 3) / (1.0 / 3 + 240.0 / 340);
    EXPECT_NEAR(h->no_vig.brier, ((1 - n1) * (1 - n1) + (1 - n3) * (1 - n3)) / 2, 1e-12);
    EXPECT_EQ(h->push_games[0], 2);  // at 3, both pushed
    EXPECT_EQ(h->pushes[0], 2);
    EXPECT_EQ(h->push_games[4], 1);  // at 1
    EXPECT_EQ(h->pushes[4], 0);
    // Two games did not push. The model liked the home team by an edge of 4 at -1, and the
    // visitor covered; it liked the visitor by 2.5 at +2.5, and the home team covered.
    EXPECT_EQ(h->cover.games, 2);
    ASSERT_EQ(h->cover.groups.size(), 1u);
    EXPECT_DOUBLE_EQ(h->cover.groups[0].predicted, 0.5);
    EXPECT_DOUBLE_EQ(h->cover.groups[0].observed, 0);
    EXPECT_FALSE(ScoreHeldOut(games, c, 2023));
}

std::vector<SeasonFile> ShippedSeasons() {
    std::vector<SeasonFile> seasons;
    for (int year = 2015; year <= 2025; ++year) {
        const std::string name = "season_" + std::to_string(year) + ".csv";
        const SeasonRead read =
            SeasonFromCsv(Slurp(std::string(GRIDTIP_SOURCE_DIR) + "/data/seasons/" + name));
        EXPECT_TRUE(read.errors.empty()) << name;
        std::ostringstream err;
        seasons.push_back(*MakeSeason(read.games, name, err));
    }
    return seasons;
}

// The shipped file is what the backtest of the shipped seasons fits on 2016-2020, to the byte.
TEST(CalibrationFile, TheShippedFileIsTheFitOfTheShippedSeasons) {
    const std::vector<SeasonFile> seasons = ShippedSeasons();
    BacktestOptions options;
    options.params = DefaultParams(seasons.size());
    const BacktestResult result = RunBacktest(seasons, options);
    const auto fitted = FitCalibration(CalibrationGames(result, seasons), kTunedFirst, kTunedLast);
    ASSERT_TRUE(fitted);
    const std::string shipped =
        Slurp(std::string(GRIDTIP_SOURCE_DIR) + "/data/" + std::string(kCalibrationFileName));
    EXPECT_EQ(CalibrationCsv(*fitted), shipped);
    const CalibrationRead read = CalibrationFromCsv(shipped);
    EXPECT_TRUE(read.errors.empty());
}

}  // namespace
}  // namespace gt
