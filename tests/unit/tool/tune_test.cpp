// tune and fit's cross-validation spread their work over threads; what they print does not
// depend on how many. These are the tests the thread-sanitizer build runs (named Threads.*).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/tool/harness.hpp"

namespace gt {
namespace {

using test::Ran;
using test::RunCommand;
using test::Spit;
using test::ToolDir;

// A season of eight teams, each pair met once over seven weeks, every game with a line; the
// scores follow the teams' strengths with a home edge and a wobble that differs by year.
std::string Season(int year) {
    std::ostringstream out;
    out << "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
           "away_points,spread\n";
    constexpr int kTeams = 8;
    for (int week = 1; week < kTeams; ++week) {
        for (int i = 0; i < kTeams / 2; ++i) {
            // The circle method: team 0 stays, the rest turn one place a week.
            const int a = i == 0 ? 0 : (i + week - 1) % (kTeams - 1) + 1;
            const int b = (kTeams - 1 - i + week - 1) % (kTeams - 1) + 1;
            const int home = week % 2 == 0 ? a : b, away = week % 2 == 0 ? b : a;
            const int wobble = (home * 7 + away * 3 + week * 5 + year) % 11 - 5;
            const int home_points = 20 + 3 * (kTeams - home) + 3 + wobble;
            const int away_points = 20 + 3 * (kTeams - away) - wobble / 2;
            out << year << "-09-" << (week < 5 ? "0" : "") << 2 * week + 1 << "," << week
                << ",regular,0,Team " << home << ",fbs,Team " << away << ",fbs," << home_points
                << "," << away_points << "," << (home - away) * 3 - 2 << "\n";
        }
    }
    return out.str();
}

TEST(Threads, TuneReportsTheSameOnOneThreadAsOnSeveral) {
    ToolDir dir;
    std::vector<ToolPath> seasons;
    for (const int year : {2018, 2019, 2020}) {
        const std::string name = dir / ("s" + std::to_string(year) + ".csv");
        Spit(name, Season(year));
        seasons.push_back(ToolPath::CsvInput(name));
    }
    std::vector<Ran> runs;
    for (const unsigned threads : {1u, 4u, 0u}) {
        runs.push_back(RunCommand(TuneCommand({.seasons = seasons,
                                               .first = 2019,
                                               .last = 2019,
                                               .from_week = 2,
                                               .threads = threads,
                                               .csv = true})));
        EXPECT_EQ(runs.back().status, 0) << runs.back().err;
    }
    EXPECT_NE(runs[0].out, "");
    EXPECT_EQ(runs[1].out, runs[0].out);
    EXPECT_EQ(runs[2].out, runs[0].out);
}

TEST(Threads, FitsCrossValidationChoosesTheSameRidgeEveryTime) {
    ToolDir dir;
    Spit(dir / "s.csv", Season(2024));
    std::string first;
    for (int run = 0; run < 3; ++run) {
        const Ran ran = RunCommand(FitCommand({.seasons = {ToolPath::CsvInput(dir / "s.csv")},
                                               .dat = ToolPath::File(dir / "x.DAT")}));
        ASSERT_EQ(ran.status, 0) << ran.err;
        EXPECT_NE(ran.out.find("chosen by 5-fold cross-validation"), std::string::npos) << ran.out;
        if (run == 0) first = ran.out;
        EXPECT_EQ(ran.out, first);
    }
}

}  // namespace
}  // namespace gt
