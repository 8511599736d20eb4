// predict's chances and values on a calibration made by hand, the odds options as typed, and a
// calibration file refused with its line and field.
#include "tool/calibration_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/calibration.hpp"
#include "ratings/ratings_csv.hpp"
#include "tests/unit/tool/harness.hpp"

namespace gt {
namespace {

using test::File;
using test::Ran;
using test::RunCommand;
using test::Spit;
using test::ToolDir;

// No home edge, a spread of 10 points for the model's error, pushes at 7 in 6% of games, and a
// cover fit the record does not support: each side covers 47% at 7.
Calibration HandMade() {
    Calibration c;
    c.first = 2016;
    c.last = 2020;
    c.games = 1000;
    c.home_edge = 0;
    c.model_sigma = 10;
    c.line_sigma = 14;
    c.push = {0.05, 0.06, 0.04, 0.04, 0.03};
    c.push_games = {100, 100, 100, 100, 100};
    c.cover_intercept = 0.02;
    c.cover_intercept_se = 0.05;
    c.cover_slope = 0.01;
    c.cover_slope_se = 0.02;
    c.cover_games = 980;
    return c;
}

struct Matchup {
    ToolDir dir;
    Matchup() {
        // Army's margin over Navy on the screen: (30 + 30) - (25 + 25) = 10.
        const CsvImport parsed = TeamsFromCsv(
            "name,offense,defense,hf,hd,rd,rf\nArmy,30,30,0,0,0,0\nNavy,25,25,0,0,0,0\n");
        Spit(dir / "t.DAT", RecordsToBytes(parsed.records));
        Spit(dir / "c.csv", CalibrationCsv(HandMade()));
    }
    Ran Predict(int price, std::optional<MoneyLines> money = std::nullopt) {
        return RunCommand(PredictCommand({.dat = File(dir / "t.DAT"),
                                          .home = "Army",
                                          .visitor = "Navy",
                                          .spread = SpreadFields("-7"),
                                          .calibration = ToolPath::CsvInput(dir / "c.csv"),
                                          .price = price,
                                          .moneyline = money}));
    }
};

bool Has(const std::string& out, const std::string& line) {
    return out.find(line) != std::string::npos;
}

// The text with its lines joined, for the words that the wrapping may break anywhere.
bool Says(std::string out, const std::string& words) {
    for (char& c : out) c = c == '\n' ? ' ' : c;
    return Has(out, words);
}

TEST(PredictChances, TheValueOfEachSideAtMinus110AndPlus150ByHand) {
    Matchup s;
    // Either side covers 47% at -7 (half of the 94% that do not push). At -110 a bet of 1 wins
    // 100/110: 0.47 * 0.90909 - 0.47 = -0.0427, -4.3% of the stake. At +150 it wins 1.5:
    // 0.47 * 1.5 - 0.47 = +0.235.
    const Ran minus = s.Predict(-110);
    ASSERT_EQ(minus.status, 0) << minus.err;
    EXPECT_TRUE(
        Has(minus.out, "  to cover at -7.0                                   47.0%       47.0%\n"))
        << minus.out;
    EXPECT_TRUE(Has(minus.out, "  a push at -7.0                                      6.0%\n"));
    EXPECT_TRUE(Has(minus.out, "At -110 a spread bet breaks even at 52.4%."));
    EXPECT_TRUE(
        Has(minus.out, "  on the spread                                      -4.3%       -4.3%\n"))
        << minus.out;
    EXPECT_TRUE(Says(minus.out, "At -110 neither side of the spread is worth the price."));
    const Ran plus = s.Predict(150);
    ASSERT_EQ(plus.status, 0) << plus.err;
    EXPECT_TRUE(Has(plus.out, "At +150 a spread bet breaks even at 40.0%."));
    EXPECT_TRUE(
        Has(plus.out, "  on the spread                                     +23.5%      +23.5%\n"))
        << plus.out;
    EXPECT_FALSE(Says(plus.out, "worth the price"));
}

TEST(PredictChances, WinnersOfTheModelTheLineAndTheMoneyLinesByHand) {
    Matchup s;
    // The model: margin 10 over a spread of 10, Phi(1) = 84.1%. The line: Phi(7 / 14) = 69.1%.
    // No vig at -150/+130: 0.6 / (0.6 + 100/230) = 58.0%. The money lines at the model's
    // chance: 0.841345 * 100/150 - 0.158655 = +40.2%; 0.158655 * 1.3 - 0.841345 = -63.5%.
    const Ran ran = s.Predict(-110, MoneyLines{-150, 130});
    ASSERT_EQ(ran.status, 0) << ran.err;
    for (const std::string& line : {
             std::string(
                 "  to win, the model's (margin +10.0)                 84.1%       15.9%\n"),
             std::string(
                 "  to win, the line's (-7.0)                          69.1%       30.9%\n"),
             std::string(
                 "  to win, the money lines' without the vig           58.0%       42.0%\n"),
             std::string(
                 "  on the money line at -150 / +130                  +40.2%      -63.5%\n"),
             std::string(
                 "    which breaks even at                             60.0%       43.5%\n"),
             // At the money lines' own chance: 0.5798 / 1.5 - 0.4202 = -3.4%, and
             // 0.4202 * 1.3 - 0.5798 = -3.4%, the bookmaker's margin either way.
             std::string(
                 "    at the money lines' own chance                   -3.4%       -3.4%\n"),
         }) {
        EXPECT_TRUE(Has(ran.out, line)) << line << ran.out;
    }
    // The money lines are not shown without them.
    EXPECT_FALSE(Has(s.Predict(-110).out, "money line"));
}

TEST(PredictChances, AMalformedCalibrationIsRefusedAndNoneFoundIsSaid) {
    Matchup s;
    std::string text = CalibrationCsv(HandMade());
    text.replace(text.find("push_7,0.060000"), 15, "push_7,six");
    Spit(s.dir / "bad.csv", text);
    const Ran bad =
        RunCommand(PredictCommand({.dat = File(s.dir / "t.DAT"),
                                   .home = "Army",
                                   .visitor = "Navy",
                                   .calibration = ToolPath::CsvInput(s.dir / "bad.csv")}));
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(Has(bad.err, "bad.csv: line 9, field 2 (value): ")) << bad.err;
    EXPECT_EQ(bad.out, "");
    // The context here knows of no shipped file: the pick is explained, and no chance shown.
    const Ran none = RunCommand(
        PredictCommand({.dat = File(s.dir / "t.DAT"), .home = "Army", .visitor = "Navy"}));
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(Has(none.out, "The Matchups screen shows"));
    EXPECT_TRUE(Has(none.out, "No chance is shown: no calibration file was found"));
}

TEST(OddsOptions, AmericanOddsAndMoneyLinesAsTyped) {
    std::string problem;
    for (const auto& [text, odds] :
         std::vector<std::pair<std::string, int>>{{"-110", -110},
                                                  {"+150", 150},
                                                  {"150", 150},
                                                  {"-100", -100},
                                                  {"+100", 100},
                                                  {"-100000", -100000}}) {
        EXPECT_EQ(ParseAmericanOdds(text, problem), odds) << text;
    }
    for (const std::string text :
         {"", "-", "99", "-99", "+0", "1.5", "-110 ", "abc", "1e3", "-100001", "-1000000"}) {
        EXPECT_FALSE(ParseAmericanOdds(text, problem)) << text;
        EXPECT_FALSE(problem.empty());
    }
    const auto money = ParseMoneyLines("-150/+130", problem);
    ASSERT_TRUE(money);
    EXPECT_EQ(money->home, -150);
    EXPECT_EQ(money->away, 130);
    for (const std::string text : {"-150", "-150/", "/+130", "-150/+130/+100", "-150/50"}) {
        EXPECT_FALSE(ParseMoneyLines(text, problem)) << text;
    }
}

}  // namespace
}  // namespace gt
