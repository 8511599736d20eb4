// What people and other programs write in the CSV files: PK for a pick 'em, visitor for away,
// and the empty lines an editor leaves at the end.
#include "engine/season_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ratings/ratings_csv.hpp"

namespace gt {
namespace {

const std::string kHeader =
    "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
    "away_points,spread\n";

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
    const auto optional = [](std::string_view name) {
        return ColumnWanted{name, {}, {}, ColumnNeed::Optional};
    };
    const ColumnWanted wanted[] = {optional("away"), optional("visitor"),
                                   optional("visitor_points"), optional("away_division")};
    std::vector<CsvError> errors;
    const auto found = ReadColumns(both, wanted, errors);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Find(0), 2u);
    EXPECT_EQ(found->Find(1), 1u);
    EXPECT_EQ(found->Find(2), 3u);
    EXPECT_EQ(found->Find(3), std::nullopt);
    const auto visitors = ReadColumns({"home", "visitors"}, wanted, errors);
    ASSERT_TRUE(visitors);
    EXPECT_EQ(visitors->Find(0), std::nullopt);
    EXPECT_TRUE(errors.empty());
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

namespace gt {
namespace {

// Days since 1970-01-01 on both sides of every century in the years a season file may have, and
// the first and last days of those years, each read and written back; the days as Python's
// calendar gives them.
TEST(Season, DatesConvertBothWaysAcrossEveryCenturyInRange) {
    const std::pair<std::string_view, int> days[] = {
        {"1869-01-01", -36889}, {"1899-12-31", -25568}, {"1900-01-01", -25567},
        {"1900-02-28", -25509}, {"1900-03-01", -25508}, {"1969-12-31", -1},
        {"1970-01-01", 0},      {"1999-12-31", 10956},  {"2000-01-01", 10957},
        {"2000-02-29", 11016},  {"2000-03-01", 11017},  {"2099-12-31", 47481},
        {"2100-01-01", 47482},  {"2100-02-28", 47540},  {"2100-03-01", 47541},
        {"2199-12-31", 84005},  {"2200-01-01", 84006},  {"2200-02-28", 84064},
        {"2200-03-01", 84065},  {"2200-12-31", 84370}};
    for (const auto& [text, day] : days) {
        EXPECT_EQ(ParseDate(text), day) << text;
        EXPECT_EQ(DateText(day), text) << day;
    }
    // Outside the years of college football, and the days no calendar has (1900 and 2100 are
    // not leap years).
    for (const std::string_view refused :
         {"0000-01-01", "0000-02-29", "1868-12-31", "2201-01-01", "9999-12-31", "1900-02-29",
          "2100-02-29", "2023-02-29", "2025-13-01", "2025-04-31"}) {
        EXPECT_EQ(ParseDate(refused), std::nullopt) << refused;
    }
}

// The scores of a row: both, neither (a game still to play), or a fault, each named by its field.
TEST(Season, ScoresAreBothOrNeitherAndAtMost300) {
    const std::string header =
        "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
        "away_points,spread\n";
    struct Case {
        std::string_view points;  // home_points,away_points
        std::optional<bool> played;
        std::string fault;
    };
    const Case cases[] = {
        {"21,14", true, ""},
        {"0,300", true, ""},
        {",", false, ""},
        {"301,14", std::nullopt,
         "line 2, field 9 (home_points): \"301\" is above 300; no game's score is"},
        {"21,999999", std::nullopt,
         "line 2, field 10 (away_points): \"999999\" is above 300; no game's score is"},
        {"21,", std::nullopt,
         "line 2, field 10 (away_points): empty, but home_points is not; a game still to play has "
         "neither score"},
        {",7", std::nullopt,
         "line 2, field 9 (home_points): empty, but away_points is not; a game still to play has "
         "neither score"},
        {"-1,7", std::nullopt, "line 2, field 9 (home_points): \"-1\" is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        const SeasonRead read = SeasonFromCsv(header + "2025-09-01,1,regular,0,A,fbs,B,fcs," +
                                              std::string(c.points) + ",-3\n");
        if (c.played) {
            ASSERT_TRUE(read.errors.empty()) << DescribeCsvError(read.errors[0], read.header);
            ASSERT_EQ(read.games.size(), 1u);
            EXPECT_EQ(read.games[0].played, *c.played);
        } else {
            ASSERT_EQ(read.errors.size(), 1u);
            EXPECT_EQ(DescribeCsvError(read.errors[0], read.header), c.fault);
            EXPECT_TRUE(read.games.empty());
        }
    }
}

}  // namespace
}  // namespace gt

namespace gt {
namespace {

// The market's columns: read where the header has them, in any order and letter case, each
// empty for none; a file without them reads as before; a value that is not one is a fault.
TEST(Season, TheMarketColumnsAreReadWhereTheFileHasThem) {
    const std::string old_header =
        "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
        "away_points,spread";
    const std::string row = "2025-09-01,1,regular,0,A,fbs,B,fcs,21,14,-3";
    const SeasonRead old = SeasonFromCsv(old_header + "\n" + row + "\n");
    ASSERT_TRUE(old.errors.empty());
    EXPECT_FALSE(old.games[0].spread_open || old.games[0].total || old.games[0].total_open ||
                 old.games[0].home_moneyline || old.games[0].away_moneyline);

    const SeasonRead full = SeasonFromCsv(
        old_header + ",AWAY_MONEYLINE,spread_open,total,total_open,home_moneyline\n" + row +
        ",+130,-2.5,52.5,51,-150\n" + "2025-09-08,2,regular,0,B,fcs,A,fbs,3,7,PK,,,,,\n");
    ASSERT_TRUE(full.errors.empty()) << DescribeCsvError(full.errors[0], full.header);
    const Game& g = full.games[0];
    EXPECT_EQ(g.spread_open, -2.5);
    EXPECT_EQ(g.total, 52.5);
    EXPECT_EQ(g.total_open, 51.0);
    EXPECT_EQ(g.home_moneyline, -150);
    EXPECT_EQ(g.away_moneyline, 130);
    const Game& empty = full.games[1];
    EXPECT_FALSE(empty.spread_open || empty.total || empty.total_open || empty.home_moneyline ||
                 empty.away_moneyline);

    const std::string header = old_header + ",spread_open,total,home_moneyline\n";
    struct Case {
        std::string_view market;
        std::string fault;
    };
    const Case cases[] = {
        {"100,50,-110",
         "line 2, field 12 (spread_open): \"100\" is not a spread; it is below 100 points"},
        {"-3,301,-110",
         "line 2, field 13 (total): \"301\" is not a total; it is from 0 to 300 points"},
        {"-3,50,-99",
         "line 2, field 14 (home_moneyline): \"-99\" is not a money line; it is whole American "
         "odds, -100000 to -100 or 100 to 100000"},
        {"-3,50,-110.5",
         "line 2, field 14 (home_moneyline): \"-110.5\" is not a money line; it is whole American "
         "odds, -100000 to -100 or 100 to 100000"},
    };
    for (const Case& c : cases) {
        const SeasonRead read = SeasonFromCsv(header + row + "," + std::string(c.market) + "\n");
        ASSERT_EQ(read.errors.size(), 1u) << c.market;
        EXPECT_EQ(DescribeCsvError(read.errors[0], read.header), c.fault);
    }
}

// The reader keeps its own copy of each quoted field that holds a doubled quote, and a name is
// the same team however its text was quoted.
TEST(Season, QuotedNamesAreTeamsAsTheyRead) {
    const std::string header =
        "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
        "away_points,spread\r\n";
    const std::string first =
        "2025-09-01,1,regular,0,\"The \"\"A\"\" Team\",fbs,\"B \"\"2\"\"\",fcs,1,2,-3\r\n";
    const SeasonRead read = SeasonFromCsv(
        header + first +
        "2025-09-08,2,regular,0,\"C \"\"3\"\"\",fbs,\"The \"\"A\"\" Team\",fbs,1,2,\"+3.5\"\r\n");
    ASSERT_TRUE(read.errors.empty()) << DescribeCsvError(read.errors[0], read.header);
    ASSERT_EQ(read.games.size(), 2u);
    EXPECT_EQ(read.games[0].home, "The \"A\" Team");
    EXPECT_EQ(read.games[0].away, "B \"2\"");
    EXPECT_EQ(read.games[1].home, "C \"3\"");
    EXPECT_EQ(read.games[1].away, "The \"A\" Team");
    EXPECT_EQ(read.games[1].spread, 3.5);
    EXPECT_EQ(read.games[1].spread_text, "+3.5");
    const SeasonRead moved = SeasonFromCsv(
        header + first + "2025-09-08,2,regular,0,C,fbs,The \"\"A\"\" Team,fcs,1,2,\r\n" +
        "2025-09-08,2,regular,0,C,fbs,\"The \"\"A\"\" Team\",fcs,1,2,\r\n");
    std::vector<std::string> said;
    for (const CsvError& e : moved.errors) said.push_back(DescribeCsvError(e, moved.header));
    const std::vector<std::string> expected = {
        "line 3, field 7 (away): a quote in a field that does not begin with one (enclose the "
        "field in quotes and write the quote twice: \"\")",
        "line 4, field 8 (away_division): \"The \"A\" Team\" is in another division on line 2",
    };
    EXPECT_EQ(said, expected);
}

// A name is checked each time until it has been seen with a good division; the faults of the
// table (the empty line) and of the rows come in the order of their lines.
TEST(Season, EachFaultOfARowComesInTheOrderOfTheLines) {
    const SeasonRead read = SeasonFromCsv(kHeader + "2025-09-01,1,regular,0,A,fbx,B,fbs,1,2,\n" +
                                          "2025-09-01,1,regular,0,A,fcs,C,fbs,1,2,\n\n" +
                                          "2025-09-08,2,regular,0,A\tB,fbs,C,fbs,1,2,\n" +
                                          "2025-09-15,3,regular,0,A\tB,fbs,A,fbs,1,2,\n" +
                                          "2025-09-15,3,regular,0,D,fbs,A,fbs,1,2,x\n");
    std::vector<std::string> said;
    for (const CsvError& e : read.errors) said.push_back(DescribeCsvError(e, read.header));
    const std::vector<std::string> expected = {
        "line 2, field 6 (home_division): \"fbx\" is not a division; it is fbs or fcs",
        "line 4: empty line",
        "line 5, field 5 (home): \"A\\x09B\" holds a control character",
        "line 6, field 5 (home): \"A\\x09B\" holds a control character",
        "line 6, field 8 (away_division): \"A\" is in another division on line 3",
        "line 7, field 8 (away_division): \"A\" is in another division on line 3",
        "line 7, field 11 (spread): \"x\" is not a spread (points with an optional sign and "
        "decimal point, or PK)",
    };
    EXPECT_EQ(said, expected);
}

// A number is read exactly as the C library reads its text, sign and all.
TEST(Season, NumbersReadAsTheCLibraryReadsThem) {
    for (const std::string text :
         {"0", "-0", "+0", "7", "-3.5", "+3.5", "007.50", "0.1", "-99.99999999", "123456789012",
          "0.0000000001", "52.3", "-2.675"}) {
        std::string problem;
        const std::optional<double> value = ParseDecimal(text, problem);
        ASSERT_TRUE(value) << text << ": " << problem;
        const double expected = std::strtod(text.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&*value, &expected, sizeof expected), 0) << text;
    }
    std::string problem;
    for (const std::string text : {"", "-", "+", ".5", "5.", "1e2", "0x10", " 1", "1 ", "+-1",
                                   "1234567890123", "1.2.3", "nan", "inf"}) {
        EXPECT_FALSE(ParseDecimal(text, problem)) << text;
    }
}

}  // namespace
}  // namespace gt
