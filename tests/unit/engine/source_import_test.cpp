// The data service's games and lines exports turned into a season file: the real 2025 exports
// give the bundled season byte for byte, the rules on small files, and each kind of bad input
// reported with its file, line and field.
#include "engine/source_import.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace gt {
namespace {

std::string ReadSourceFile(const std::string& relative) {
    std::ifstream in(std::string(GRIDTIP_SOURCE_DIR) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in) << relative;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

SourceConversion Convert(const std::string& games, const std::string& lines,
                         bool upcoming = false) {
    const CsvTable g = ReadCsvTable(games);
    const CsvTable l = ReadCsvTable(lines);
    EXPECT_TRUE(g.errors.empty()) << g.errors.front().message;
    EXPECT_TRUE(l.errors.empty()) << l.errors.front().message;
    return ConvertSource(g, l, upcoming);
}

TEST(SourceImport, TheExportsOf2025GiveTheBundledSeasonByteForByte) {
    const SourceConversion c = Convert(ReadSourceFile("tests/fixtures/cfbd/games_2025.csv"),
                                       ReadSourceFile("tests/fixtures/cfbd/lines_2025.csv"));
    ASSERT_TRUE(c.Good()) << (c.games_errors.empty() ? c.lines_errors : c.games_errors)[0].message;
    EXPECT_EQ(c.games.size(), 1625u);
    EXPECT_EQ(c.with_line, 1597u);
    EXPECT_EQ(c.to_play, 0u);
    const std::string expected = ReadSourceFile("data/seasons/season_2025.csv");
    const std::string written = SourceGamesToCsv(c.games);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
    // Two games worked by hand from their three books each: Tulsa's closes -9, -9.5, -9.5, opens
    // -8.5, -7.5, -7.5, totals 56.5 (three), opening totals 59.5 and 60.5, money lines -330,
    // -320, -325 and 265, 260, 260; Arizona State's opener of 0 is not flipped (not 3 from zero).
    EXPECT_NE(written.find("\n2025-11-29,14,regular,0,Tulsa,fbs,UAB,fbs,24,31,-9.5,-7.5,56.5,60,"
                           "-325,260\n"),
              std::string::npos);
    EXPECT_NE(written.find("\n2025-11-29,14,regular,0,Arizona State,fbs,Arizona,fbs,7,23,2,1.5,"
                           "48.5,49.25,102,-122\n"),
              std::string::npos);
    EXPECT_EQ(c.openers_left_out, 35u);
    EXPECT_EQ(c.total_openers_left_out, 10u);
    // Every row of the export is either a kept game or counted as skipped.
    EXPECT_EQ(c.games.size() + c.not_division_one + c.unplayed, 3831u);
}

constexpr std::string_view kGamesHeader =
    "game_id,season,week,season_type,start_date,neutral_site,conference_game,home_team,"
    "home_conference,home_points,away_team,away_conference,away_points,excitement_index\n";
constexpr std::string_view kLinesHeader =
    "game_id,season,week,home_team,away_team,provider,spread\n";
constexpr std::string_view kSeasonHeader =
    "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
    "away_points,spread,spread_open,total,total_open,home_moneyline,away_moneyline\n";

TEST(SourceImport, KeepsDivisionOneGamesWithTheirScoresInDateAndIdOrder) {
    const std::string games =
        std::string(kGamesHeader) +
        // Delaware is in the CAA here and in Conference USA below: FBS all season.
        "100,2025,2,regular,2025-09-06T23:30:00.000Z,False,True,Delaware,CAA,21.0,Villanova,CAA,"
        "14.0,\n"
        // The same date in UTC; 99 before 100 as numbers, not as text.
        "99,2025,2,regular,2025-09-06T16:00:00.000Z,True,False,Miami,ACC,35,San Jos\xC3\xA9 "
        "State,Mountain West,3,1.5\n"
        "7,2025,1,regular,2025-08-30T01:00:00.000Z,1,False,Delaware,Conference USA,0,"
        "Sioux Falls,NSIC,7,\n"  // a Division II visitor
        "8,2025,14,postseason,2025-12-20T20:00:00.000Z,false,False,UAlbany,CAA,,Villanova,"
        "CAA,,\n"  // not played yet
        "5,2025,1,regular,2025-08-29T23:00:00.000Z,yes,False,Massachusetts,FBS Independents,"
        "10,Harvard,Ivy,17,\n";
    const std::string lines = std::string(kLinesHeader) +
                              "100,2025,2,Delaware,Villanova,A,-7.0\n"
                              "100,2025,2,Delaware,Villanova,B,-6.5\n"
                              "100,2025,2,Delaware,Villanova,C,-3\n"
                              "99,2025,2,Miami,San Jose State,A,-20.5\n"
                              "99,2025,2,Miami,San Jose State,B,\n"
                              "99,2025,2,Miami,San Jose State,C,-21.0\n"
                              "7,2025,1,Delaware,Sioux Falls,A,-40\n"
                              "5,2025,1,UMass,Harvard,A,3.5\n"
                              "5,2025,1,UMass,Harvard,B,-3.5\n";
    const std::string header(kSeasonHeader);

    const SourceConversion c = Convert(games, lines);
    ASSERT_TRUE(c.Good());
    EXPECT_EQ(SourceGamesToCsv(c.games),
              header +
                  "2025-08-29,1,regular,1,UMass,fbs,Harvard,fcs,10,17,0,,,,,\n"
                  "2025-09-06,2,regular,1,Miami (FL),fbs,San Jose State,fbs,35,3,-20.75,,,,,\n"
                  "2025-09-06,2,regular,0,Delaware,fbs,Villanova,fcs,21,14,-6.5,,,,,\n");
    EXPECT_EQ(c.not_division_one, 1u);
    EXPECT_EQ(c.unplayed, 1u);
    EXPECT_EQ(c.with_line, 3u);

    // This week's slate: the game still to play, with empty points and no line.
    const SourceConversion next = Convert(games, lines, true);
    ASSERT_TRUE(next.Good());
    ASSERT_EQ(next.games.size(), 4u);
    EXPECT_EQ(next.to_play, 1u);
    EXPECT_EQ(next.unplayed, 0u);
    EXPECT_EQ(SourceGamesToCsv({next.games.back()}),
              header + "2025-12-20,14,postseason,0,Albany,fcs,Villanova,fcs,,,,,,,,\n");

    // What is written is a season file the other commands read as it stands.
    const SeasonRead back = SeasonFromCsv(SourceGamesToCsv(c.games));
    ASSERT_TRUE(back.errors.empty()) << back.errors[0].message;
    ASSERT_EQ(back.games.size(), 3u);
    EXPECT_EQ(back.games[1].spread, -20.75);
}

// A game with one score is neither a result nor a game still to play: never kept, with
// --upcoming or without, and counted as unscored.
TEST(SourceImport, AGameWithOneScoreIsNeverKept) {
    const std::string games = std::string(kGamesHeader) +
                              "1,2025,1,regular,2025-08-30,False,True,Alpha,SEC,21,Beta,SEC,14,\n"
                              "2,2025,2,regular,2025-09-06,False,True,Alpha,SEC,,Beta,SEC,,\n"
                              "3,2025,2,regular,2025-09-06,False,True,Gamma,SEC,10,Delta,SEC,,\n"
                              "4,2025,2,regular,2025-09-06,False,True,Delta,SEC,,Gamma,SEC,3.0,\n";
    const std::string lines = std::string(kLinesHeader) + "1,2025,1,Alpha,Beta,A,-3\n";
    struct Case {
        bool upcoming;
        std::size_t kept, to_play, unscored;
    };
    for (const Case& k : {Case{false, 1, 0, 3}, Case{true, 2, 1, 2}}) {
        const SourceConversion c = Convert(games, lines, k.upcoming);
        ASSERT_TRUE(c.Good()) << k.upcoming;
        EXPECT_EQ(c.games.size(), k.kept) << k.upcoming;
        EXPECT_EQ(c.to_play, k.to_play) << k.upcoming;
        EXPECT_EQ(c.unplayed, k.unscored) << k.upcoming;
        for (const SourceGame& g : c.games) {
            EXPECT_EQ(g.home_points.has_value(), g.away_points.has_value()) << g.game_id;
            EXPECT_TRUE(g.game_id == 1 || g.game_id == 2) << g.game_id;
        }
    }
}

TEST(SourceImport, NeutralSiteAndNamesThatNeedQuoting) {
    struct Case {
        std::string_view neutral;
        char expected;
    };
    for (const Case& k : std::initializer_list<Case>{{"True", '1'},
                                                     {"true", '1'},
                                                     {"1", '1'},
                                                     {"yes", '1'},
                                                     {"t", '1'},
                                                     {"False", '0'},
                                                     {"false", '0'},
                                                     {"0", '0'},
                                                     {"no", '0'},
                                                     {"f", '0'},
                                                     {"", '0'}}) {
        const std::string games = std::string(kGamesHeader) + "1,2025,1,regular,2025-08-30," +
                                  std::string(k.neutral) +
                                  ",False,\"Alpha, North\",SEC,1,Beta,SEC,2,\n";
        const SourceConversion c = Convert(games, std::string(kLinesHeader) + "1,2025,1,a,b,X,\n");
        ASSERT_TRUE(c.Good()) << k.neutral;
        EXPECT_EQ(SourceGamesToCsv(c.games).substr(kSeasonHeader.size()),
                  std::string("2025-08-30,1,regular,") + k.expected +
                      ",\"Alpha, North\",fbs,Beta,fbs,1,2,,,,,,\n")
            << k.neutral;
    }
}

TEST(SourceImport, MedianSpreadIsExactAndShort) {
    struct Case {
        std::vector<std::string_view> spreads;
        std::string_view expected;
    };
    for (const Case& k : std::initializer_list<Case>{
             {{"-3.5"}, "-3.5"},
             {{"7.0"}, "7"},
             {{"-0.0"}, "0"},
             {{"+2.5", "3"}, "2.75"},
             {{"-3.3", "-3.4"}, "-3.35"},  // exact where doubles would give -3.3499999999999996
             {{"-0.001", "-0.002"}, "-0.0015"},
             {{"10", "-10", "1", "2"}, "1.5"},
             {{"99.999"}, "99.999"},
         }) {
        std::vector<std::int64_t> values;
        for (const std::string_view s : k.spreads) {
            const auto v = ParseSourceSpread(s);
            ASSERT_TRUE(v) << s;
            values.push_back(*v);
        }
        EXPECT_EQ(MedianSpreadText(values), k.expected) << k.spreads.front();
    }
    for (const std::string_view bad :
         {"", "-", "1.", ".5", "1.2345", "1e1", " 3", "3 ", "PK", "--3", "0x10", "1234567"}) {
        EXPECT_FALSE(ParseSourceSpread(bad)) << bad;
    }
    EXPECT_EQ(MedianSpreadText({}), "");
}

TEST(SourceImport, TheReportLineCountsWhatWasKeptAndWhy) {
    struct Case {
        std::size_t kept, with_line, to_play, outside, unplayed;
        std::string_view says;
    };
    for (const Case& k : std::initializer_list<Case>{
             {1625, 1597, 0, 2206, 0,
              "Kept 1625 games (1597 with a line); skipped 2206 outside Division I"},
             {1, 0, 0, 0, 0, "Kept 1 game (0 with a line)"},
             {40, 38, 0, 1, 12,
              "Kept 40 games (38 with a line); skipped 1 outside Division I, "
              "12 unscored"},
             {52, 50, 52, 0, 0, "Kept 52 games (50 with a line, 52 to play)"},
             {3, 3, 0, 0, 2, "Kept 3 games (3 with a line); skipped 2 unscored"},
         }) {
        SourceConversion c;
        c.games.resize(k.kept);
        c.with_line = k.with_line;
        c.to_play = k.to_play;
        c.not_division_one = k.outside;
        c.unplayed = k.unplayed;
        EXPECT_EQ(SourceReport(c), k.says);
    }
    // What was left out of the market's medians, each kind said only when there is some.
    SourceConversion c;
    c.games.resize(2);
    c.with_line = 2;
    c.openers_left_out = 1;
    EXPECT_EQ(SourceReport(c),
              "Kept 2 games (2 with a line); left out as errors of the export: 1 opening spread");
    c.unplayed = 1;
    c.total_openers_left_out = 2;
    c.totals_out_of_range = 3;
    EXPECT_EQ(SourceReport(c),
              "Kept 2 games (2 with a line); skipped 1 unscored; left out as errors of the "
              "export: 1 opening spread, 2 opening totals, 3 totals");
}

// The market's columns of one game from its books: each the median over the books that have it,
// money lines through decimal odds, and the openers that are errors of the export left out.
TEST(SourceImport, TheMarketColumnsAreMediansOverTheBooksWithoutTheOpenersInError) {
    using P = std::optional<std::int64_t>;
    using M = std::optional<int>;
    const P no;
    const M none;
    struct Case {
        std::string_view what;
        std::vector<BookLine> books;  // spread, spread_open, total, total_open, money lines
        std::array<std::string_view, 6> columns;  // spread, spread_open, ..., away_moneyline
        std::size_t openers_out = 0, total_openers_out = 0;
    };
    const Case cases[] = {
        {"one book",
         {{-3000, -2500, 52500, 51000, -150, 130}},
         {"-3", "-2.5", "52.5", "51", "-150", "130"}},
        {"an even count: the mean of the middle two",
         {{-3000, -2000, 50000, 49000, none, none}, {-4000, -3000, 51000, 50000, none, none}},
         {"-3.5", "-2.5", "50.5", "49.5", "", ""}},
        // In decimal odds 1.952 and 2.05 have their mean at even money; as American odds the
        // mean of -105 and +105 would be 0, which is no price.
        {"money lines of both signs",
         {{no, no, no, no, -105, 105}, {no, no, no, no, 105, -105}},
         {"", "", "", "", "100", "100"}},
        {"two favourites and two underdogs: 1.5 and 1.333 give 1.417, that is -240",
         {{no, no, no, no, -200, 200}, {no, no, no, no, -300, 300}},
         {"", "", "", "", "-240", "250"}},
        {"three books, the middle price",
         {{no, no, no, no, -110, 100}, {no, no, no, no, -120, -110}, {no, no, no, no, 100, -120}},
         {"", "", "", "", "-110", "-110"}},
        {"missing fields: each median over the books that have it",
         {{-3000, no, no, 48000, none, 120}, {no, -3500, 47500, no, -140, none}},
         {"-3", "-3.5", "47.5", "48", "-140", "120"}},
        {"no book has any", {{no, no, no, no, none, none}}, {"", "", "", "", "", ""}},
        {"10 points from its own close is out; 9.5 stays",
         {{-3000, -13000, no, no, none, none}, {-3000, -12500, no, no, none, none}},
         {"-3", "-12.5", "", "", "", ""},
         1},
        {"a sign flipped against its close, both 3 from zero, is out; a close of 2.5 keeps it",
         {{-3500, 3000, no, no, none, none},
          {-2500, 3000, no, no, none, none},
          {-3000, -3000, no, no, none, none}},
         {"-3", "0", "", "", "", ""},
         1},
        {"a book whose close is more than 3 from the game's median close",
         {{-3000, -4000, no, no, none, none},
          {-3500, no, no, no, none, none},
          {-10000, -10000, no, no, none, none}},
         {"-3.5", "-4", "", "", "", ""},
         1},
        {"totals: 15 from its close is out, 14.5 stays; a book's total far from the median",
         {{no, no, 50000, 65000, none, none},
          {no, no, 50000, 64500, none, none},
          {no, no, 44000, 44000, none, none}},
         {"", "", "50", "64.5", "", ""},
         0,
         2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SourceGame g;
        SourceConversion c;
        SummariseBooks(k.books, g, c);
        EXPECT_EQ((std::array<std::string_view, 6>{g.spread, g.spread_open, g.total, g.total_open,
                                                   g.home_moneyline, g.away_moneyline}),
                  k.columns);
        EXPECT_EQ(c.openers_left_out, k.openers_out);
        EXPECT_EQ(c.total_openers_left_out, k.total_openers_out);
        EXPECT_EQ(c.with_line, g.spread.empty() ? 0u : 1u);
    }
    // One book's price comes back as it was, for every price the exports hold.
    for (const int price : {-100000, -50000, -10000, -1225, -142, -110, -105, -101, 100, 101, 105,
                            110, 142, 1225, 5000}) {
        EXPECT_EQ(MedianMoneylineText({price}), std::to_string(price));
    }
}

// A small pair of exports, each case changing one line (or adding one) and finding its fault.
TEST(SourceImport, BadInputIsReportedWithItsFileLineAndField) {
    const std::vector<std::string> base_games = {
        std::string(kGamesHeader.substr(0, kGamesHeader.size() - 1)),
        "1,2025,1,regular,2025-08-30T16:00:00.000Z,False,True,Alpha,SEC,21,Beta,SEC,14,",
        "2,2025,1,regular,2025-08-30T19:00:00.000Z,False,True,Gamma,Big Sky,10,Delta,Big Sky,7,",
        // A Division II home team: nothing else of its row matters.
        "3,2025,0,spring,soon,maybe,False,Omega,NSIC,x,Alpha,SEC,-1,"};
    const std::vector<std::string> base_lines = {
        std::string(kLinesHeader.substr(0, kLinesHeader.size() - 1)), "1,2025,1,Alpha,Beta,A,-3",
        "2,2025,1,Gamma,Delta,A,2.5"};
    const auto text = [](const std::vector<std::string>& rows) {
        std::string out;
        for (const std::string& r : rows) out += r + "\n";
        return out;
    };
    {
        const SourceConversion good = Convert(text(base_games), text(base_lines));
        ASSERT_TRUE(good.Good());
        ASSERT_EQ(good.games.size(), 2u);
    }
    const std::string long_name(25, 'x');
    struct Case {
        char file;          // which export the change is in: g or l
        std::size_t index;  // the row changed (0 the header), or past the end for a new one
        std::string row;
        std::size_t line, field;  // of the fault, in the same file
        std::string_view says;
    };
    const std::vector<Case> cases = {
        {'g', 0,
         "game_id,season,week,season_type,start_date,neutral_site,conference_game,home_team,"
         "home_conference,home_points,away_team,away_conference,away_score,x",
         1, 0, "no column \"away_points\""},
        {'l', 0, "game_id,season,week,home_team,away_team,provider,spread_open", 1, 0,
         "no column \"spread\""},
        {'g', 1, "1,2025,1,regular,2025-08-30,False,True,Alpha,SEC,21.5,Beta,SEC,14,", 2, 10,
         "\"21.5\" is not a score"},
        {'g', 2, "2,2025,1,regular,2025-08-30,False,True,Gamma,Big Sky,10,Delta,Big Sky,-7,", 3, 13,
         "\"-7\" is not a score"},
        {'g', 2, "2,2025,1,regular,2025-08-30,False,True,Gamma,Big Sky,ten,Delta,Big Sky,7,", 3, 10,
         "\"ten\" is not a score"},
        {'g', 2, "2,2025,1,regular,2025-08-30,False,True,Gamma,Big Sky,301.0,Delta,Big Sky,7,", 3,
         10, "\"301.0\" is above 300; no game's score is"},
        {'g', 1, "1,2025,0,regular,2025-08-30,False,True,Alpha,SEC,21,Beta,SEC,14,", 2, 3,
         "\"0\" is not a week"},
        {'g', 1, "1,2025,1,spring,2025-08-30,False,True,Alpha,SEC,21,Beta,SEC,14,", 2, 4,
         "neither regular nor postseason"},
        {'g', 1, "1,2025,1,regular,30/08/2025,False,True,Alpha,SEC,21,Beta,SEC,14,", 2, 5,
         "does not begin with a date"},
        {'g', 1, "1,2025,1,regular,2025-08-30,TRUE,True,Alpha,SEC,21,Beta,SEC,14,", 2, 6,
         "\"TRUE\" is neither true nor false"},
        {'g', 1, "x1,2025,1,regular,2025-08-30,False,True,Alpha,SEC,21,Beta,SEC,14,", 2, 1,
         "\"x1\" is not a game_id"},
        {'g', 2, "1,2025,1,regular,2025-08-30,False,True,Gamma,Big Sky,10,Delta,Big Sky,7,", 3, 1,
         "game 1 is also on line 2"},
        {'g', 2, "2,2024,1,regular,2025-08-30,False,True,Gamma,Big Sky,10,Delta,Big Sky,7,", 3, 2,
         "\"2024\" is not the season of line 2 (2025)"},
        {'g', 1, "1,2025,1,regular,2025-08-30,False,True," + long_name + ",SEC,21,Beta,SEC,14,", 2,
         8, "has 25 characters; at most 24"},
        {'g', 1, "1,2025,1,regular,2025-08-30,False,True,Alpha,SEC,21,Hawai\xCA\xBBi,SEC,14,", 2,
         11, "is not ASCII"},
        {'g', 1, "1,2025,1,regular,2025-08-30,False,True,Alpha,SEC,21,\"Be\tta\",SEC,14,", 2, 11,
         "control character"},
        {'g', 1, "1,2025,1,regular,2025-08-30,False,True,Alpha,SEC,21,Alpha,SEC,14,", 2, 11,
         "cannot play itself"},
        // A name a spreadsheet would run as a formula.
        {'g', 1,
         "1,2025,1,regular,2025-08-30,False,True,\"=HYPERLINK(\"\"x\"\")\",SEC,21,Beta,SEC,14,", 2,
         8, "begins with =, +, - or @, which a spreadsheet takes for a formula"},
        {'g', 1, "1,2025,1,regular,2025-08-30,False,True,Alpha,SEC,21,+Beta,SEC,14,", 2, 11,
         "begins with =, +, - or @"},
        {'g', 1, "1,2025,1,regular,2025-08-30,False,True,-Alpha,SEC,21,Beta,SEC,14,", 2, 8,
         "begins with =, +, - or @"},
        {'g', 1, "1,2025,1,regular,2025-08-30,False,True,Alpha,SEC,21,@Beta,SEC,14,", 2, 11,
         "begins with =, +, - or @"},
        {'g', 1, "1,2025,1,regular,2025-08-30,False,True,Alpha,SEC,21,\"\rBeta\",SEC,14,", 2, 11,
         "control character"},
        {'g', 0,
         "game_id,season,week,season_type,start_date,neutral_site,conference_game,home_team,"
         "home_conference,home_points,away_team,away_conference,away_points,HOME_TEAM",
         1, 14, "the column \"HOME_TEAM\" is also field 8; a header names each column once"},
        {'l', 0, "game_id,season,week,home_team,spread,provider,spread", 1, 7,
         "the column \"spread\" is also field 5"},
        {'l', 1, "1,2024,1,Alpha,Beta,A,-3", 2, 2,
         "\"2024\" is not the season of the games file (2025)"},
        {'l', 1, "1,2025,1,Alpha,Beta,A,-3.1415", 2, 7, "is not a spread"},
        {'l', 1, "1,2025,1,Alpha,Beta,A,-100", 2, 7, "below 100 points"},
        {'l', 1, "one,2025,1,Alpha,Beta,A,-3", 2, 1, "\"one\" is not a game_id"},
        {'l', 1, "1,twenty,1,Alpha,Beta,A,-3", 2, 2, "\"twenty\" is not a season"},
    };
    for (const Case& k : cases) {
        std::vector<std::string> games = base_games, lines = base_lines;
        std::vector<std::string>& changed = k.file == 'g' ? games : lines;
        if (k.index < changed.size()) {
            changed[k.index] = k.row;
        } else {
            changed.push_back(k.row);
        }
        const SourceConversion c = Convert(text(games), text(lines));
        const auto& faults = k.file == 'g' ? c.games_errors : c.lines_errors;
        const auto& others = k.file == 'g' ? c.lines_errors : c.games_errors;
        EXPECT_TRUE(c.games.empty()) << k.row;
        EXPECT_TRUE(others.empty()) << k.row;
        ASSERT_EQ(faults.size(), 1u) << k.row;
        EXPECT_EQ(faults[0].line, k.line) << k.row;
        EXPECT_EQ(faults[0].field, k.field) << k.row;
        EXPECT_NE(faults[0].message.find(k.says), std::string::npos) << faults[0].message;
    }
}

TEST(SourceImport, AFileOfAnotherSeasonIsOneFault) {
    std::string games(kGamesHeader), lines(kLinesHeader);
    for (int id = 1; id <= 300; ++id) {
        const std::string n = std::to_string(id);
        games += n + ",2025,1,regular,2025-08-30,False,True,A" + n + ",SEC,1,B" + n + ",SEC,2,\n";
        lines += std::to_string(1000 + id) + ",2024,1,x,y,A,-3\n";
    }
    const SourceConversion c = Convert(games, lines);
    EXPECT_TRUE(c.games_errors.empty());
    ASSERT_EQ(c.lines_errors.size(), 2u);
    EXPECT_EQ(c.lines_errors[0].message,
              "\"2024\" is not the season of the games file (2025); nor are 299 rows after it");
    EXPECT_EQ(c.lines_errors[1].line, 2u);
    EXPECT_EQ(c.lines_errors[1].field, 1u);
    EXPECT_NE(c.lines_errors[1].message.find("no game_id of this file is in the games file"),
              std::string::npos);
    // The right season but the games of another year: the ids alone give it away.
    std::string other(kLinesHeader);
    for (int id = 1; id <= 3; ++id) other += std::to_string(1000 + id) + ",2025,1,x,y,A,-3\n";
    const SourceConversion d = Convert(games, other);
    ASSERT_EQ(d.lines_errors.size(), 1u);
    EXPECT_NE(d.lines_errors[0].message.find("no game_id"), std::string::npos);
    // A lines file of only some of the games is fine: the rest have no line.
    const SourceConversion e =
        Convert(games, std::string(kLinesHeader) + "7,2025,1,x,y,A,-3\n9999,2025,1,x,y,A,-3\n");
    ASSERT_TRUE(e.Good());
    EXPECT_EQ(e.with_line, 1u);
}

}  // namespace
}  // namespace gt
