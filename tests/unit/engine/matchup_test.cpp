// The command-line view of a matchup: the screen's inputs, the reasons for a pick, the flip
// spreads checked against the rules by brute force, and team names as typed.
#include "engine/matchup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace gt {
namespace {

// Inputs whose home margin is m (home edge m, visitor edge 0).
MatchupInputs WithMargin(double m, int hf, int hd, int rd, int rf) {
    MatchupInputs in;
    in.homeOff = 25 + m;
    in.visDef = 25;
    in.visOff = 25;
    in.homeDef = 25;
    in.homeHF = hf;
    in.homeHD = hd;
    in.visRd = rd;
    in.visRF = rf;
    return in;
}

bool Contains(const SpreadRange& r, double s) {
    const bool above = r.from_closed ? s >= r.from : s > r.from;
    const bool below = std::isinf(r.to) || (r.to_closed ? s <= r.to : s < r.to);
    return above && below;
}

TEST(FlipSpreads, AgreeWithTheRulesAtEverySpreadOfAFineGrid) {
    const double margins[] = {-45, -31, -30, -29.5, -8, -1, 0, 1, 7, 29, 29.5, 30, 31, 45};
    std::vector<double> grid;
    for (int i = 1; i <= 2000; ++i) grid.push_back(i * 0.025);  // 0.025 .. 50
    for (const double m : margins) {
        for (const double at : {std::fabs(m), 30.0}) {
            if (at > 0) grid.push_back(std::nextafter(at, 0.0));
            grid.push_back(std::nextafter(at, 100.0));
        }
    }
    grid.push_back(1e6);
    int checked = 0;
    for (const double m : margins) {
        for (int flags = 0; flags < 16; ++flags) {
            const MatchupInputs base =
                WithMargin(m, flags & 1, (flags >> 1) & 1, (flags >> 2) & 1, (flags >> 3) & 1);
            for (const bool home : {true, false}) {
                const std::vector<SpreadRange> ranges = FlipRanges(base, home);
                ASSERT_FALSE(ranges.empty());
                EXPECT_EQ(ranges.front().from, 0);
                EXPECT_FALSE(ranges.front().from_closed);
                EXPECT_TRUE(std::isinf(ranges.back().to));
                for (std::size_t i = 1; i < ranges.size(); ++i) {
                    EXPECT_EQ(ranges[i].from, ranges[i - 1].to);
                    EXPECT_NE(ranges[i].from_closed, ranges[i - 1].to_closed);
                    EXPECT_NE(ranges[i].pick, ranges[i - 1].pick);
                }
                for (const double s : grid) {
                    MatchupInputs in = base;
                    (home ? in.homeFav : in.visFav) = s;
                    int holding = 0;
                    for (const SpreadRange& r : ranges) {
                        if (!Contains(r, s)) continue;
                        ++holding;
                        EXPECT_EQ(r.pick, RecommendBet(in))
                            << "margin " << m << " flags " << flags << " home " << home << " s "
                            << s << " range " << DescribeRange(r);
                    }
                    EXPECT_EQ(holding, 1) << "margin " << m << " s " << s;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 800000);
}

TEST(FlipSpreads, ReadAsTheRulesSayAtTheirBoundaries) {
    // Home margin 8, every flag set: favoured by less than 8 the home team covers (rule 1), by
    // exactly 8 no rule holds, by more the visitor is backed as the road dog (rule 5); 30 is the
    // ceiling of rule 1 only.
    std::vector<std::string> home;
    for (const SpreadRange& r : FlipRanges(WithMargin(8, 1, 1, 1, 1), true)) {
        home.push_back(DescribeRange(r) + " " + std::to_string(static_cast<int>(r.pick)));
    }
    EXPECT_EQ(home, (std::vector<std::string>{"0.0 < s < 8.0 0", "s = 8.0 2", "s > 8.0 1"}));
    std::vector<std::string> big;
    for (const SpreadRange& r : FlipRanges(WithMargin(40, 1, 0, 0, 0), true)) {
        big.push_back(DescribeRange(r) + " " + std::to_string(static_cast<int>(r.pick)));
    }
    EXPECT_EQ(big, (std::vector<std::string>{"0.0 < s < 30.0 0", "s >= 30.0 2"}));
    // The visitor favoured while the home team is the better side: the home dog (rule 6) at any
    // spread when HD is set.
    const auto vis = FlipRanges(WithMargin(3, 0, 1, 0, 1), false);
    ASSERT_EQ(vis.size(), 1u);
    EXPECT_EQ(vis[0].pick, BetPick::Home);
    EXPECT_EQ(DescribeRange(vis[0]), "s > 0.0");
}

TEST(ScreenInputs, GoThroughTheScreensTextsAndSpreadFields) {
    const struct {
        const char* spread;
        const char* home_fav;
        const char* vis_fav;
    } spreads[] = {{"-14", "14", ""}, {"3.5", "", "3.5"}, {"+7", "", "7"},
                   {"0", "", ""},     {"-0", "", ""},     {"PK", "", ""},
                   {"pk", "", ""},    {"Pk", "", ""},     {"-7.25", "7.25", ""}};
    for (const auto& c : spreads) {
        const SpreadTexts t = SpreadFields(c.spread);
        EXPECT_EQ(t.homeFav, c.home_fav) << c.spread;
        EXPECT_EQ(t.visFav, c.vis_fav) << c.spread;
    }
    TeamRecord home, visitor;
    home.Offense = -3;
    home.Defense = 40;
    home.HF = 1;
    home.HD = 2;
    home.RD = 1;  // a home team's RD never reaches the prediction
    visitor.Offense = 20;
    visitor.Defense = 10;
    visitor.RD = 1;
    visitor.HF = 1;
    const MatchupInputs in = ScreenInputs(home, visitor, SpreadFields("-7.5"));
    EXPECT_EQ(in.homeOff, -3);
    EXPECT_EQ(in.homeDef, 40);
    EXPECT_EQ(in.homeHF, 1);
    EXPECT_EQ(in.homeHD, 2);
    EXPECT_EQ(in.visRd, 1);
    EXPECT_EQ(in.visRF, 0);
    EXPECT_EQ(in.homeFav, 7.5);
    EXPECT_EQ(in.visFav, 0);
    // A text the conversion rejects counts as no spread, as on the screen.
    EXPECT_EQ(ScreenInputs(home, visitor, {"1E400", ""}).homeFav, 0);
}

TEST(Reasons, NeverShowANegativeZero) {
    // The same team on both sides: margins of zero either way.
    EXPECT_EQ(Points(-0.0), "0.0");
    EXPECT_EQ(Points(0.0), "0.0");
    EXPECT_EQ(Points(-0.5), "-0.5");
    EXPECT_EQ(Points(7.25), "7.25");
    const MatchupDecision d = Decide(WithMargin(0, 1, 1, 1, 1));
    EXPECT_EQ(Points(-d.home_margin), "0.0");
}

// The reasons of rules 5 and 6 speak of the spread given: a side with no points in its field
// is not favoured, rather than falling short of a spread of 0.
TEST(Reasons, AFavouriteFallingShortIsFirstAFavourite) {
    const struct {
        std::string spread;  // the home side's line, as --spread takes it
        double margin;
        std::string rule5, rule6;
    } cases[] = {
        {"+3", 15, "the home team is not favoured: its spread field is empty",
         "the home team's HD is not 1"},
        {"+20", -25, "the home team is not favoured: its spread field is empty",
         "the visitor margin 25.0 is not below the spread 20.0"},
        {"PK", 15, "the home team is not favoured: its spread field is empty",
         "the visitor is not favoured: its spread field is empty"},
        {"-3", 15, "the home margin 15.0 is not below the spread 3.0",
         "the visitor is not favoured: its spread field is empty"},
        {"-20", 15, "the visitor's RD is not 1",
         "the visitor is not favoured: its spread field is empty"},
    };
    for (const auto& c : cases) {
        MatchupInputs in = WithMargin(c.margin, 0, 0, 0, 0);
        const SpreadTexts typed = SpreadFields(c.spread);
        in.homeFav = typed.homeFav.empty() ? 0 : std::stod(typed.homeFav);
        in.visFav = typed.visFav.empty() ? 0 : std::stod(typed.visFav);
        const std::vector<std::string> why = WhyNoRule(in);
        EXPECT_EQ(why[4], c.rule5) << c.spread;
        if (in.homeFav == 0 && in.homeOff - in.visDef > in.visOff - in.homeDef) {
            EXPECT_EQ(why[0], "the home team is not favoured: its spread field is empty");
        }
        EXPECT_EQ(why[5], c.rule6) << c.spread;
    }
}

TEST(Reasons, NameTheRuleThatHoldsAndAFailingConditionOfEveryOther) {
    std::mt19937 rng(13);
    const double spreads[] = {0, 0, 3, 7, 7.5, 29.5, 30, 41, -3};
    int with_bet = 0;
    for (int n = 0; n < 20000; ++n) {
        MatchupInputs in;
        in.homeOff = static_cast<int>(rng() % 21);
        in.homeDef = static_cast<int>(rng() % 21);
        in.visOff = static_cast<int>(rng() % 21);
        in.visDef = static_cast<int>(rng() % 21);
        in.homeHF = rng() % 3;
        in.homeHD = rng() % 3;
        in.visRd = rng() % 3;
        in.visRF = rng() % 3;
        in.homeFav = spreads[rng() % 9];
        in.visFav = spreads[rng() % 9];
        const std::vector<std::string> why = WhyNoRule(in);
        const std::uint8_t holding = BetRulesHolding(in);
        for (int r = 0; r < kBetRuleCount; ++r) {
            EXPECT_EQ(why[r] == "holds", (holding >> r & 1) != 0) << "rule " << r + 1;
        }
        const MatchupDecision d = Decide(in);
        EXPECT_EQ(d.bet, RecommendBet(in));
        EXPECT_EQ(d.winner, PredictWinner(in));
        EXPECT_EQ(d.rule == 0, d.bet == BetPick::None);
        if (d.rule > 0) {
            EXPECT_EQ(BetRulePick(d.rule), d.bet);
            EXPECT_EQ(holding & ((1u << (d.rule - 1)) - 1), 0u);  // the first that holds
            ++with_bet;
        }
    }
    EXPECT_GT(with_bet, 1000);
}

}  // namespace
}  // namespace gt
