// A user's picks graded against the results: found by date, by season and week, or as the last
// meeting; won, lost or pushed at the spread taken; open when not played yet; a fault with its
// line otherwise.
#include "engine/grade.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/grade_report.hpp"
#include "engine/season_file.hpp"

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

namespace gt {
namespace {

// A season whose postseason has begun: a pair that met twice (a rematch for the title), a game
// on the results' last day, and, when a game still to come is given, that game unplayed.
std::vector<SeasonFile> SeasonWithPostseason(const std::string& more = "") {
    const std::string csv =
        "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
        "away_points,spread\n"
        "2025-11-15,12,regular,0,Jacksonville State,fbs,Kennesaw State,fbs,20,24,-3\n"
        "2025-11-15,12,regular,0,Army,fbs,Navy,fbs,24,17,-3\n"
        "2025-12-06,15,regular,1,Jacksonville State,fbs,Kennesaw State,fbs,30,10,-4\n"
        "2025-12-20,1,postseason,1,Tulsa,fbs,Rice,fbs,10,17,-2\n" +
        more;
    const SeasonRead read = SeasonFromCsv(csv);
    EXPECT_TRUE(read.errors.empty()) << read.errors.front().message;
    std::ostringstream err;
    return {*MakeSeason(read.games, "s.csv", err)};
}

// Which game a pick means: its own date, the day before it (a start in UTC is the next day's in
// the Americas), its season and week, or the pair's one game of the latest season; open while
// the game may still come, refused once it cannot.
TEST(Grade, APickIsGradedAgainstTheGameItMeansOrRefused) {
    const struct {
        std::string more;  // games added to the season
        std::string pick;  // date,season,week,home,away,spread,side
        int result;        // when graded
        bool open;
        std::string fault;  // when refused
    } cases[] = {
        // The first meeting, not the December rematch: won at +3 by 4.
        {"", "2025-11-15,,,Jacksonville State,Kennesaw State,-3,Kennesaw State", 1, false, ""},
        // Dated the day before: the same game.
        {"", "2025-11-14,,,Jacksonville State,Kennesaw State,-3,Kennesaw State", 1, false, ""},
        {"", "2025-12-05,,,Jacksonville State,Kennesaw State,-4,Jacksonville State", 1, false, ""},
        // Two days before is no game.
        {"", "2025-11-13,,,Jacksonville State,Kennesaw State,-3,Kennesaw State", 0, false,
         "no game of \"Jacksonville State\" at home against \"Kennesaw State\" on 2025-11-13"},
        // Without a date the pair's two games are one too many.
        {"", ",,,Jacksonville State,Kennesaw State,-3,Kennesaw State", 0, false,
         "the pick has no date, and \"Jacksonville State\" played at home against \"Kennesaw "
         "State\" on 2025-11-15 and 2025-12-06 in 2025; give its date"},
        {"", ",,,Army,Navy,-3,Army", 1, false, ""},
        // No meeting, the postseason begun and every game played: refused.
        {"", ",,,Navy,Army,-3,Navy", 0, false,
         "no game of \"Navy\" at home against \"Army\" in 2025, whose postseason is in the "
         "results"},
        // The same while a game is still to be played: open.
        {"2025-12-27,2,postseason,1,Rice,fbs,Tulsa,fbs,,,-1\n", ",,,Navy,Army,-3,Navy", 0, true,
         ""},
        // The unplayed game itself, by date, by week and by the pair: open.
        {"2025-12-27,2,postseason,1,Rice,fbs,Tulsa,fbs,,,-1\n", "2025-12-27,,,Rice,Tulsa,-1,Rice",
         0, true, ""},
        {"2025-12-27,2,postseason,1,Rice,fbs,Tulsa,fbs,,,-1\n", ",2025,post 2,Rice,Tulsa,-1,Rice",
         0, true, ""},
        {"2025-12-27,2,postseason,1,Rice,fbs,Tulsa,fbs,,,-1\n", ",,,Rice,Tulsa,-1,Rice", 0, true,
         ""},
        // A pick dated on the results' last day that matches no game: refused, not open.
        {"", "2025-12-20,,,Army,Navy,-3,Army", 0, false,
         "no game of \"Army\" at home against \"Navy\" on 2025-12-20"},
        {"", "2025-12-21,,,Army,Navy,-3,Army", 0, true, ""},
        // A regular week after the postseason began will never be played: refused.
        {"", ",2025,16,Army,Navy,-3,Army", 0, false,
         "no game of \"Army\" at home against \"Navy\" in that season and week"},
        {"", ",2025,post 3,Army,Navy,-3,Army", 0, true, ""},
    };
    for (const auto& c : cases) {
        const PicksGraded g = GradePicks("date,season,week,home,away,spread,side\n" + c.pick + "\n",
                                         SeasonWithPostseason(c.more));
        if (!c.fault.empty()) {
            ASSERT_EQ(g.errors.size(), 1u) << c.pick;
            EXPECT_NE(
                DescribeCsvError(g.errors[0], g.header).find("line 2, field 4 (home): " + c.fault),
                std::string::npos)
                << c.pick << "\n"
                << DescribeCsvError(g.errors[0], g.header);
            continue;
        }
        ASSERT_TRUE(g.errors.empty()) << c.pick << "\n" << DescribeCsvError(g.errors[0], g.header);
        ASSERT_EQ(g.picks.size(), 1u) << c.pick;
        EXPECT_EQ(g.picks[0].open, c.open) << c.pick;
        if (!c.open) {
            EXPECT_EQ(g.picks[0].result, c.result) << c.pick;
        }
    }
    // A column named twice is refused with both places, rather than the first taken silently.
    const PicksGraded twice =
        GradePicks("date,home,away,spread,side,Side\n2025-11-15,Army,Navy,-3,Army,Navy\n",
                   SeasonWithPostseason());
    ASSERT_EQ(twice.errors.size(), 1u);
    EXPECT_NE(DescribeCsvError(twice.errors[0], twice.header).find("is also field 5"),
              std::string::npos)
        << DescribeCsvError(twice.errors[0], twice.header);
    EXPECT_TRUE(twice.picks.empty());
    // A file of money-line picks needs no spread column, but a spread pick in it is refused.
    const std::string no_spread = "date,home,away,side,market,price\n";
    const PicksGraded money = GradePicks(no_spread + "2025-11-15,Army,Navy,Army,moneyline,-150\n",
                                         SeasonWithPostseason());
    ASSERT_TRUE(money.errors.empty()) << DescribeCsvError(money.errors[0], money.header);
    EXPECT_EQ(money.picks.at(0).result, 1);
    const PicksGraded spread_pick =
        GradePicks(no_spread + "2025-11-15,Army,Navy,Army,spread,-110\n", SeasonWithPostseason());
    ASSERT_EQ(spread_pick.errors.size(), 1u);
    EXPECT_EQ(DescribeCsvError(spread_pick.errors[0], spread_pick.header),
              "line 2, field 5 (market): a pick at a spread needs its spread, and the header has "
              "no column \"spread\"");
}

// Units at the pick's own price and stake, by hand: +150 wins 1.5 a unit, -110 wins 100/110,
// -200 wins 0.5; a loss costs the stake, a push nothing. Money-line picks go by the winner.
TEST(Grade, WinningsAtThePicksPriceAndStake) {
    const std::string picks =
        "date,home,away,spread,side,market,price,stake\n"
        "2025-09-06,Army,Navy,-3,Army,,+150,2\n"          // won: 2 x 1.5
        "2025-09-06,Army,Navy,-3,Army,,-110,1\n"          // won: 0.9091
        "2025-09-06,Army,Navy,-3,Army,,,\n"               // won at -110, 1 unit
        "2025-09-13,Navy,Army,+1.5,Army,,-120,3\n"        // lost by Army at -1.5: -3
        "2025-09-06,Army,Navy,-7,Navy,,+150,5\n"          // a push: 0
        "2025-09-06,Army,Navy,,Army,moneyline,-200,4\n"   // Army won: 4 x 0.5
        "2025-09-13,Navy,Army,,Navy,moneyline,+130,1\n";  // Navy lost by 1: -1
    const PicksGraded g = GradePicks(picks, Results());
    ASSERT_TRUE(g.errors.empty()) << DescribeCsvError(g.errors[0], g.header);
    const std::vector<double> units = {3.0, 100.0 / 110, 100.0 / 110, -3.0, 0.0, 2.0, -1.0};
    ASSERT_EQ(g.picks.size(), units.size());
    double total = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        EXPECT_NEAR(g.picks[i].Units(), units[i], 1e-12) << "line " << i + 2;
        total += units[i];
    }
    EXPECT_DOUBLE_EQ(WinningsAt(150), 1.5);
    EXPECT_DOUBLE_EQ(WinningsAt(-110), 100.0 / 110);
    const std::string report = GradeReport(g);
    EXPECT_NE(report.find("\nTotal               7 4-2-1 "), std::string::npos) << report;
    EXPECT_NE(report.find(Padded(Signed(total), 8, true) + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Units at each pick's own price and stake"), std::string::npos);
    EXPECT_EQ(report.find("Break-even at -110"), std::string::npos) << report;
    const std::string rows = GradeCsv(g);
    EXPECT_NE(rows.find(",won,3.0000,spread,+150,2,"), std::string::npos) << rows;
    EXPECT_NE(rows.find(",won,2.0000,moneyline,-200,4,"), std::string::npos) << rows;

    const struct {
        std::string fields;  // spread,side,market,price,stake
        std::string fault;
    } faults[] = {
        {"-3,Army,,-99,", "field 7 (price): \"-99\" is not a price"},
        {"-3,Army,,1.5,", "field 7 (price): \"1.5\" is not a price"},
        {"-3,Army,,-110,0", "field 8 (stake): \"0\" is not a stake"},
        {"-3,Army,,-110,-1", "field 8 (stake): \"-1\" is not a stake"},
        {",Army,moneyline,,", "a money-line pick needs its price"},
        {"-3,Army,total,,", "field 6 (market): \"total\" is not a market"},
    };
    for (const auto& f : faults) {
        const PicksGraded bad =
            GradePicks("date,home,away,spread,side,market,price,stake\n2025-09-06,Army,Navy," +
                           f.fields + "\n",
                       Results());
        ASSERT_EQ(bad.errors.size(), 1u) << f.fields;
        EXPECT_NE(DescribeCsvError(bad.errors[0], bad.header).find(f.fault), std::string::npos)
            << DescribeCsvError(bad.errors[0], bad.header);
    }
}

// Closing-line value on a small ledger: the spread taken against the season file's close, from
// the side picked. Army closed -3 on 09-06; Navy-Army closed -2.5 in this file.
TEST(Grade, PointsGainedAgainstTheCloseOnASmallLedger) {
    const std::string csv =
        "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
        "away_points,spread\n"
        "2025-09-06,2,regular,0,Army,fbs,Navy,fbs,24,17,-3\n"
        "2025-09-13,3,regular,0,Navy,fbs,Army,fbs,20,21,-2.5\n"
        "2025-09-13,3,regular,0,Tulsa,fbs,Rice,fbs,10,17,\n";
    const SeasonRead read = SeasonFromCsv(csv);
    ASSERT_TRUE(read.errors.empty());
    std::ostringstream err;
    const std::vector<SeasonFile> seasons = {*MakeSeason(read.games, "s.csv", err)};
    const std::string picks =
        "date,home,away,spread,side,market,price\n"
        "2025-09-06,Army,Navy,-1.5,Army,,\n"            // Army at -1.5, closed -3: +1.5
        "2025-09-06,Army,Navy,-4,Army,,\n"              // at -4: -1
        "2025-09-06,Army,Navy,-3.5,Navy,,\n"            // Navy at +3.5, closed +3: +0.5
        "2025-09-13,Navy,Army,-2.5,Army,,\n"            // Army at +2.5, the close: 0
        "2025-09-13,Navy,Army,-1,Army,,\n"              // Army at +1, closed +2.5: -1.5
        "2025-09-13,Tulsa,Rice,-1,Tulsa,,\n"            // no closing line: not counted
        "2025-09-13,Navy,Army,,Navy,moneyline,+110\n";  // a money line: not counted
    const PicksGraded g = GradePicks(picks, seasons);
    ASSERT_TRUE(g.errors.empty()) << DescribeCsvError(g.errors[0], g.header);
    const std::vector<std::optional<double>> clv = {1.5,  -1.0,         0.5,         0.0,
                                                    -1.5, std::nullopt, std::nullopt};
    ASSERT_EQ(g.picks.size(), clv.size());
    for (std::size_t i = 0; i < clv.size(); ++i) {
        EXPECT_EQ(g.picks[i].ClosingLineValue(), clv[i]) << "line " << i + 2;
    }
    const std::string report = GradeReport(g);
    EXPECT_NE(report.find("\nAgainst the close (the season file's spread), 5 picks at a spread:\n"
                          "  -0.5 points gained in all, -0.10 a pick; 2 beat the close (40.0%), "
                          "1 matched it, 2 were worse.\n"),
              std::string::npos)
        << report;
    const std::string rows = GradeCsv(g);
    EXPECT_NE(rows.find(",Army,Navy,-1.5,Army,won,0.9091,spread,-110,1,-3.0,1.5\n"),
              std::string::npos)
        << rows;
}

}  // namespace
}  // namespace gt
