// The pick sheet: games from any CSV with home, away and spread columns, predicted through the
// screen's conversions and decisions, sorted by edge, faults reported by line.
#include "season/slate.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

TEST(Slate, PicksEveryGameAsTheScreenWouldAndSortsByEdge) {
    const std::string csv =
        "venue,HOME,Away,spread,note\n"
        "x,Strong,Middle,-10,a\n"   // margin 30, home favoured by 10: edge +20, rule 1
        "x,middle,Weak,-35.5,b\n"   // margin 30 against 35.5: edge -5.5, rule 5 (Weak is RD)
        "x,Weak,Strong,,c\n"        // no line: shown, never bet, last
        "x,Weak,Middle,12,d\n"      // visitor favoured by 12, margin 30: edge -18, no RF
        "x,Nowhere,Strong,-3,e\n";  // missing team: reported, the rest picked
    const Slate slate = BuildSlate(kTeams, csv, std::nullopt);
    ASSERT_EQ(slate.errors.size(), 1u);
    EXPECT_EQ(slate.errors[0].line, 6u);
    EXPECT_EQ(slate.errors[0].field, 2u);
    EXPECT_NE(slate.errors[0].message.find("\"Nowhere\" is not a team"), std::string::npos);
    ASSERT_EQ(slate.games.size(), 4u);
    std::vector<std::size_t> order;
    for (const SlateGame& g : slate.games) order.push_back(g.line);
    EXPECT_EQ(order, (std::vector<std::size_t>{2, 5, 3, 4}));
    EXPECT_EQ(slate.games[0].edge, 20);
    EXPECT_EQ(slate.games[0].decision.rule, 1);
    EXPECT_EQ(slate.games[0].decision.bet, BetPick::Home);
    EXPECT_EQ(slate.games[1].edge, -18);
    EXPECT_EQ(slate.games[1].decision.bet, BetPick::None);
    EXPECT_EQ(slate.games[2].home, "Middle");  // the ratings file's spelling
    EXPECT_EQ(slate.games[2].edge, -5.5);
    EXPECT_EQ(slate.games[2].decision.bet, BetPick::Visitor);
    EXPECT_EQ(slate.games[2].decision.rule, 5);
    EXPECT_FALSE(slate.games[3].spread);
    EXPECT_EQ(slate.games[3].decision.bet, BetPick::None);

    // Each decision is RecommendBet on the inputs the screen would read.
    for (const SlateGame& g : slate.games) {
        if (!g.spread) continue;
        MatchupInputs in;
        const auto& h = g.home == "Strong" ? kTeams[0] : g.home == "Middle" ? kTeams[1] : kTeams[2];
        const auto& a = g.away == "Strong" ? kTeams[0] : g.away == "Middle" ? kTeams[1] : kTeams[2];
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

TEST(Slate, WeekPicksTheRegularSeasonWeekOfASeasonFile) {
    const std::string csv =
        "date,week,season_type,home,away,spread\n"
        "2025-09-01,1,regular,Strong,Weak,-20\n"
        "2025-09-08,2,regular,Middle,Weak,-7\n"
        "2025-12-20,2,postseason,Strong,Middle,-3\n"
        "2025-09-09,2,regular,Weak,Strong,x\n";
    const Slate slate = BuildSlate(kTeams, csv, 2);
    ASSERT_EQ(slate.games.size(), 1u);
    EXPECT_EQ(slate.games[0].line, 3u);
    ASSERT_EQ(slate.errors.size(), 1u);
    EXPECT_EQ(slate.errors[0].line, 5u);
    EXPECT_EQ(slate.errors[0].field, 6u);
    const Slate no_columns = BuildSlate(kTeams, "home,away,spread\nStrong,Weak,-3\n", 2);
    EXPECT_TRUE(no_columns.fatal);
    EXPECT_TRUE(no_columns.games.empty());
}

TEST(Slate, TheSheetFitsEightyColumnsWithTheLongestNames) {
    const Slate slate =
        BuildSlate(kTeams, "home,away,spread\nSoutheast Missouri State,Northern Illinois,-99.5\n",
                   std::nullopt);
    ASSERT_EQ(slate.games.size(), 1u);
    const std::string sheet = SlateSheet(slate, "games.csv");
    std::istringstream lines(sheet);
    int rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(rows, 7);
    EXPECT_NE(sheet.find("Southeast Missouri State     -99.5   -20.0"), std::string::npos) << sheet;
    EXPECT_EQ(SlateCsv(slate),
              "line,game,home,away,spread,predicted_margin,winner,bet,rule,edge\n"
              "2,Northern Illinois at Southeast Missouri State,Southeast Missouri State,"
              "Northern Illinois,-99.5,-20.0,Northern Illinois,Northern Illinois,3,-119.5\n");
}

}  // namespace
}  // namespace gt
