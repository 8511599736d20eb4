#include "ratings/prediction.hpp"

#include <array>

namespace gt {
namespace {

struct Derived {
    double HomeEdge;
    double VisitorEdge;
    double HomeMargin;
    double VisitorMargin;
};

Derived Derive(const MatchupInputs& in) {
    const double HomeEdge = in.homeOff - in.visDef;
    const double VisitorEdge = in.visOff - in.homeDef;
    return {HomeEdge, VisitorEdge, HomeEdge - VisitorEdge, VisitorEdge - HomeEdge};
}

// A qualifier counts only when it is exactly 1; a spread is absent only when exactly 0.
bool Set(double qualifier) {
    return qualifier == 1;
}
bool Absent(double spread) {
    return spread == 0;
}

constexpr std::array<BetPick, kBetRuleCount> kRulePicks = {BetPick::Home,    BetPick::Visitor,
                                                           BetPick::Visitor, BetPick::Home,
                                                           BetPick::Visitor, BetPick::Home};

// Every comparison is exact and strict where the rule says so: a margin equal to the spread
// satisfies neither the covering nor the falling-short rule of that side.
bool RuleHolds(int rule, const MatchupInputs& in, const Derived& d) {
    switch (rule) {
        case 1:  // home favourite covers
            return d.HomeEdge > d.VisitorEdge && in.homeFav > 0 && Absent(in.visFav) &&
                   Set(in.homeHF) && d.HomeMargin > in.homeFav && in.homeFav < 30;
        case 2:  // visiting favourite covers
            return d.VisitorEdge > d.HomeEdge && in.visFav > 0 && Absent(in.homeFav) &&
                   Set(in.visRF) && d.VisitorMargin > in.visFav && in.visFav < 30;
        case 3:  // visitor predicted to win without being favoured
            return d.HomeEdge < d.VisitorEdge && Absent(in.visFav) && Set(in.visRd);
        case 4:  // home team predicted to win without being favoured
            return d.VisitorEdge < d.HomeEdge && Absent(in.homeFav) && Set(in.homeHD);
        case 5:  // home favourite falls short of the spread
            return d.HomeMargin < in.homeFav && Set(in.visRd) && in.homeFav > 0 &&
                   Absent(in.visFav);
        case 6:  // visiting favourite falls short of the spread
            return d.VisitorMargin < in.visFav && Set(in.homeHD) && in.visFav > 0 &&
                   Absent(in.homeFav);
        default:
            return false;
    }
}

}  // namespace

Side PredictWinner(const MatchupInputs& in) {
    const Derived d = Derive(in);
    return d.HomeEdge > d.VisitorEdge ? Side::Home : Side::Visitor;
}

BetPick RecommendBet(const MatchupInputs& in) {
    const Derived d = Derive(in);
    for (int rule = 1; rule <= kBetRuleCount; ++rule) {
        if (RuleHolds(rule, in, d)) return kRulePicks[rule - 1];
    }
    return BetPick::None;
}

std::uint8_t BetRulesHolding(const MatchupInputs& in) {
    const Derived d = Derive(in);
    std::uint8_t mask = 0;
    for (int rule = 1; rule <= kBetRuleCount; ++rule) {
        if (RuleHolds(rule, in, d)) mask = static_cast<std::uint8_t>(mask | (1u << (rule - 1)));
    }
    return mask;
}

BetPick BetRulePick(int rule) {
    return rule >= 1 && rule <= kBetRuleCount ? kRulePicks[rule - 1] : BetPick::None;
}

}  // namespace gt
