// What people and other programs write in the CSV files: PK for a pick 'em, visitor for away,
// and the empty lines an editor leaves at the end.
#include "engine/season_file.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ratings/ratings_csv.hpp"

namespace gt {
namespace {

TEST(Season, TakesPickEmsVisitorColumnsAndTrailingEmptyLines) {
    const std::string header =
        "date,week,season_type,neutral,home,home_division,Visitor,visitor_division,home_points,"
        "VISITOR_POINTS,spread\n";
    const SeasonRead read = SeasonFromCsv(header + "2025-09-01,1,regular,0,A,fbs,B,fcs,21,14,PK\n" +
                                          "2025-09-08,2,regular,0,B,fcs,A,fbs,3,7,pk\r\n\r\n\n");
    ASSERT_TRUE(read.errors.empty()) << DescribeCsvError(read.errors[0], read.header);
    ASSERT_EQ(read.games.size(), 2u);
    EXPECT_EQ(read.games[0].away, "B");
    EXPECT_EQ(read.games[0].away_division, Division::Fcs);
    EXPECT_EQ(read.games[0].away_points, 14);
    EXPECT_EQ(read.games[0].spread, 0.0);
    EXPECT_EQ(read.games[1].spread_text, "pk");
    // Exact names come first: a file with both away and visitor columns uses away.
    const std::vector<std::string> both = {"home", "visitor", "away", "away_points"};
    EXPECT_EQ(FindColumn(both, "away"), 2u);
    EXPECT_EQ(FindColumn(both, "visitor"), 1u);
    EXPECT_EQ(FindColumn(both, "visitor_points"), 3u);
    EXPECT_EQ(FindColumn(both, "away_division"), std::nullopt);
    EXPECT_EQ(FindColumn({"home", "visitors"}, "away"), std::nullopt);
    for (const std::string spread : {"PK", "Pk", "0", "-0"}) {
        std::string problem;
        EXPECT_EQ(ParseSpread(spread, problem), 0.0) << spread;
    }
    std::string problem;
    EXPECT_FALSE(ParseSpread("PKK", problem));
    EXPECT_FALSE(ParseSpread("99.9", problem) == std::nullopt);
    EXPECT_FALSE(ParseSpread("-100", problem));
}

TEST(RatingsCsv, TakesEmptyLinesAtTheEndOnly) {
    const std::string header = "name,offense,defense,hf,hd,rd,rf\n";
    for (const std::string end : {"\n", "\n\n", "\r\n", "\r\n\r\n\n"}) {
        const CsvImport parsed = TeamsFromCsv(header + "Army,1,2,0,0,0,0\n" + end);
        EXPECT_TRUE(parsed.errors.empty()) << DescribeCsvError(parsed.errors.front());
        EXPECT_EQ(parsed.records.size(), 1u);
    }
    const CsvImport middle = TeamsFromCsv(header + "Army,1,2,0,0,0,0\n\nNavy,1,2,0,0,0,0\n");
    ASSERT_EQ(middle.errors.size(), 1u);
    EXPECT_EQ(DescribeCsvError(middle.errors[0]),
              "line 3: empty line; every line after the header is one team");
    // A header and nothing but empty lines is still a file of no records.
    EXPECT_TRUE(TeamsFromCsv(header + "\n").errors.empty());
    EXPECT_TRUE(TeamsFromCsv(header + "\n").records.empty());
    EXPECT_FALSE(TeamsFromCsv("\n").errors.empty());
}

}  // namespace
}  // namespace gt

namespace gt {
namespace {

TEST(Season, AHeaderNamingAColumnTwiceIsRefusedWithBothPlaces) {
    const SeasonRead read = SeasonFromCsv(
        "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
        "away_points,spread,Spread\n2025-09-01,1,regular,0,A,fbs,B,fcs,21,14,-3,3\n");
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(DescribeCsvError(read.errors[0], read.header),
              "line 1, field 12 (Spread): the column \"Spread\" is also field 11; a header names "
              "each column once");
    EXPECT_TRUE(read.games.empty());
}

}  // namespace
}  // namespace gt
