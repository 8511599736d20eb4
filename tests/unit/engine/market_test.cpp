// The backtest against the market: closing-line value of the side taken at the opening spread,
// totals graded with their pushes, the model's total, the bets file's rows and the report.
#include "engine/market.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backtest.hpp"
#include "engine/backtest_report.hpp"
#include "engine/fit.hpp"
#include "engine/market_report.hpp"
#include "engine/season_file.hpp"

namespace gt {
namespace {

// A graded game as the backtest keeps it: the model's margin and total, the result and the lines.
GradedGame Graded(std::size_t index, double model_margin, int home_points, int away_points,
                  double spread, std::optional<double> spread_open,
                  std::optional<double> total = std::nullopt,
                  std::optional<double> total_open = std::nullopt, double model_total = 50) {
    GradedGame g;
    g.game = index;
    g.model_margin = model_margin;
    g.edge = model_margin + spread;
    g.margin = home_points - away_points;
    g.points = home_points + away_points;
    g.spread = spread;
    g.spread_open = spread_open;
    g.total = total;
    g.total_open = total_open;
    g.model_total = model_total;
    return g;
}

WeekResult Week(int number, bool postseason, std::vector<GradedGame> games) {
    WeekResult w;
    w.week.number = number;
    w.week.postseason = postseason;
    w.graded = true;
    w.games = std::move(games);
    return w;
}

BacktestResult OneSeason(int year, std::vector<WeekResult> weeks) {
    BacktestResult r;
    SeasonResult s;
    s.year = year;
    s.weeks = std::move(weeks);
    r.seasons.push_back(std::move(s));
    return r;
}

TEST(Market, ClosingLineValueIsTheMoveTowardsTheSideFromItsView) {
    struct Case {
        BetPick side;
        double open, close, clv;
    };
    // Spreads from the home team's side: -3 to -4.5 is the home team giving 1.5 more points.
    for (const Case& c :
         {Case{BetPick::Home, -3, -4.5, 1.5}, Case{BetPick::Visitor, -3, -4.5, -1.5},
          Case{BetPick::Home, 2.5, 1, 1.5}, Case{BetPick::Visitor, 2.5, 1, -1.5},
          Case{BetPick::Visitor, -7, -7, 0}, Case{BetPick::None, -7, -3, 0}}) {
        EXPECT_DOUBLE_EQ(SpreadClv(c.side, c.open, c.close), c.clv)
            << static_cast<int>(c.side) << " " << c.open << " to " << c.close;
    }
    EXPECT_DOUBLE_EQ(TotalClv(TotalPick::Over, 51, 53.5), 2.5);
    EXPECT_DOUBLE_EQ(TotalClv(TotalPick::Under, 51, 53.5), -2.5);
    EXPECT_DOUBLE_EQ(TotalClv(TotalPick::Under, 51, 49), 2);
}

// Three games with their open and close: the home side gains 1.5, the visitor's side loses 1
// and the third line does not move. The first covers the opener, the second pushes at it and
// the third's visitor covers it; at the close the second would have lost.
TEST(Market, BetsAtTheOpenOnThreeGamesGiveTheirCLVAndTheirRecordAtTheOpener) {
    BacktestResult r = OneSeason(
        2024, {Week(1, false, {Graded(0, 5, 24, 20, -4.5, -3)}),
               Week(2, false, {Graded(1, -2, 20, 21, 0, 1), Graded(2, 7, 21, 24, -7.5, -7.5)}),
               Week(3, false, {Graded(3, 9, 30, 0, -10, std::nullopt)})});
    const MarketResult m = TallyMarket(r);
    ASSERT_EQ(m.seasons.size(), 1u);
    const OpenTally& open = m.total.open;
    EXPECT_EQ(open.games, 3);  // the game without an opener is not one of them
    const ClvTally& k0 = open.edge[0];
    EXPECT_EQ(k0.Bets(), 3);
    EXPECT_EQ(k0.positive, 1);
    EXPECT_EQ(k0.zero, 1);
    EXPECT_EQ(k0.negative, 1);
    EXPECT_NEAR(*k0.Mean(), (1.5 - 1 + 0) / 3, 1e-12);
    // The sample deviation of 1.5, -1 and 0 about 1/6, over the root of 3.
    const double m6 = 1.0 / 6;
    const double variance =
        ((1.5 - m6) * (1.5 - m6) + (-1 - m6) * (-1 - m6) + (0 - m6) * (0 - m6)) / 2;
    EXPECT_NEAR(*k0.StandardError(), std::sqrt(variance / 3), 1e-12);
    EXPECT_EQ(k0.record.Text(), "2-0-1");
    EXPECT_FALSE(*k0.AwayFromZero());
    // An edge must exceed k: 2 against the opener is not more than 2.
    EXPECT_EQ(open.edge[1].Bets(), 0);
    EXPECT_FALSE(open.edge[1].Mean());
    // Week 1 left out: the two games of week 2.
    EXPECT_EQ(m.total.settled.games, 2);
    EXPECT_EQ(m.total.settled.edge[0].record.Text(), "1-0-1");
    EXPECT_NEAR(*m.total.settled.edge[0].Mean(), -0.5, 1e-12);
}

TEST(Market, ThePostseasonAndUngradedWeeksAreLeftOutAsTheyShouldBe) {
    WeekResult ungraded = Week(5, false, {Graded(0, 5, 24, 20, -4.5, -3)});
    ungraded.graded = false;
    BacktestResult r =
        OneSeason(2023, {Week(4, false, {Graded(1, 5, 24, 20, -4.5, -3)}),
                         Week(1, true, {Graded(2, 5, 24, 20, -4.5, -3)}), std::move(ungraded)});
    SeasonResult starter;
    starter.year = 2022;
    starter.scored = false;
    starter.weeks.push_back(Week(4, false, {Graded(0, 5, 24, 20, -4.5, -3)}));
    r.seasons.insert(r.seasons.begin(), starter);
    const MarketResult m = TallyMarket(r);
    EXPECT_EQ(m.seasons.size(), 1u);  // the season that only starts the carry-over is not scored
    EXPECT_EQ(m.total.open.games, 2);
    EXPECT_EQ(m.total.settled.games, 1);
}

TEST(Market, HeldOutSeasonsAreTalliedApart) {
    BacktestResult r = OneSeason(2020, {Week(4, false, {Graded(0, 5, 24, 20, -4.5, -3)})});
    SeasonResult later;
    later.year = 2021;
    later.weeks.push_back(Week(4, false, {Graded(0, -5, 24, 20, -4.5, -3)}));
    r.seasons.push_back(later);
    r.options.held_out_from = 2021;
    const MarketResult m = TallyMarket(r);
    EXPECT_EQ(m.held_seasons, 1);
    EXPECT_EQ(m.total.open.edge[0].Bets(), 2);
    ASSERT_EQ(m.held.open.edge[0].Bets(), 1);
    EXPECT_NEAR(*m.held.open.edge[0].Mean(), -1.5, 1e-12);  // the visitor's side of 2021
}

// Totals at the close and at the open: over and under, one of them a push at the closing total
// though not at the opener, and the total's move from the side's view.
TEST(Market, TotalsAreGradedWithTheirPushesAndTheirMoveFromTheOpen) {
    BacktestResult r = OneSeason(
        2024, {Week(4, false,
                    {// Model 58 over the close of 52 (edge 6): 31 + 21 = 52 is a push; over the
                     // opener of 50 it wins, and the total moved 2 towards the over.
                     Graded(0, 0, 31, 21, -3, std::nullopt, 52, 50, 58),
                     // Model 40 under 47.5 (edge -7.5): 24 + 20 = 44 stays under; the opener
                     // 45 moved up 2.5 against the under.
                     Graded(1, 0, 24, 20, -3, std::nullopt, 47.5, 45, 40),
                     // Model 60 over 58 by 2, no opener: 35 + 28 = 63 is over.
                     Graded(2, 0, 35, 28, -3, std::nullopt, 58, std::nullopt, 60),
                     // No total at all: not graded on totals.
                     Graded(3, 0, 35, 28, -3, std::nullopt)})});
    const MarketResult m = TallyMarket(r);
    const TotalTally& t = m.total.totals;
    EXPECT_EQ(t.games, 3);
    EXPECT_NEAR(*t.ModelMae(), (6 + 4 + 3) / 3.0, 1e-12);
    EXPECT_NEAR(*t.MarketMae(), (0 + 3.5 + 5) / 3.0, 1e-12);
    EXPECT_NEAR(*t.Gap(), (13 - 8.5) / 3.0, 1e-12);
    struct Want {
        std::size_t k;
        std::string record;
    };
    for (const Want& w : {Want{0, "2-0-1"}, Want{1, "1-0-1"}, Want{2, "1-0-0"}}) {
        EXPECT_EQ(t.close[w.k].Text(), w.record) << "edge > " << kTotalEdgeThresholds[w.k];
    }
    EXPECT_NEAR(t.close[0].Units(), 2 * kWinAt110, 1e-12);
    EXPECT_EQ(t.open_games, 2);
    EXPECT_EQ(t.open[0].record.Text(), "2-0-0");
    EXPECT_NEAR(*t.open[0].Mean(), (2 - 2.5) / 2, 1e-12);
    EXPECT_EQ(t.open[0].positive, 1);
    EXPECT_EQ(t.open[0].negative, 1);
    // Against the opener the over's edge is 8 and the under's 5: both past 3, only the over past 6.
    EXPECT_EQ(t.open[1].Bets(), 2);
    EXPECT_EQ(t.open[2].Bets(), 1);
}

// Every team-score's error sums to zero over a fit's games, for the mean of all points is not
// pulled by the ridge: so the model's totals add up to the points scored, home edge and all.
TEST(Market, TheModelsTotalsAddUpToThePointsOfTheGamesFitted) {
    std::vector<Game> games;
    const char* names[] = {"A", "B", "C", "D"};
    int day = 20000;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (i == j) continue;
            Game g;
            g.day = day++;
            g.week = 1;
            g.neutral = (i + j) % 3 == 0;
            g.home = names[i];
            g.away = names[j];
            g.home_points = 17 + 5 * i + j;
            g.away_points = 10 + 3 * j + (i * j) % 4;
            games.push_back(g);
        }
    }
    const auto fit = FitSeason(games, {1.0, std::nullopt});
    ASSERT_TRUE(fit);
    double predicted = 0, scored = 0;
    for (const Game& g : games) {
        predicted += *ModelTotal(*fit, g);
        scored += g.home_points + g.away_points;
        // The total and the margin give the two teams' points, each the fit's own equation.
        const Solution& s = fit->solution;
        const int h = fit->teams.Find(g.home), a = fit->teams.Find(g.away);
        const double home = s.mu + (g.neutral ? 0 : s.h) + s.off[h] - s.def[a];
        EXPECT_NEAR((*ModelTotal(*fit, g) + *ModelMargin(*fit, g)) / 2, home, 1e-9);
    }
    EXPECT_NEAR(predicted, scored, 1e-6);
    Game stranger = games[0];
    stranger.away = "Z";
    EXPECT_FALSE(ModelTotal(*fit, stranger));
}

TEST(MarketReport, SeasonFilesWithoutTheMarketsColumnsGetOneLine) {
    BacktestResult r =
        OneSeason(2024, {Week(4, false, {Graded(0, 5, 24, 20, -4.5, std::nullopt)})});
    EXPECT_EQ(MarketReport(r),
              "\nBets at the open and totals: nothing to grade (no opening spread, no total).\n");
    // Totals without openers: the section on the open says so in one line, and totals follow.
    r.seasons[0].weeks[0].games[0].total = 45;
    const std::string report = MarketReport(r);
    EXPECT_NE(report.find("\nBets at the open: no game graded has an opening spread; nothing to "
                          "grade.\n\nTotals, every graded week"),
              std::string::npos)
        << report;
}

TEST(MarketReport, TheSectionsFitEightyColumnsAndSayWhetherCLVCanBeToldFromZero) {
    std::vector<GradedGame> games;
    // Forty games whose lines all move 0.5 or 1 towards the home side the model takes, by 5
    // against the opener: bets at edges over 0, 2 and 4.
    for (std::size_t i = 0; i < 40; ++i) {
        games.push_back(
            Graded(i, 9, 30, 20, -4 - (i % 2 ? 1.0 : 0.5), -4, 49.5, 48, 55 + double(i % 7)));
    }
    BacktestResult r = OneSeason(2025, {Week(4, false, games)});
    r.options.held_out_from = 2021;
    const std::string report = MarketReport(r);
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_NE(report.find("2025    0     40  +0.75  0.04  100/0/0   40-0-0"), std::string::npos)
        << report;
    // The paragraphs read as one line each, however they are wrapped.
    const auto unwrapped = [](std::string text) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    };
    const std::string words = unwrapped(report);
    EXPECT_NE(words.find("a mean CLV of +0.75 points a bet"), std::string::npos);
    EXPECT_NE(words.find("it can be told from zero. So can the means at edge > 2 and 4."),
              std::string::npos)
        << report;
    EXPECT_NE(words.find("stale opener makes CLV look better than it is"), std::string::npos);
    EXPECT_NE(report.find("Every season of the table is held out (from 2021)."), std::string::npos);
    // No line at all moved: the mean is zero, and says so.
    for (GradedGame& g : r.seasons[0].weeks[0].games) g.spread = *g.spread_open;
    const std::string still = unwrapped(MarketReport(r));
    EXPECT_NE(still.find("a mean CLV of +0.00 points a bet: it cannot be told from zero. Nor can "
                         "those at edge > 2 and 4."),
              std::string::npos)
        << still;
}

// Seasons held out beside the training ones: each table ends with all of them and the held-out
// ones apart, and says which those are.
TEST(MarketReport, HeldOutSeasonsGetARowOfTheirOwn) {
    BacktestResult r =
        OneSeason(2020, {Week(4, false, {Graded(0, 0, 30, 20, -3, std::nullopt, 45, 44, 52)})});
    SeasonResult later;
    later.year = 2021;
    later.weeks.push_back(Week(4, false, {Graded(0, 0, 20, 20, -3, -2, 45, std::nullopt, 40)}));
    r.seasons.push_back(later);
    r.options.held_out_from = 2021;
    const std::string report = MarketReport(r);
    // Totals: 2020's over (52 against 45) won with 50 points, 2021's under (40) won with 40;
    // the model missed by 2 and 0, the market by 5 each.
    EXPECT_NE(
        report.find("\nall        2   1.00   5.00  -4.00\nheld       1   0.00   5.00  -5.00\n"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("\nheld    0      1 1-0-0"), std::string::npos) << report;
    EXPECT_NE(report.find("held: the seasons held out, from 2021.\n"), std::string::npos);
    // Only 2021 has an opening spread: that table is all held out.
    const std::string open = report.substr(0, report.find("\nTotals,"));
    EXPECT_NE(open.find("\n2021    0      1  -1.00"), std::string::npos) << open;
    EXPECT_EQ(open.find("\n2020"), std::string::npos) << open;
    EXPECT_NE(open.find("Every season of the table is held out (from 2021).\n"), std::string::npos);
}

// The bets file: the rules' and edges' rows as before with the new columns empty but for the
// market, then each bet at the open and on totals with its line and its CLV.
TEST(MarketReport, TheBetsFileTellsItsRowsApartByMarket) {
    SeasonFile file;
    file.year = 2024;
    Game game;
    game.day = *ParseDate("2024-09-14");
    game.week = 3;
    game.home = "Home U";
    game.away = "Away St";
    game.home_points = 24;
    game.away_points = 20;
    game.spread = -4.5;
    game.spread_text = "-4.5";
    file.games.push_back(game);
    // Model: home by 5 (edge 0.5 at the close, 2 at the opener of -3), 52 points against a total
    // that opened at 47 and closed at 45; 44 were scored.
    GradedGame g = Graded(0, 5, 24, 20, -4.5, -3, 45, 47, 52);
    g.decision.bet = BetPick::None;
    g.edge_bet = {BetPick::Home, BetPick::None, BetPick::None};
    g.edge_result = {-1, 0, 0};
    BacktestResult r = OneSeason(2024, {Week(3, false, {g})});
    const std::string csv = BetsCsv(r, {file});
    EXPECT_EQ(csv,
              "date,season,week,home,away,spread,model_margin,bet,side,result,units,market,"
              "spread_open,total,total_open,model_total,clv\n"
              "2024-09-14,2024,week 3,Home U,Away St,-4.5,5.00,edge > 0,Home U,lost,-1.0000,"
              "spread,,,,,\n"
              "2024-09-14,2024,week 3,Home U,Away St,-4.5,5.00,open edge > 0,Home U,won,0.9091,"
              "spread_open,-3,45,47,52.00,1.50\n"
              "2024-09-14,2024,week 3,Home U,Away St,-4.5,5.00,total edge > 0,over,lost,-1.0000,"
              "total,-3,45,47,52.00,\n"
              "2024-09-14,2024,week 3,Home U,Away St,-4.5,5.00,total edge > 3,over,lost,-1.0000,"
              "total,-3,45,47,52.00,\n"
              "2024-09-14,2024,week 3,Home U,Away St,-4.5,5.00,total edge > 6,over,lost,-1.0000,"
              "total,-3,45,47,52.00,\n"
              "2024-09-14,2024,week 3,Home U,Away St,-4.5,5.00,open total edge > 0,over,lost,"
              "-1.0000,total_open,-3,45,47,52.00,-2.00\n"
              "2024-09-14,2024,week 3,Home U,Away St,-4.5,5.00,open total edge > 3,over,lost,"
              "-1.0000,total_open,-3,45,47,52.00,-2.00\n");
}

}  // namespace
}  // namespace gt
