// A matchup the way the Matchups screen sees it, for the command-line tool: the ratings reach the
// prediction as IntToText texts read back with TextToNumber, the spread as the text typed on the
// favourite's side, and the decisions are PredictWinner and RecommendBet themselves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/team_names.hpp"
#include "ratings/prediction.hpp"
#include "ratings/team_record.hpp"

namespace gt {

// The texts of the screen's two spread fields for a spread written from the home team's side,
// negative when the home team is favoured ("-14" types 14 under the home side, "3.5" types 3.5
// under the visitor's, "0" and "PK" leave both empty: a pick 'em).
struct SpreadTexts {
    std::string homeFav;
    std::string visFav;
};
SpreadTexts SpreadFields(std::string_view home_side_spread);

// The ten inputs as the screen reads them from its fields. A spread text the conversion rejects
// counts as no spread, as on the screen.
MatchupInputs ScreenInputs(const TeamRecord& home, const TeamRecord& visitor,
                           const SpreadTexts& spreads);

struct MatchupDecision {
    Side winner = Side::Visitor;
    BetPick bet = BetPick::None;
    int rule = 0;  // the rule that gave the bet, 0 for none
    double home_edge = 0;
    double visitor_edge = 0;
    double home_margin = 0;
};
MatchupDecision Decide(const MatchupInputs& in);

// Where the recommendation changes as one side's spread moves with the other field empty: the
// spreads s > 0 by which that side is favoured, cut into ranges of one pick. The ends are the
// numbers the rules compare a spread with (0, the margin, 30), so the ranges are exact.
struct SpreadRange {
    double from = 0;  // exclusive unless from_closed
    double to = 0;    // exclusive unless to_closed; infinity for no end
    bool from_closed = false;
    bool to_closed = false;
    BetPick pick = BetPick::None;
};
std::vector<SpreadRange> FlipRanges(const MatchupInputs& in, bool home_favoured);

// "7 < s < 30" and the like, for people; spreads with one decimal where they have a fraction.
std::string DescribeRange(const SpreadRange& range);

// Why RecommendBet gave no bet, as short reasons, one for each rule: what failed first.
std::vector<std::string> WhyNoRule(const MatchupInputs& in);

// A point figure with one decimal, or exactly when one decimal would round it.
std::string Points(double value);

// The six rules as the table names them.
std::string_view RuleSituation(int rule);

}  // namespace gt
