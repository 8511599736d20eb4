// The forecasting rule: the predicted winner and the bet recommendation of a matchup.
#pragma once

#include <cstdint>
#include <string_view>

namespace gt {

// The ten numbers a prediction rests on, each TextToNumber of a Matchups field's text.
struct MatchupInputs {
    double homeOff = 0;
    double homeDef = 0;
    double homeHF = 0;
    double homeHD = 0;
    double visOff = 0;
    double visDef = 0;
    double visRd = 0;
    double visRF = 0;
    double homeFav = 0;
    double visFav = 0;
};

enum class Side { Home, Visitor };
enum class BetPick { Home, Visitor, None };

inline constexpr std::string_view NoBetText = "         NO BET!";

Side PredictWinner(const MatchupInputs& in);
BetPick RecommendBet(const MatchupInputs& in);

// The bet rules, numbered 1..6 in their order of evaluation. RecommendBet gives the pick of the
// first rule that holds; these expose the rules one by one so that the table's properties (which
// rules can hold together, and that they then agree) can be checked.
inline constexpr int kBetRuleCount = 6;
// Bit r - 1 is set when rule r holds.
std::uint8_t BetRulesHolding(const MatchupInputs& in);
// The team rule r (1..6) backs.
BetPick BetRulePick(int rule);

}  // namespace gt
