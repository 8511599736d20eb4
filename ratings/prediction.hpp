// The forecasting rule: the predicted winner and the bet recommendation of a matchup.
#pragma once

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

}  // namespace gt
