// A user's picks graded against the results: found by date, by season and week, or as the last
// meeting; won, lost or pushed at the spread taken; open when not played yet; a fault with its
// line otherwise.
#include "engine/grade.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/grade_report.hpp"

namespace gt {
namespace {

std::vector<SeasonFile> Results() {
    const std::string csv =
        "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
        "away_points,spread\n"
        "2025-09-06,2,regular,0,Army,fbs,Navy,fbs,24,17,-3\n"
        "2025-09-13,3,regular,0,Navy,fbs,Army,fbs,20,21,\n"
        "2025-09-13,3,regular,0,Tulsa,fbs,Rice,fbs,10,17,\n";
    const SeasonRead read = SeasonFromCsv(csv);
    EXPECT_TRUE(read.errors.empty());
    std::ostringstream err;
    return {*MakeSeason(read.games, "s.csv", err)};
}

TEST(Grade, AWinALossAPushAnOpenPickAndAFaultEachWithItsLine) {
    const std::string picks =
        "date,season,week,home,visitor,spread,bet\n"
        "2025-09-06,,,Army,Navy,-6.5,Army\n"  // won by 7 giving 6.5
        "2025-09-06,,,army,navy,-7,Navy\n"    // 7 against 7: a push
        ",2025,3,Navy,Army,+1.5,home\n"       // lost by 1, getting 1.5: covers
        ",2025,week 3,Tulsa,Rice,PK,Tulsa\n"  // lost at a pick 'em
        "2025-12-06,,,Army,Navy,-3,Army\n"    // after the last result: open
        ",2025,post 1,Army,Navy,-3,away\n"    // a postseason yet to come: open
        ",,,Navy,Army,-2,Navy\n"              // the last meeting: lost by 1 giving 2
        "2025-09-06,,,Army,Navy,,NO BET\n";   // no bet: not a pick
    const PicksGraded g = GradePicks(picks, Results());
    ASSERT_TRUE(g.errors.empty()) << DescribeCsvError(g.errors[0], g.header);
    ASSERT_EQ(g.picks.size(), 7u);
    const std::vector<std::pair<bool, int>> want = {{false, 1}, {false, 0}, {false, 1}, {false, -1},
                                                    {true, 0},  {true, 0},  {false, -1}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(std::pair(g.picks[i].open, g.picks[i].result), want[i]) << "line " << i + 2;
    }
    EXPECT_EQ(g.picks[2].week, "week 3");
    EXPECT_EQ(g.no_bet, 1u);
    const std::string report = GradeReport(g);
    EXPECT_NE(report.find("Total               5 2-2-1"), std::string::npos) << report;
    EXPECT_NE(report.find("line 6: Navy at Army, Army at -3"), std::string::npos) << report;

    const struct {
        std::string row;
        std::string fault;
    } faults[] = {
        {"2025-09-07,,,Army,Navy,-3,Army",
         "line 2, field 4 (home): no game of \"Army\" at home "
         "against \"Navy\" on 2025-09-07"},
        {"2025-09-06,,,Navy,Army,-3,Army", "line 2, field 4 (home): no game of \"Navy\""},
        {"2025-09-06,,,Army,Nowhere,-3,Army",
         "line 2, field 5 (visitor): \"Nowhere\" is not a team"},
        {"2025-09-06,,,Army,Navy,-3.5x,Army",
         "line 2, field 6 (spread): \"-3.5x\" is not a spread"},
        {"2025-09-06,,,Army,Navy,1e1,Army", "field 6 (spread): \"1e1\" is not a spread"},
        {"2025-09-06,,,Army,Navy,-3,Air Force", "field 7 (bet): \"Air Force\" is neither team"},
        {",2025,pre 1,Army,Navy,-3,Army", "field 3 (week): \"pre 1\" is not a week"},
    };
    for (const auto& f : faults) {
        const PicksGraded bad =
            GradePicks("date,season,week,home,visitor,spread,bet\n" + f.row + "\n", Results());
        ASSERT_EQ(bad.errors.size(), 1u) << f.row;
        EXPECT_NE(DescribeCsvError(bad.errors[0], bad.header).find(f.fault), std::string::npos)
            << DescribeCsvError(bad.errors[0], bad.header);
    }
    const PicksGraded no_side = GradePicks("home,away,spread\nArmy,Navy,-3\n", Results());
    ASSERT_EQ(no_side.errors.size(), 1u);
    EXPECT_EQ(DescribeCsvError(no_side.errors[0], no_side.header),
              "line 1: the header has no column \"side\"");
}

// Army-Navy, a regular-season game, and the first bowl on one Saturday: two weeks whose picks
// begin on the same day are two rows of the report, each under its own week.
TEST(Grade, TwoWeeksBeginningOnOneDayAreTwoRows) {
    const std::string csv =
        "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
        "away_points,spread\n"
        "2025-12-13,16,regular,1,Army,fbs,Navy,fbs,24,17,-3\n"
        "2025-12-13,1,postseason,1,Tulsa,fbs,Rice,fbs,10,17,-2\n";
    const SeasonRead read = SeasonFromCsv(csv);
    ASSERT_TRUE(read.errors.empty());
    std::ostringstream err;
    const std::vector<SeasonFile> seasons = {*MakeSeason(read.games, "s.csv", err)};
    const PicksGraded g = GradePicks(
        "date,home,away,spread,side\n2025-12-13,Tulsa,Rice,-2,Tulsa\n2025-12-13,Army,Navy,-3,"
        "Army\n",
        seasons);
    ASSERT_TRUE(g.errors.empty()) << DescribeCsvError(g.errors[0], g.header);
    const std::string report = GradeReport(g);
    const auto regular = report.find("\n2025 week 16        1 1-0-0 ");
    const auto post = report.find("\n2025 post 1         1 0-1-0 ");
    EXPECT_NE(regular, std::string::npos) << report;
    EXPECT_NE(post, std::string::npos) << report;
    EXPECT_LT(regular, post) << report;
    EXPECT_NE(report.find("\nTotal               2 1-1-0 "), std::string::npos) << report;
}

// A season is a year written in digits; a week's words ("week 2025") or a blank before it are
// not one.
TEST(Grade, TheSeasonColumnHoldsAYearNotAWeek) {
    for (const std::string season : {"week 2025", " 2025", "post 2025", "2025x", "20250"}) {
        const PicksGraded bad = GradePicks(
            "season,week,home,visitor,spread,bet\n\"" + season + "\",3,Navy,Army,+1.5,home\n",
            Results());
        ASSERT_EQ(bad.errors.size(), 1u) << season;
        EXPECT_EQ(DescribeCsvError(bad.errors[0], bad.header),
                  "line 2, field 1 (season): \"" + season + "\" is not a season's year");
    }
    const PicksGraded good =
        GradePicks("season,week,home,visitor,spread,bet\n2025,3,Navy,Army,+1.5,home\n", Results());
    ASSERT_TRUE(good.errors.empty()) << DescribeCsvError(good.errors[0], good.header);
    EXPECT_EQ(good.picks[0].season, 2025);
    EXPECT_EQ(good.picks[0].week, "week 3");
}

// The CSV of slate today: line, game, home, away, spread, predicted_margin, winner, bet, rule,
// edge. Its games are found as the last meeting of the two teams.
TEST(Grade, TheSlatesCsvIsAFileOfPicks) {
    const std::string slate =
        "line,game,home,away,spread,predicted_margin,winner,bet,rule,edge\n"
        "2,Navy at Army,Army,Navy,-3,7,Army,Army,1,4\n"
        "3,Rice at Tulsa,Tulsa,Rice,0,-2,Rice,NO BET,,\n";
    const PicksGraded g = GradePicks(slate, Results());
    ASSERT_TRUE(g.errors.empty()) << DescribeCsvError(g.errors[0], g.header);
    ASSERT_EQ(g.picks.size(), 1u);
    EXPECT_EQ(g.picks[0].result, 1);
    EXPECT_EQ(g.no_bet, 1u);
}

}  // namespace
}  // namespace gt
