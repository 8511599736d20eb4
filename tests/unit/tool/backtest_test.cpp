// backtest and tune as the program runs them: a score no game has is refused, and a rating that
// does not fit in 16 bits ends them as it ends fit, nothing written; seasons without a line or a
// gradable training week are said to be so; and the margin cap given reaches the report.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "tests/unit/tool/harness.hpp"

namespace gt {
namespace {

using test::Ran;
using test::RunCommand;
using test::Spit;
using test::ToolDir;

constexpr std::string_view kHeader =
    "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
    "away_points,spread\n";

// Every team alike in 2024; in 2025 Y wins 70-0 at X, then they meet again.
const std::string kStart = std::string(kHeader) +
                           "2024-09-07,1,regular,0,X,fbs,Y,fbs,24,17,-3\n"
                           "2024-09-07,1,regular,0,Z,fbs,W,fbs,24,17,-3\n"
                           "2024-09-14,2,regular,0,Y,fbs,X,fbs,24,17,-3\n"
                           "2024-09-14,2,regular,0,W,fbs,Z,fbs,24,17,-3\n";
std::string Next(int big_score) {
    return std::string(kHeader) + "2025-09-06,1,regular,0,X,fbs,Y,fbs,0," +
           std::to_string(big_score) +
           ",3\n"
           "2025-09-06,1,regular,0,Z,fbs,W,fbs,21,17,-3\n"
           "2025-09-13,2,regular,0,X,fbs,Y,fbs,10,14,3\n"
           "2025-09-13,2,regular,0,W,fbs,Z,fbs,20,17,-3\n";
}

ToolPath Csv(const std::string& name) {
    return ToolPath::CsvInput(name);
}

// A score no game has is refused where the file is read, before any fit.
TEST(BacktestCommand, ABigScoreEndsBacktestAndTuneAsItEndsFit) {
    ToolDir dir;
    Spit(dir / "s2024.csv", kStart);
    Spit(dir / "s2025.csv", Next(999999));
    const std::vector<ToolPath> seasons = {Csv(dir / "s2024.csv"), Csv(dir / "s2025.csv")};
    const std::vector<ToolCommand> commands = {
        BacktestCommand({.seasons = seasons,
                         .bets = ToolPath::CsvOutput(dir / "bets.csv"),
                         .svg = ToolPath::CsvOutput(dir / "b.svg")}),
        BacktestCommand({.seasons = seasons, .csv = true}),
        TuneCommand({.seasons = seasons, .first = 2025, .last = 2025, .threads = 2}),
    };
    for (const ToolCommand& command : commands) {
        const Ran ran = RunCommand(command);
        EXPECT_EQ(ran.status, 1) << command.name;
        EXPECT_EQ(ran.out, "") << command.name;
        EXPECT_NE(
            ran.err.find("s2025.csv: line 2, field 10 (away_points): \"999999\" is above 300"),
            std::string::npos)
            << command.name << ": " << ran.err;
    }
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"s2024.csv", "s2025.csv"}));
}

// Scores within the season file's bounds can still make a rating beyond 16 bits: a chain of
// 450 teams, each beating the next 300-0, fitted with almost no ridge, spreads the strengths
// over 300 points a link. The walk-forward then ends as fit does, before anything is written.
TEST(BacktestCommand, ARatingThatDoesNotFitIn16BitsEndsBacktestAsItEndsFit) {
    ToolDir dir;
    std::string chain(kHeader);
    constexpr int kTeams = 450;
    for (int i = 1; i < kTeams; ++i) {
        chain += "2025-09-06,1,regular,1,T" + std::to_string(i) + ",fbs,T" + std::to_string(i + 1) +
                 ",fbs,300,0,\n";
    }
    chain += "2025-09-13,2,regular,1,T1,fbs,T" + std::to_string(kTeams) + ",fbs,30,0,-3\n";
    Spit(dir / "chain.csv", chain);
    BacktestCommandOptions options{.seasons = {Csv(dir / "chain.csv")}, .from_week = 1};
    options.model.ridge = 0.000001;
    BacktestCommandOptions outputs = options;
    outputs.bets = ToolPath::CsvOutput(dir / "bets.csv");
    outputs.svg = ToolPath::CsvOutput(dir / "b.svg");
    BacktestCommandOptions csv = options;
    csv.csv = true;
    for (const BacktestCommandOptions& o : {options, outputs, csv}) {
        const Ran ran = RunCommand(BacktestCommand(o));
        EXPECT_EQ(ran.status, 1) << o.csv;
        EXPECT_EQ(ran.out, "") << o.csv;
        EXPECT_EQ(ran.err, "gridtip-ratings: a rating does not fit in 16 bits (Overflow)\n")
            << o.csv;
    }
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"chain.csv"}));
    options.model.ridge = 1;
    EXPECT_EQ(RunCommand(BacktestCommand(options)).status, 0);
}

// tune walks the same fits through the same guard; no setting of its grid has a ridge small
// enough for a file to reach it, so the guard is run here on the error itself.
TEST(BacktestCommand, TheGuardOfBacktestAndTuneReportsTheErrorAsFitDoes) {
    const ToolCommand command{
        "tune", {}, [](ToolContext&) {
            return WithRatingsInRange([]() -> int { Raise(ErrorCode::Overflow); });
        }};
    const Ran ran = RunCommand(command);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "gridtip-ratings: a rating does not fit in 16 bits (Overflow)\n");
    EXPECT_EQ(WithRatingsInRange([] { return 7; }), 7);
}

TEST(BacktestCommand, SeasonsWithNothingToGradeSaySo) {
    ToolDir dir;
    std::string unlined = std::string(kHeader);
    for (const std::string row : {"2025-09-06,1,regular,0,X,fbs,Y,fbs,21,17,\n",
                                  "2025-09-13,2,regular,0,Y,fbs,X,fbs,21,17,\n"}) {
        unlined += row;
    }
    Spit(dir / "unlined.csv", unlined);
    const Ran backtest =
        RunCommand(BacktestCommand({.seasons = {Csv(dir / "unlined.csv")}, .from_week = 1}));
    EXPECT_EQ(backtest.status, 0) << backtest.err;
    EXPECT_EQ(backtest.out, "Walk-forward backtest of " + dir / "unlined.csv" +
                                "\nNo week to grade: no game has a closing spread to grade "
                                "against.\n");

    const Ran tune = RunCommand(TuneCommand(
        {.seasons = {Csv(dir / "unlined.csv")}, .first = 2025, .last = 2025, .threads = 2}));
    EXPECT_EQ(tune.status, 1);
    EXPECT_EQ(tune.out, "");
    EXPECT_EQ(tune.err,
              "gridtip-ratings: no setting can be chosen on 2025-2025: no game of 2025-2025 has a "
              "closing spread to grade against\n");
}

// The cap reaches the walk-forward's fits: Y's 70-0 win counts as 55 by default, in full with
// --cap 0, and the second meeting's prediction and so the report differ.
TEST(BacktestCommand, TheMarginCapGivenReachesTheReport) {
    ToolDir dir;
    Spit(dir / "s2024.csv", kStart);
    Spit(dir / "s2025.csv", Next(70));
    const std::vector<ToolPath> seasons = {Csv(dir / "s2024.csv"), Csv(dir / "s2025.csv")};
    const Ran capped = RunCommand(BacktestCommand({.seasons = seasons, .from_week = 2}));
    BacktestCommandOptions uncapped_options{.seasons = seasons, .from_week = 2};
    uncapped_options.model.cap = 0;
    const Ran uncapped = RunCommand(BacktestCommand(uncapped_options));
    ASSERT_EQ(capped.status, 0) << capped.err;
    ASSERT_EQ(uncapped.status, 0) << uncapped.err;
    EXPECT_NE(capped.out.find("margins capped at 55"), std::string::npos) << capped.out;
    EXPECT_NE(uncapped.out.find("no margin cap"), std::string::npos) << uncapped.out;
    // Beyond the sentence naming the cap, the figures differ.
    const auto figures = [](const std::string& report) {
        return report.substr(report.find("\nMargin error from week"));
    };
    EXPECT_NE(figures(capped.out), figures(uncapped.out));
}

}  // namespace
}  // namespace gt
