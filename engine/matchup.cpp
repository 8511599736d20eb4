#include "engine/matchup.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/errors.hpp"
#include "base/numconv.hpp"
#include "ratings/ratings_csv.hpp"

namespace gt {
namespace {

// The screen reads a spread while it may still be typed: a text the conversion rejects counts as
// no spread.
double SpreadNumber(const std::string& text) {
    try {
        return TextToNumber(text);
    } catch (const RuntimeError&) {
        return 0;
    }
}

double Rating(std::int16_t value) {
    return TextToNumber(IntToText(value));
}

}  // namespace

std::string Points(double value) {
    char buf[64];
    if (value == 0) value = 0;  // no negative zero
    std::snprintf(buf, sizeof buf, "%.1f", value);
    // A spread like 7.25 is shown exactly rather than rounded onto the wrong side of a boundary.
    if (std::strtod(buf, nullptr) != value) std::snprintf(buf, sizeof buf, "%.12g", value);
    if (std::string_view(buf) == "-0.0") return "0.0";
    return buf;
}

SpreadTexts SpreadFields(std::string_view home_side_spread) {
    SpreadTexts t;
    if (EqualIgnoringCase(home_side_spread, "pk")) return t;
    std::string_view s = home_side_spread;
    const bool negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    if (SpreadNumber(std::string(s)) == 0) return t;  // a pick 'em: both fields empty
    (negative ? t.homeFav : t.visFav) = std::string(s);
    return t;
}

MatchupInputs ScreenInputs(const TeamRecord& home, const TeamRecord& visitor,
                           const SpreadTexts& spreads) {
    MatchupInputs in;
    in.homeOff = Rating(home.Offense);
    in.homeDef = Rating(home.Defense);
    in.homeHF = Rating(home.HF);
    in.homeHD = Rating(home.HD);
    in.visOff = Rating(visitor.Offense);
    in.visDef = Rating(visitor.Defense);
    in.visRd = Rating(visitor.RD);
    in.visRF = Rating(visitor.RF);
    in.homeFav = SpreadNumber(spreads.homeFav);
    in.visFav = SpreadNumber(spreads.visFav);
    return in;
}

MatchupDecision Decide(const MatchupInputs& in) {
    MatchupDecision d;
    d.winner = PredictWinner(in);
    d.bet = RecommendBet(in);
    const std::uint8_t holding = BetRulesHolding(in);
    for (int rule = 1; rule <= kBetRuleCount; ++rule) {
        if (holding & (1u << (rule - 1))) {
            d.rule = rule;
            break;
        }
    }
    d.home_edge = in.homeOff - in.visDef;
    d.visitor_edge = in.visOff - in.homeDef;
    d.home_margin = d.home_edge - d.visitor_edge;
    return d;
}

std::vector<SpreadRange> FlipRanges(const MatchupInputs& base, bool home_favoured) {
    // Every rule compares a favourite's spread only with 0, 30 and that side's margin; between
    // two of these numbers no comparison changes, so one evaluation inside each interval and one
    // at each number give every range exactly.
    MatchupInputs in = base;
    const double margin = (in.homeOff - in.visDef) - (in.visOff - in.homeDef);
    const double side_margin = home_favoured ? margin : -margin;
    std::vector<double> cuts = {0, 30};
    if (side_margin > 0 && side_margin != 30) cuts.push_back(side_margin);
    std::sort(cuts.begin(), cuts.end());
    const auto pick_at = [&](double s) {
        in.homeFav = home_favoured ? s : 0;
        in.visFav = home_favoured ? 0 : s;
        return RecommendBet(in);
    };
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<SpreadRange> pieces;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (i > 0) pieces.push_back({cuts[i], cuts[i], true, true, pick_at(cuts[i])});
        const double next = i + 1 < cuts.size() ? cuts[i + 1] : inf;
        const double inside = next == inf ? cuts[i] + 1 : (cuts[i] + next) / 2;
        pieces.push_back({cuts[i], next, false, false, pick_at(inside)});
    }
    std::vector<SpreadRange> ranges;
    for (const SpreadRange& p : pieces) {
        if (!ranges.empty() && ranges.back().pick == p.pick) {
            ranges.back().to = p.to;
            ranges.back().to_closed = p.to_closed;
        } else {
            ranges.push_back(p);
        }
    }
    return ranges;
}

std::string DescribeRange(const SpreadRange& r) {
    if (r.from == r.to) return "s = " + Points(r.from);
    if (std::isinf(r.to))
        return std::string("s ") + (r.from_closed ? ">= " : "> ") + Points(r.from);
    return Points(r.from) + (r.from_closed ? " <= " : " < ") + "s" +
           (r.to_closed ? " <= " : " < ") + Points(r.to);
}

std::string_view RuleSituation(int rule) {
    switch (rule) {
        case 1:
            return "home favourite covers";
        case 2:
            return "visiting favourite covers";
        case 3:
            return "visitor predicted to win without being favoured";
        case 4:
            return "home team predicted to win without being favoured";
        case 5:
            return "home favourite falls short of the spread";
        case 6:
            return "visiting favourite falls short of the spread";
        default:
            return "";
    }
}

std::vector<std::string> WhyNoRule(const MatchupInputs& in) {
    const double he = in.homeOff - in.visDef, ve = in.visOff - in.homeDef;
    const double hm = he - ve, vm = ve - he;
    const auto num = [](double v) { return Points(v); };
    std::vector<std::string> why;
    // The first condition of each rule that fails, in the table's order of conditions.
    const auto first_failing = [](std::initializer_list<std::pair<bool, std::string>> conditions) {
        for (const auto& [holds, text] : conditions) {
            if (!holds) return text;
        }
        return std::string("holds");
    };
    why.push_back(first_failing({
        {he > ve, "the home edge is not above the visitor's"},
        {in.homeFav > 0, "the home team is not favoured: its spread field is empty"},
        {in.visFav == 0, "the visitor is favoured"},
        {in.homeHF == 1, "the home team's HF is not 1"},
        {hm > in.homeFav,
         "the home margin " + num(hm) + " is not above the spread " + num(in.homeFav)},
        {in.homeFav < 30, "the spread is 30 or more"},
    }));
    why.push_back(first_failing({
        {ve > he, "the visitor edge is not above the home team's"},
        {in.visFav > 0, "the visitor is not favoured: its spread field is empty"},
        {in.homeFav == 0, "the home team is favoured"},
        {in.visRF == 1, "the visitor's RF is not 1"},
        {vm > in.visFav,
         "the visitor margin " + num(vm) + " is not above the spread " + num(in.visFav)},
        {in.visFav < 30, "the spread is 30 or more"},
    }));
    why.push_back(first_failing({
        {he < ve, "the visitor is not predicted to win"},
        {in.visFav == 0, "the visitor is favoured"},
        {in.visRd == 1, "the visitor's RD is not 1"},
    }));
    why.push_back(first_failing({
        {ve < he, "the home team is not predicted to win"},
        {in.homeFav == 0, "the home team is favoured"},
        {in.homeHD == 1, "the home team's HD is not 1"},
    }));
    // A favourite falling short needs a favourite: where the spread leaves that side's field
    // empty, that is the reason, not a margin measured against a spread of 0.
    why.push_back(first_failing({
        {in.homeFav > 0, "the home team is not favoured: its spread field is empty"},
        {in.visFav == 0, "the visitor is favoured"},
        {hm < in.homeFav,
         "the home margin " + num(hm) + " is not below the spread " + num(in.homeFav)},
        {in.visRd == 1, "the visitor's RD is not 1"},
    }));
    why.push_back(first_failing({
        {in.visFav > 0, "the visitor is not favoured: its spread field is empty"},
        {in.homeFav == 0, "the home team is favoured"},
        {vm < in.visFav,
         "the visitor margin " + num(vm) + " is not below the spread " + num(in.visFav)},
        {in.homeHD == 1, "the home team's HD is not 1"},
    }));
    return why;
}

}  // namespace gt
