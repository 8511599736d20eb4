#include "ratings/prediction.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/numconv.hpp"

namespace gt {
namespace {

// Ratings chosen so that HomeMargin comes out as `HomeMargin`: only homeOff is non-zero.
MatchupInputs WithHomeMargin(double HomeMargin) {
    MatchupInputs in;
    in.homeOff = HomeMargin;
    return in;
}

struct Case {
    const char* what;
    MatchupInputs in;
    Side winner;
    BetPick pick;
};

MatchupInputs Ratings(double homeOff, double homeDef, double visOff, double visDef) {
    MatchupInputs in;
    in.homeOff = homeOff;
    in.homeDef = homeDef;
    in.visOff = visOff;
    in.visDef = visDef;
    return in;
}

template <typename F>
MatchupInputs With(MatchupInputs in, F change) {
    change(in);
    return in;
}

std::string PickName(BetPick p) {
    return p == BetPick::Home ? "Home" : p == BetPick::Visitor ? "Visitor" : "None";
}

TEST(PredictionTest, EdgeCases) {
    const MatchupInputs ahead = Ratings(30, 10, 20, 25);  // HomeEdge 5, VisitorEdge 10
    const Case cases[] = {
        {"edges tie, no spreads", Ratings(20, 10, 20, 10), Side::Visitor, BetPick::None},
        {"edges tie, every qualifier set",
         With(Ratings(20, 10, 20, 10),
              [](auto& in) { in.homeHF = in.homeHD = in.visRd = in.visRF = 1; }),
         Side::Visitor, BetPick::None},
        {"pick 'em, visitor ahead, visRd 1", With(ahead, [](auto& in) { in.visRd = 1; }),
         Side::Visitor, BetPick::Visitor},
        {"pick 'em, visitor ahead, visRd 0", ahead, Side::Visitor, BetPick::None},
        {"pick 'em, home ahead, homeHD 1", With(WithHomeMargin(4), [](auto& in) { in.homeHD = 1; }),
         Side::Home, BetPick::Home},
        {"homeFav 7, margin 7",
         With(WithHomeMargin(7),
              [](auto& in) {
                  in.homeFav = 7;
                  in.homeHF = 1;
                  in.visRd = 1;
              }),
         Side::Home, BetPick::None},
        {"homeFav 7, margin 10, homeHF 1",
         With(WithHomeMargin(10),
              [](auto& in) {
                  in.homeFav = 7;
                  in.homeHF = 1;
              }),
         Side::Home, BetPick::Home},
        {"homeFav 7, margin 10, homeHF 2",
         With(WithHomeMargin(10),
              [](auto& in) {
                  in.homeFav = 7;
                  in.homeHF = 2;
              }),
         Side::Home, BetPick::None},
        {"homeFav 7, margin 10, homeHF 0",
         With(WithHomeMargin(10), [](auto& in) { in.homeFav = 7; }), Side::Home, BetPick::None},
        {"homeFav 30, margin 40",
         With(WithHomeMargin(40),
              [](auto& in) {
                  in.homeFav = 30;
                  in.homeHF = 1;
              }),
         Side::Home, BetPick::None},
        {"homeFav 29.5, margin 40",
         With(WithHomeMargin(40),
              [](auto& in) {
                  in.homeFav = 29.5;
                  in.homeHF = 1;
              }),
         Side::Home, BetPick::Home},
        {"visFav 30, margin 40",
         With(WithHomeMargin(-40),
              [](auto& in) {
                  in.visFav = 30;
                  in.visRF = 1;
              }),
         Side::Visitor, BetPick::None},
        {"visFav 29.5, margin 40",
         With(WithHomeMargin(-40),
              [](auto& in) {
                  in.visFav = 29.5;
                  in.visRF = 1;
              }),
         Side::Visitor, BetPick::Visitor},
        {"visFav 7, margin 10, visRF 1",
         With(WithHomeMargin(-10),
              [](auto& in) {
                  in.visFav = 7;
                  in.visRF = 1;
              }),
         Side::Visitor, BetPick::Visitor},
        {"visFav 7, margin 7",
         With(WithHomeMargin(-7),
              [](auto& in) {
                  in.visFav = 7;
                  in.visRF = 1;
                  in.homeHD = 1;
              }),
         Side::Visitor, BetPick::None},
        {"homeFav 40, margin 10, visRd 1",
         With(WithHomeMargin(10),
              [](auto& in) {
                  in.homeFav = 40;
                  in.visRd = 1;
              }),
         Side::Home, BetPick::Visitor},
        {"visFav 40, margin 10, homeHD 1",
         With(WithHomeMargin(-10),
              [](auto& in) {
                  in.visFav = 40;
                  in.homeHD = 1;
              }),
         Side::Visitor, BetPick::Home},
        {"visRd -1 is not set",
         With(WithHomeMargin(10),
              [](auto& in) {
                  in.homeFav = 40;
                  in.visRd = -1;
              }),
         Side::Home, BetPick::None},
        {"both spreads 3, everything set",
         With(WithHomeMargin(10),
              [](auto& in) {
                  in.homeFav = in.visFav = 3;
                  in.homeHF = in.homeHD = in.visRd = in.visRF = 1;
              }),
         Side::Home, BetPick::None},
        {"both spreads 3, visitor far ahead",
         With(WithHomeMargin(-20),
              [](auto& in) {
                  in.homeFav = in.visFav = 3;
                  in.homeHF = in.homeHD = in.visRd = in.visRF = 1;
              }),
         Side::Visitor, BetPick::None},
        {"homeFav -3, visitor ahead, visRd 1",
         With(WithHomeMargin(-5),
              [](auto& in) {
                  in.homeFav = -3;
                  in.visRd = 1;
              }),
         Side::Visitor, BetPick::Visitor},
        {"homeFav -3, home ahead, homeHD 1",
         With(WithHomeMargin(5),
              [](auto& in) {
                  in.homeFav = -3;
                  in.homeHD = 1;
                  in.homeHF = 1;
              }),
         Side::Home, BetPick::None},
        {"visFav -3, home ahead, homeHD 1",
         With(WithHomeMargin(5),
              [](auto& in) {
                  in.visFav = -3;
                  in.homeHD = 1;
              }),
         Side::Home, BetPick::Home},
        {"visFav -3, visitor ahead, visRd 1",
         With(WithHomeMargin(-5),
              [](auto& in) {
                  in.visFav = -3;
                  in.visRd = 1;
                  in.visRF = 1;
              }),
         Side::Visitor, BetPick::None},
        {"same team both sides, homeFav 3",
         With(Ratings(17, 9, 17, 9),
              [](auto& in) {
                  in.homeFav = 3;
                  in.homeHF = in.visRd = 1;
              }),
         Side::Visitor, BetPick::Visitor},
        {"same team both sides, visFav 3",
         With(Ratings(17, 9, 17, 9),
              [](auto& in) {
                  in.visFav = 3;
                  in.visRF = in.homeHD = 1;
              }),
         Side::Visitor, BetPick::Home},
        {"same team both sides, no spreads",
         With(Ratings(17, 9, 17, 9),
              [](auto& in) { in.homeHF = in.homeHD = in.visRd = in.visRF = 1; }),
         Side::Visitor, BetPick::None},
        {"nothing selected", MatchupInputs{}, Side::Visitor, BetPick::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PredictWinner(c.in), c.winner);
        EXPECT_EQ(PickName(RecommendBet(c.in)), PickName(c.pick));
    }
}

TEST(PredictionTest, SpreadTextThatIsNotANumberCountsAsNoSpread) {
    for (const double margin : {-10.0, -1.0, 0.0, 1.0, 10.0}) {
        MatchupInputs in = WithHomeMargin(margin);
        in.homeHF = in.homeHD = in.visRd = in.visRF = 1;
        MatchupInputs empty = in;
        empty.homeFav = TextToNumber("");
        empty.visFav = TextToNumber("");
        for (const char* text : {"abc", " x7", "-"}) {
            SCOPED_TRACE(std::string(text) + " margin " + std::to_string(margin));
            MatchupInputs typed = in;
            typed.homeFav = TextToNumber(text);
            typed.visFav = TextToNumber(text);
            EXPECT_EQ(RecommendBet(typed), RecommendBet(empty));
            EXPECT_EQ(PredictWinner(typed), PredictWinner(empty));
        }
    }
}

TEST(PredictionTest, EachRuleOnItsOwn) {
    struct RuleCase {
        int rule;
        MatchupInputs in;
    };
    const RuleCase cases[] = {
        {1, With(WithHomeMargin(10),
                 [](auto& in) {
                     in.homeFav = 7;
                     in.homeHF = 1;
                 })},
        {2, With(WithHomeMargin(-10),
                 [](auto& in) {
                     in.visFav = 7;
                     in.visRF = 1;
                 })},
        {3, With(WithHomeMargin(-10),
                 [](auto& in) {
                     in.homeFav = -2;
                     in.visRd = 1;
                 })},
        {4, With(WithHomeMargin(10),
                 [](auto& in) {
                     in.visFav = -2;
                     in.homeHD = 1;
                 })},
        {5, With(WithHomeMargin(2),
                 [](auto& in) {
                     in.homeFav = 7;
                     in.visRd = 1;
                 })},
        {6, With(WithHomeMargin(-2),
                 [](auto& in) {
                     in.visFav = 7;
                     in.homeHD = 1;
                 })},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(BetRulesHolding(c.in), 1u << (c.rule - 1));
        EXPECT_EQ(RecommendBet(c.in), BetRulePick(c.rule));
    }
    // Rules 3 and 5, and 4 and 6, can hold together.
    const MatchupInputs both35 = With(WithHomeMargin(-4), [](auto& in) {
        in.homeFav = 3;
        in.visRd = 1;
    });
    EXPECT_EQ(BetRulesHolding(both35), (1u << 2) | (1u << 4));
    const MatchupInputs both46 = With(WithHomeMargin(4), [](auto& in) {
        in.visFav = 3;
        in.homeHD = 1;
    });
    EXPECT_EQ(BetRulesHolding(both46), (1u << 3) | (1u << 5));
}

// An independent statement of the rules, arranged by the spreads entered.
BetPick PickBySpreads(const MatchupInputs& in) {
    const double HomeEdge = in.homeOff - in.visDef;
    const double VisitorEdge = in.visOff - in.homeDef;
    const double margin = HomeEdge - VisitorEdge;
    const double hf = in.homeFav;
    const double vf = in.visFav;
    if (hf == 0 && vf == 0) {
        if (VisitorEdge > HomeEdge && in.visRd == 1) return BetPick::Visitor;
        if (HomeEdge > VisitorEdge && in.homeHD == 1) return BetPick::Home;
        return BetPick::None;
    }
    if (hf > 0 && vf == 0) {
        if (margin > hf && hf < 30 && in.homeHF == 1) return BetPick::Home;
        if (margin < hf && in.visRd == 1) return BetPick::Visitor;
        return BetPick::None;
    }
    if (vf > 0 && hf == 0) {
        if (-margin > vf && vf < 30 && in.visRF == 1) return BetPick::Visitor;
        if (-margin < vf && in.homeHD == 1) return BetPick::Home;
        return BetPick::None;
    }
    if (hf < 0 && vf == 0) {
        return VisitorEdge > HomeEdge && in.visRd == 1 ? BetPick::Visitor : BetPick::None;
    }
    if (vf < 0 && hf == 0) {
        return HomeEdge > VisitorEdge && in.homeHD == 1 ? BetPick::Home : BetPick::None;
    }
    return BetPick::None;
}

TEST(PredictionTest, PropertiesHoldOverRandomMatchups) {
    std::mt19937 rng(19930901);
    std::uniform_int_distribution<int> rating(-4, 14);
    std::uniform_int_distribution<int> qualifier_pick(0, 5);
    std::uniform_int_distribution<int> spread_kind(0, 9);
    std::uniform_int_distribution<int> points(-10, 45);
    const double qualifiers[] = {-1, 0, 1, 1, 1, 2};
    auto qualifier = [&] { return qualifiers[qualifier_pick(rng)]; };

    int picks[3] = {0, 0, 0};
    int pairs = 0;
    int equal_margins = 0;
    for (int i = 0; i < 200000; ++i) {
        MatchupInputs in;
        in.homeOff = rating(rng);
        in.homeDef = rating(rng);
        in.visOff = rating(rng);
        in.visDef = rating(rng);
        in.homeHF = qualifier();
        in.homeHD = qualifier();
        in.visRd = qualifier();
        in.visRF = qualifier();
        const double margin = (in.homeOff - in.visDef) - (in.visOff - in.homeDef);
        auto spread = [&](double side_margin) -> double {
            switch (spread_kind(rng)) {
                case 0:
                case 1:
                case 2:
                case 3:
                    return 0;
                case 4:
                    return side_margin;  // exactly the margin
                case 5:
                    return points(rng) + 0.5;
                case 6:
                    return spread_kind(rng) < 5 ? 30 : 29.5;
                default:
                    return points(rng);
            }
        };
        in.homeFav = spread(margin);
        in.visFav = spread(-margin);
        SCOPED_TRACE(i);

        const BetPick pick = RecommendBet(in);
        const unsigned mask = BetRulesHolding(in);
        ++picks[static_cast<int>(pick)];

        // Only rules 3 and 5, or 4 and 6, hold together, and every rule that holds names the
        // pick: the order of the rules never matters.
        const bool single = (mask & (mask - 1)) == 0;
        const bool pair = mask == ((1u << 2) | (1u << 4)) || mask == ((1u << 3) | (1u << 5));
        pairs += pair;
        ASSERT_TRUE(single || pair) << mask;
        ASSERT_EQ(mask == 0, pick == BetPick::None);
        for (int rule = 1; rule <= kBetRuleCount; ++rule) {
            if (mask & (1u << (rule - 1))) {
                ASSERT_EQ(BetRulePick(rule), pick) << rule;
            }
        }

        // A favourite's margin exactly equal to its spread gives no bet.
        if (in.homeFav > 0 && in.visFav == 0 && margin == in.homeFav) {
            ++equal_margins;
            ASSERT_EQ(pick, BetPick::None);
        }
        if (in.visFav > 0 && in.homeFav == 0 && -margin == in.visFav) {
            ++equal_margins;
            ASSERT_EQ(pick, BetPick::None);
        }

        // A bet needs at least one spread absent.
        if (in.homeFav != 0 && in.visFav != 0) {
            ASSERT_EQ(pick, BetPick::None);
        }

        ASSERT_EQ(pick, PickBySpreads(in));
        ASSERT_EQ(PredictWinner(in), margin > 0 ? Side::Home : Side::Visitor);
    }
    // The generator reached every outcome and the interesting corners.
    EXPECT_GT(picks[static_cast<int>(BetPick::Home)], 1000);
    EXPECT_GT(picks[static_cast<int>(BetPick::Visitor)], 1000);
    EXPECT_GT(picks[static_cast<int>(BetPick::None)], 1000);
    EXPECT_GT(pairs, 100);
    EXPECT_GT(equal_margins, 100);
}

}  // namespace
}  // namespace gt
