// The pick sheet: games from any CSV with home, away and spread columns, predicted through the
// screen's conversions and decisions, the bets first; teams the ratings lack skipped and listed
// once; weeks chosen as the backtest counts them; past games graded.
#include "engine/slate.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/backtest.hpp"
#include "engine/season_file.hpp"
#include "engine/slate_sheet.hpp"

namespace gt {
namespace {

TeamRecord Team(const std::string& name, int off, int def, int hf, int hd, int rd, int rf) {
    TeamRecord r;
    SetTeamName(r, name);
    r.Offense = static_cast<std::int16_t>(off);
    r.Defense = static_cast<std::int16_t>(def);
    r.HF = static_cast<std::int16_t>(hf);
    r.HD = static_cast<std::int16_t>(hd);
    r.RD = static_cast<std::int16_t>(rd);
    r.RF = static_cast<std::int16_t>(rf);
    return r;
}

const std::vector<TeamRecord> kTeams = {
    Team("Strong", 40, 40, 1, 0, 0, 1), Team("Middle", 25, 25, 0, 1, 1, 0),
    Team("Weak", 10, 10, 0, 0, 1, 0), Team("Southeast Missouri State", 20, 20, 1, 1, 1, 1),
    Team("Northern Illinois", 30, 30, 1, 1, 1, 1)};

std::vector<std::size_t> Lines(const Slate& slate) {
    std::vector<std::size_t> lines;
    for (const SlateGame& g : slate.games) lines.push_back(g.line);
    return lines;
}

TEST(Slate, PicksEveryGameAsTheScreenWouldTheBetsFirstByRuleThenEdge) {
    const std::string csv =
        "venue,HOME,Away,spread,note\n"
        "x,Weak,Strong,,a\n"       // no line: shown, never bet, last
        "x,Strong,Middle,-29,b\n"  // margin 30 against 29: edge +1, rule 1
        "x,middle,Weak,-35.5,c\n"  // margin 30 against 35.5: edge -5.5, rule 5 (Weak is RD)
        "x,Weak,Middle,12,d\n"     // visitor favoured by 12, margin 30: edge -18, no RF
        "x,Strong,Weak,-10,e\n"    // margin 60 against 10: edge +50, rule 1
        "x,Weak,Middle,PK,f\n"     // a pick 'em: Middle predicted to win, RD: rule 3
        "x,Middle,Weak,-45,g\n";   // margin 30 against 45: edge -15, rule 5
    const Slate slate = BuildSlate(kTeams, csv, {});
    EXPECT_TRUE(slate.errors.empty()) << slate.errors.front().message;
    EXPECT_EQ(Lines(slate), (std::vector<std::size_t>{6, 3, 7, 8, 4, 5, 2}));
    const std::vector<int> rules = {1, 1, 3, 5, 5, 0, 0};
    for (std::size_t i = 0; i < slate.games.size(); ++i) {
        EXPECT_EQ(slate.games[i].decision.rule, rules[i]) << slate.games[i].line;
    }
    EXPECT_EQ(slate.games[0].edge, 50);
    EXPECT_EQ(slate.games[3].edge, -15);
    EXPECT_EQ(slate.games[3].home, "Middle");  // the ratings file's spelling
    EXPECT_EQ(*slate.games[2].spread, 0);
    EXPECT_FALSE(slate.games[6].spread);
    EXPECT_EQ(slate.games[6].decision.bet, BetPick::None);

    // Each decision is RecommendBet on the inputs the screen would read.
    for (const SlateGame& g : slate.games) {
        if (!g.spread) continue;
        const auto record = [](const std::string& name) {
            for (const TeamRecord& t : kTeams) {
                if (CsvTeamName(t) == name) return t;
            }
            return TeamRecord{};
        };
        const TeamRecord h = record(g.home), a = record(g.away);
        MatchupInputs in;
        in.homeOff = h.Offense;
        in.homeDef = h.Defense;
        in.homeHF = h.HF;
        in.homeHD = h.HD;
        in.visOff = a.Offense;
        in.visDef = a.Defense;
        in.visRd = a.RD;
        in.visRF = a.RF;
        in.homeFav = *g.spread < 0 ? -*g.spread : 0;
        in.visFav = *g.spread > 0 ? *g.spread : 0;
        EXPECT_EQ(g.decision.bet, RecommendBet(in)) << g.line;
        EXPECT_EQ(g.decision.winner, PredictWinner(in)) << g.line;
    }
}

TEST(Slate, GamesWithATeamTheRatingsLackAreSkippedAndListedOnce) {
    const std::string csv =
        "home,visitor,spread\n"       // visitor stands for away
        "Strong,Norfolk State,-30\n"  // skipped
        "Norfolk State,Weak,3\n"      // skipped: the same team, counted twice
        "Strongg,Howard,-7\n"         // both unknown: one game skipped, two teams
        "Strong,Weak,-20\n"           // picked
        "Weak,Mid,x\n"                // a fault: picked by its beginning, but the spread
        "Northern,Strong,1\n"         // ambiguous? no: one team begins with it
        "Weak,Weak,1\n";              // a fault: a team cannot play itself
    const Slate slate = BuildSlate(kTeams, csv, {});
    EXPECT_EQ(Lines(slate), (std::vector<std::size_t>{5, 7}));
    EXPECT_EQ(slate.games[1].home, "Northern Illinois");
    EXPECT_EQ(slate.skipped, 3u);
    ASSERT_EQ(slate.unknown.size(), 3u);
    EXPECT_EQ(slate.unknown[0].name, "Norfolk State");
    EXPECT_EQ(slate.unknown[0].games, 2u);
    EXPECT_EQ(slate.unknown[0].first_line, 2u);
    EXPECT_TRUE(slate.unknown[0].similar.empty());
    EXPECT_EQ(slate.unknown[1].name, "Strongg");
    EXPECT_EQ(slate.unknown[1].similar, (std::vector<std::string>{"Strong"}));
    EXPECT_EQ(slate.unknown[2].name, "Howard");
    ASSERT_EQ(slate.errors.size(), 2u);
    EXPECT_EQ(slate.errors[0].line, 6u);
    EXPECT_EQ(slate.errors[0].field, 3u);
    EXPECT_EQ(slate.errors[1].line, 8u);
    EXPECT_EQ(slate.errors[1].field, 2u);
    EXPECT_NE(slate.errors[1].message.find("cannot play itself"), std::string::npos);

    const std::string report = UnknownTeamsReport(slate, "GTPSCF93.DAT");
    EXPECT_EQ(report,
              "3 games skipped, with teams not among the 195 of GTPSCF93.DAT:\n"
              "  Norfolk State (2 games from line 2), Strongg (line 4; nearest name Strong),\n"
              "  Howard (line 4)\n");
    EXPECT_EQ(UnknownTeamsReport(BuildSlate(kTeams, "home,away,spread\nWeak,Strong,3\n", {}), "x"),
              "");

    // A name that begins two listed teams is a fault of its line, not an unknown team.
    const Slate two =
        BuildSlate({Team("Miami (FL)", 1, 1, 0, 0, 0, 0), Team("Miami (OH)", 1, 1, 0, 0, 0, 0),
                    Team("Army", 1, 1, 0, 0, 0, 0)},
                   "home,away,spread\nMiami,Army,-3\n", {});
    ASSERT_EQ(two.errors.size(), 1u);
    EXPECT_NE(two.errors[0].message.find("begins more than one team: Miami (FL), Miami (OH)"),
              std::string::npos);
    EXPECT_EQ(two.skipped, 0u);
}

// Thousands of teams the ratings lack: one search table for all of them, and a report that
// names each once, most games first, wrapped to 80 columns, and counts those past the most it
// lists.
TEST(Slate, TheSkipReportOfManyUnknownTeamsIsWrappedAndBounded) {
    std::string csv = "home,away,spread\n";
    const std::size_t teams = kMostUnknownTeamsListed + 50;
    for (std::size_t i = 0; i < teams; ++i) {
        csv += "Team " + std::to_string(i) + ",Strong,-3\n";
    }
    csv += "Team 7,Weak,-3\n";  // Team 7 plays twice: listed first
    const Slate slate = BuildSlate(kTeams, csv, {});
    EXPECT_EQ(slate.skipped, teams + 1);
    ASSERT_EQ(slate.unknown.size(), teams);
    const std::string report = UnknownTeamsReport(slate, "x.DAT");
    std::istringstream lines(report);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, std::to_string(teams + 1) +
                        " games skipped, with teams not among the 195 of "
                        "x.DAT:");
    std::string listed;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 80u) << line;
        EXPECT_EQ(line.rfind("  ", 0), 0u) << line;
        listed += line.substr(1);
    }
    EXPECT_EQ(listed.find(" Team 7 (2 games from line 9),"), 0u) << listed;
    for (std::size_t i = 0; i < teams; ++i) {
        const std::string item = " Team " + std::to_string(i) + " (";
        const bool shown = i == 7 || i < kMostUnknownTeamsListed;
        EXPECT_EQ(listed.find(item) != std::string::npos, shown) << i;
        if (shown) {
            EXPECT_EQ(listed.find(item), listed.rfind(item)) << i;
        }
    }
    EXPECT_NE(listed.find(" and 50 more, of as many games or fewer"), std::string::npos) << listed;
}

TEST(Slate, AFilesOwnTeamIsNotTakenForTheRatedTeamItsNameBegins) {
    // The ratings have Northern Illinois; the file plays both it and a team called Northern.
    const std::string csv =
        "home,away,spread\n"
        "Northern,Weak,-3\n"
        "Northern Illinois,Strong,7\n";
    const Slate slate = BuildSlate(kTeams, csv, {});
    EXPECT_EQ(Lines(slate), (std::vector<std::size_t>{3}));
    ASSERT_EQ(slate.unknown.size(), 1u);
    EXPECT_EQ(slate.unknown[0].name, "Northern");
}

TEST(Slate, AWeekOrDatesChooseTheGames) {
    const std::string csv =
        "date,week,season_type,home,away,spread\n"
        "2025-09-01,1,regular,Strong,Weak,-20\n"
        "2025-09-08,2,regular,Middle,Weak,-7\n"
        "2025-12-20,16,postseason,Strong,Middle,-3\n"  // the postseason's first day: post 1
        "2025-09-09,2,regular,Weak,Strong,x\n"         // week 2: its fault is reported
        "2025-12-26,16,postseason,Weak,Middle,2\n"     // day 7 of the postseason: post 1
        "2025-12-27,16,postseason,Middle,Strong,2\n"   // day 8: post 2
        "2026-01-19,17,postseason,Strong,Weak,-9\n";   // day 31: post 5
    const auto week = [&](bool post, int n) {
        return BuildSlate(kTeams, csv, {.week = WeekChoice{post, n}});
    };
    const Slate two = week(false, 2);
    EXPECT_EQ(Lines(two), (std::vector<std::size_t>{3}));
    ASSERT_EQ(two.errors.size(), 1u);
    EXPECT_EQ(two.errors[0].line, 5u);
    EXPECT_EQ(two.errors[0].field, 6u);
    EXPECT_EQ(Lines(week(false, 16)), (std::vector<std::size_t>{}));
    std::set<std::size_t> post1;
    for (const SlateGame& g : week(true, 1).games) post1.insert(g.line);
    EXPECT_EQ(post1, (std::set<std::size_t>{4, 6}));
    EXPECT_EQ(Lines(week(true, 2)), (std::vector<std::size_t>{7}));
    EXPECT_EQ(Lines(week(true, 5)), (std::vector<std::size_t>{8}));
    EXPECT_TRUE(week(true, 3).games.empty());

    const Slate days =
        BuildSlate(kTeams, csv, {.from = ParseDate("2025-09-08"), .to = ParseDate("2025-12-20")});
    std::set<std::size_t> lines;
    for (const SlateGame& g : days.games) lines.insert(g.line);
    EXPECT_EQ(lines, (std::set<std::size_t>{3, 4}));  // both ends included; line 5 is a fault
    EXPECT_EQ(days.errors.size(), 1u);

    // What each choice needs of the header.
    for (const auto& [choice, column] :
         {std::pair{SlateChoice{.week = WeekChoice{false, 2}}, "\"week\""},
          std::pair{SlateChoice{.week = WeekChoice{true, 1}}, "\"date\""},
          std::pair{SlateChoice{.from = 20000}, "\"date\""}}) {
        const Slate none =
            BuildSlate(kTeams, "season_type,home,away,spread\nx,Strong,Weak,-3\n", choice);
        EXPECT_TRUE(none.fatal) << column;
        ASSERT_FALSE(none.errors.empty()) << column;
        EXPECT_NE(none.errors[0].message.find(column), std::string::npos) << none.errors[0].message;
    }
}

TEST(Slate, PostseasonWeeksAreTheBacktestsOnTheWholeSeason) {
    std::ifstream in(std::string(GRIDTIP_SOURCE_DIR) + "/data/seasons/season_2025.csv",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const SeasonRead season = SeasonFromCsv(text.str());
    ASSERT_TRUE(season.errors.empty());
    // A ratings file of the first 195 teams of the season by name: the games between two of them
    // are picked, the others skipped.
    std::set<std::string> teams;
    for (const Game& g : season.games) teams.insert({g.home, g.away});
    std::vector<TeamRecord> records;
    std::set<std::string> listed;
    for (const std::string& t : teams) {
        if (records.size() == kListedTeams) break;
        records.push_back(Team(t, 25, 25, 0, 0, 0, 0));
        listed.insert(t);
    }
    int post_weeks = 0;
    for (const BacktestWeek& w : BacktestWeeks(season.games)) {
        std::set<std::size_t> expected;
        for (const std::size_t k : w.games) {
            const Game& g = season.games[k];
            if (listed.contains(g.home) && listed.contains(g.away)) expected.insert(g.line);
        }
        std::set<std::size_t> got;
        for (const SlateGame& g :
             BuildSlate(records, text.str(), {.week = WeekChoice{w.postseason, w.number}}).games) {
            got.insert(g.line);
        }
        EXPECT_EQ(got, expected) << w.Label();
        post_weeks += w.postseason;
    }
    EXPECT_GE(post_weeks, 4);
}

TEST(Slate, APlayedGameGetsItsScoreAndTheBetsResult) {
    const std::string csv =
        "home,away,spread,home_points,away_points\n"
        "Strong,Weak,-10,30,10\n"  // rule 1 on Strong: covers by 10, won
        "Strong,Weak,-10,17,10\n"  // lost
        "Strong,Weak,-10,20,10\n"  // a push
        "Strong,Weak,-10,,\n"      // not played yet
        "Weak,Middle,12,20,10\n"   // no bet: a score, no result
        "Strong,Weak,-10,7,\n";    // one score: a fault
    const Slate slate = BuildSlate(kTeams, csv, {});
    ASSERT_EQ(slate.errors.size(), 1u);
    EXPECT_EQ(slate.errors[0].line, 7u);
    EXPECT_EQ(slate.errors[0].field, 5u);
    const std::string rows = SlateCsv(slate, false);
    EXPECT_EQ(rows,
              "line,date,season,week,game,home,away,spread,predicted_margin,winner,bet,rule,"
              "edge,home_points,away_points,bet_result\n"
              "2,,,,Weak at Strong,Strong,Weak,-10.0,60.0,Strong,Strong,1,50.0,30,10,won\n"
              "3,,,,Weak at Strong,Strong,Weak,-10.0,60.0,Strong,Strong,1,50.0,17,10,lost\n"
              "4,,,,Weak at Strong,Strong,Weak,-10.0,60.0,Strong,Strong,1,50.0,20,10,push\n"
              "5,,,,Weak at Strong,Strong,Weak,-10.0,60.0,Strong,Strong,1,50.0,,,\n"
              "6,,,,Middle at Weak,Weak,Middle,12.0,-30.0,Middle,NO BET,,-18.0,20,10,\n");
    EXPECT_EQ(SlateCsv(slate, true).find("Middle at Weak"), std::string::npos);
    const std::string sheet = SlateSheet(slate, "games.csv", false);
    EXPECT_NE(sheet.find("games.csv: 5 games, 4 bets\n"
                         "Played: 3 of the bets, 1-1-1 (won-lost-pushed against the spread)\n"),
              std::string::npos)
        << sheet;
    // Under the games: a ratings file may have seen these results; backtest is the honest record.
    const auto note =
        sheet.find("\nThese games are played: a ratings file fitted on their results");
    EXPECT_NE(note, std::string::npos) << sheet;
    EXPECT_NE(sheet.find("run gridtip-ratings backtest on the season.\n"), std::string::npos);
    EXPECT_LT(sheet.rfind("  Weak "), note) << sheet;
    EXPECT_LT(note, sheet.find("Rule  Flag")) << sheet;
}

TEST(Slate, TheSheetFitsEightyColumnsAndEndsWithAKeyToTheRules) {
    const std::string csv =
        "home,away,spread\n"
        "Southeast Missouri State,Northern Illinois,-99.5\n"
        "Strong,Middle,-30\n"  // the margin is the spread: no rule
        "Weak,Strong,\n";
    const Slate slate = BuildSlate(kTeams, csv, {});
    ASSERT_EQ(slate.games.size(), 3u);
    const std::string sheet = SlateSheet(slate, "games.csv", false);
    std::istringstream lines(sheet);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(sheet.rfind("games.csv: 3 games, 1 bet\n", 0), 0u) << sheet;
    EXPECT_NE(sheet.find("Southeast Missouri State     -99.5   -20.0"), std::string::npos) << sheet;
    for (int rule = 1; rule <= kBetRuleCount; ++rule) {
        EXPECT_NE(sheet.find("  " + std::to_string(rule) + "   "), std::string::npos) << rule;
        EXPECT_NE(sheet.find(std::string(RuleSituation(rule))), std::string::npos) << rule;
    }
    EXPECT_NE(sheet.find("  1   Home Favorite  home favourite covers\n"), std::string::npos);
    EXPECT_NE(sheet.find("  6   Home Dog       visiting favourite falls short of the spread\n"),
              std::string::npos);
    // Only the bet's two lines are left with --bets-only; the key stays.
    const std::string bets = SlateSheet(slate, "games.csv", true);
    EXPECT_NE(bets.find("Southeast Missouri State"), std::string::npos);
    for (const char* other : {"\nStrong ", "\n  Middle ", "\nWeak ", "\n  Strong "}) {
        EXPECT_EQ(bets.find(other), std::string::npos) << bets;
    }
    EXPECT_NE(bets.find("Rule  Flag"), std::string::npos);
    EXPECT_EQ(sheet.find("These games are played"), std::string::npos) << sheet;
    EXPECT_EQ(SlateCsv(slate, true),
              "line,date,season,week,game,home,away,spread,predicted_margin,winner,bet,rule,"
              "edge,home_points,away_points,bet_result\n"
              "2,,,,Northern Illinois at Southeast Missouri State,Southeast Missouri State,"
              "Northern Illinois,-99.5,-20.0,Northern Illinois,Northern Illinois,3,-119.5,,,\n");
}

}  // namespace
}  // namespace gt

namespace gt {
namespace {

// The CSV carries each game's date, its season (the file's season column, else the year of the
// file's first date as a season file's) and its week as grade reads it; a header naming a column
// twice is refused, with both places.
TEST(Slate, EachGameCarriesItsDateSeasonAndWeek) {
    const std::string csv =
        "date,week,season_type,home,away,spread\n"
        "2025-12-13,16,regular,Strong,Weak,-10\n"
        "2026-01-02,1,postseason,Strong,Middle,-3\n"
        "2025-12-20,1,postseason,Middle,Weak,-3\n";
    const Slate slate = BuildSlate(kTeams, csv, {});
    ASSERT_TRUE(slate.errors.empty()) << slate.errors.front().message;
    std::map<std::size_t, std::tuple<std::string, std::optional<int>, std::string>> by_line;
    for (const SlateGame& g : slate.games) {
        by_line[g.line] = {g.day ? DateText(*g.day) : "", g.season, g.week};
    }
    using Row = std::tuple<std::string, std::optional<int>, std::string>;
    EXPECT_EQ(by_line[2], (Row{"2025-12-13", 2025, "week 16"}));
    EXPECT_EQ(by_line[3], (Row{"2026-01-02", 2025, "post 2"}));  // 13 days after the first
    EXPECT_EQ(by_line[4], (Row{"2025-12-20", 2025, "post 1"}));
    EXPECT_NE(SlateCsv(slate, false).find("\n4,2025-12-20,2025,post 1,Weak at Middle,"),
              std::string::npos)
        << SlateCsv(slate, false);

    const Slate own = BuildSlate(kTeams, "season,home,away,spread\n2019,Strong,Weak,-3\n", {});
    ASSERT_EQ(own.games.size(), 1u);
    EXPECT_EQ(own.games[0].season, 2019);
    EXPECT_FALSE(own.games[0].day);
    EXPECT_EQ(own.games[0].week, "");

    const Slate twice = BuildSlate(kTeams, "home,away,spread,Away\nStrong,Weak,-3,Middle\n", {});
    EXPECT_TRUE(twice.fatal);
    ASSERT_EQ(twice.errors.size(), 1u);
    EXPECT_EQ(twice.errors[0].field, 4u);
    EXPECT_NE(twice.errors[0].message.find("is also field 2"), std::string::npos)
        << twice.errors[0].message;
}

}  // namespace
}  // namespace gt
