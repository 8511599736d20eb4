// The pick sheet's chances and values: the market's columns of a games file read or refused, the
// lines under each game within 80 columns, and the CSV's columns, against a calibration made by
// hand.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/calibration.hpp"
#include "engine/season_file.hpp"
#include "engine/slate_sheet.hpp"

namespace gt {
namespace {

TeamRecord Team(const std::string& name, int off, int def) {
    TeamRecord r;
    SetTeamName(r, name);
    r.Offense = static_cast<std::int16_t>(off);
    r.Defense = static_cast<std::int16_t>(def);
    return r;
}

// Home's margin over Away on the screen is (30 + 30) - (25 + 25) = 10.
const std::vector<TeamRecord> kTeams = {Team("Home", 30, 30), Team("Away", 25, 25)};

// A home edge of 2, a spread of 10 for the model's error and 14 for the line's, pushes at 3 in
// 10% of games, and a cover fit whose slope the record supports: 0.1 a point of edge.
Calibration HandMade() {
    Calibration c;
    c.first = 2016;
    c.last = 2020;
    c.games = 500;
    c.home_edge = 2;
    c.model_sigma = 10;
    c.line_sigma = 14;
    c.push = {0.1, 0.06, 0.04, 0.04, 0.03};
    c.push_games = {100, 100, 100, 100, 100};
    c.cover_slope = 0.1;
    c.cover_slope_se = 0.01;
    c.cover_intercept_se = 0.05;
    c.cover_games = 480;
    return c;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(SlateChances, UnderEachGameWithinEightyColumnsAgainstAHandComputation) {
    const Calibration c = HandMade();
    const Slate slate = BuildSlate(kTeams,
                                   "home,away,spread,spread_open,home_moneyline,away_moneyline,"
                                   "neutral\nHome,Away,-3,-9,-150,+130,0\n",
                                   {});
    ASSERT_TRUE(slate.errors.empty());
    ASSERT_EQ(slate.games.size(), 1u);
    const SlateGame& g = slate.games[0];
    EXPECT_EQ(g.spread_open, -9);
    EXPECT_EQ(g.home_moneyline, -150);
    EXPECT_EQ(g.away_moneyline, 130);
    EXPECT_FALSE(g.neutral);
    const std::string sheet = SlateSheet(slate, "games.csv", false, {&c, -110});
    for (const std::string& line : Lines(sheet)) EXPECT_LE(line.size(), 80u) << line;
    // The model's margin 10 + 2 over 10: Phi(1.2) = 88.5%. The line's: Phi(3 / 14) = 58.5%.
    // At -3 the edge is 12 - 3 = 9: 1/(1 + e^-0.9) = 71.1% of the 90% that do not push, 64.0%;
    // the visitor 26.0%. Values at -110: 0.63985 / 1.1 - 0.26015 = +32.2%; the visitor's
    // 0.26015 / 1.1 - 0.63985 = -40.3%.
    const std::string chances =
        "    win 88.5/11.5  line 58.5/41.5  cover 64.0/26.0  push 10.0  value +32.2/-40.3";
    EXPECT_NE(sheet.find(chances + "\n"), std::string::npos) << sheet;
    // No vig at -150/+130: 58.0%; the money lines at the model's chance of 88.49%:
    // 0.8849 / 1.5 - 0.1151 = +47.5%, 0.1151 * 1.3 - 0.8849 = -73.5%.
    EXPECT_NE(sheet.find("    money -150/+130  no vig 58.0/42.0  value +47.5/-73.5\n"),
              std::string::npos)
        << sheet;
    // At the open of -9 the edge is 3, and 9 pushes as the other whole numbers do, 3%:
    // 0.97 / (1 + e^-0.3) = 55.72%, worth 0.5572 / 1.1 - 0.4128 = +9.4%.
    EXPECT_NE(sheet.find("    at the open -9.0, Home +9.4%; at the close -3.0, +32.2%\n"),
              std::string::npos)
        << sheet;

    const std::vector<std::string> csv = Lines(SlateCsv(slate, false, {&c, -110}));
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_NE(csv[0].find(",bet_result,home_win_pct,line_home_win_pct,push_pct,"),
              std::string::npos);
    EXPECT_NE(csv[1].find(",88.5,58.5,10.0,64.0,26.0,0.3215,-0.4034,-150,130,58.0,0.4749,-0.7353,"),
              std::string::npos)
        << csv[1];
    EXPECT_NE(csv[1].find(",-9.0,Home,0.0938,0.3215"), std::string::npos) << csv[1];
    // At a long price the values take a line of their own rather than run past 80 columns.
    const std::string long_price = SlateSheet(slate, "games.csv", false, {&c, 2000});
    for (const std::string& line : Lines(long_price)) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_NE(long_price.find("push 10.0\n    value +1253.7/+456.3\n"), std::string::npos)
        << long_price;
    // Without a calibration the sheet and the CSV are as they were.
    EXPECT_EQ(SlateCsv(slate, false).find("home_win_pct"), std::string::npos);
    EXPECT_EQ(SlateSheet(slate, "games.csv", false).find("    win "), std::string::npos);
}

TEST(SlateChances, ANeutralSiteHasNoHomeEdgeAndMarketColumnsAreCheckedWithTheirField) {
    const Calibration c = HandMade();
    const Slate neutral = BuildSlate(kTeams, "home,away,spread,neutral\nHome,Away,,1\n", {});
    ASSERT_TRUE(neutral.errors.empty());
    EXPECT_TRUE(neutral.games[0].neutral);
    // Phi(10 / 10) = 84.1% without the edge; no line, so no more than the chance to win.
    const std::string sheet = SlateSheet(neutral, "g", false, {&c, -110});
    EXPECT_NE(sheet.find("    win 84.1/15.9\n"), std::string::npos) << sheet;

    struct Case {
        std::string csv;
        std::size_t field;
    };
    for (const Case& k : {Case{"home,away,spread,neutral\nHome,Away,-3,maybe\n", 4},
                          Case{"home,away,spread,spread_open\nHome,Away,-3,abc\n", 4},
                          Case{"home,away,spread,home_moneyline\nHome,Away,-3,-99\n", 4},
                          Case{"home,away,away_moneyline,spread\nHome,Away,+12.5,-3\n", 3}}) {
        const Slate slate = BuildSlate(kTeams, k.csv, {});
        ASSERT_EQ(slate.errors.size(), 1u) << k.csv;
        EXPECT_EQ(slate.errors[0].line, 2u);
        EXPECT_EQ(slate.errors[0].field, k.field) << k.csv;
        EXPECT_TRUE(slate.games.empty());
    }
}

}  // namespace
}  // namespace gt
