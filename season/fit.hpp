// Ratings fitted from results. Every team's score in every game is one equation,
//   points(A against B) = mu + h * (A at home, not neutral) + offense[A] - defense[B],
// solved by least squares with each team's ratings shrunk towards its division's mean by a ridge
// penalty lambda * sum((off - mean_off[div])^2 + (def - mean_def[div])^2); mu, h and the
// division means are not penalised. The situation flags come from the covers of the closing
// spread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ratings/team_record.hpp"
#include "season/season.hpp"

namespace gt {

inline constexpr std::array<double, 7> kRidgeChoices = {0.25, 0.5, 1, 2, 3, 5, 8};
inline constexpr std::size_t kFolds = 5;
// The written ratings average this, offense and defense alike.
inline constexpr double kRatingCentre = 25;

// The teams of a set of games, in the order they first appear.
struct TeamIndex {
    std::vector<std::string> names;
    std::vector<Division> division;
    std::vector<int> games;  // Division I games in the set
    std::unordered_map<std::string, int> index;

    int Find(const std::string& name) const {
        const auto it = index.find(name);
        return it == index.end() ? -1 : it->second;
    }
};

TeamIndex IndexTeams(const std::vector<Game>& games);

// One solution of the least squares, ratings indexed as the TeamIndex. Offense and defense are
// only determined up to a shift that mu absorbs; here the first division's means are 0.
struct Solution {
    double lambda = 0;
    double mu = 0;
    double h = 0;
    std::vector<double> off;
    std::vector<double> def;
};

// The least-squares system of one set of games: solved for a ridge lambda on the games whose
// entry of use is non-zero (all of them when use is empty).
class RatingsSystem {
  public:
    RatingsSystem(const std::vector<Game>& games, const TeamIndex& teams);
    Solution Solve(double lambda, const std::vector<char>& use = {}) const;
    // The margin the model predicts, home team's points minus the visitor's.
    double PredictedMargin(const Solution& s, std::size_t game) const;

  private:
    struct Pair {
        int home, away;
        bool neutral;
        int home_points, away_points;
    };
    std::vector<Pair> games_;
    std::vector<int> division_;  // index of each team's division among those present
    int divisions_ = 0;
};

// Cross-validation of lambda: game k of the set (its position in the file) is held out in fold
// k mod 5; the mean absolute error of the held-out margins decides.
struct CrossValidation {
    double lambda = 0;
    std::vector<double> mae;              // per choice of kRidgeChoices
    std::vector<double> held_out_margin;  // of each game, at the chosen lambda
};

CrossValidation ChooseRidge(const RatingsSystem& system, const std::vector<Game>& games,
                            const std::vector<std::size_t>& ordinal);

// ---- Situation records and flags ----

enum Situation { kHomeFavourite, kHomeDog, kRoadDog, kRoadFavourite };

struct CoverRecord {
    int covers = 0;
    int fails = 0;
    int pushes = 0;
};

struct TeamCovers {
    std::array<CoverRecord, 4> by_situation;
};

// The cover records of every team of the index: a game counts when it has a line other than a
// pick 'em and is not at a neutral site.
std::vector<TeamCovers> CoversOf(const std::vector<Game>& games, const TeamIndex& teams);

// 1 when the team covered in at least 3 games of the situation and in more than half of its
// decided ones (pushes are not decided).
int Flag(const CoverRecord& record);

// ---- A whole fit ----

struct SeasonFit {
    std::vector<Game> games;  // what was fitted on
    TeamIndex teams;
    Solution solution;
    CrossValidation cv;
    bool ridge_chosen = true;  // false when the caller gave lambda
    std::vector<TeamCovers> covers;
};

struct FitOptions {
    std::optional<double> ridge;  // lambda, else chosen by cross-validation
    std::optional<int> through;   // only games before this day
};

// Fits on the games of a season that the options admit; games keep their order. Nothing when no
// game is admitted.
std::optional<SeasonFit> FitSeason(const std::vector<Game>& season, const FitOptions& options);

// The teams a ratings file of count records holds without an order to follow: every FBS team,
// then the FCS teams with the most games (ties: the higher offense + defense, then the name),
// sorted by name ignoring case.
std::vector<int> SelectTeams(const SeasonFit& fit, std::size_t count);

// The team's record as written: ratings centred so that those of the written teams average 25,
// rounded to whole numbers; flags from its covers.
struct Centring {
    double off = 0;
    double def = 0;
};
Centring CentreOn(const SeasonFit& fit, const std::vector<int>& teams);
TeamRecord RecordOf(const SeasonFit& fit, int team, const Centring& centring);
// mu for the centred ratings: what the ratings file's numbers add up with.
double CentredMu(const SeasonFit& fit, const Centring& centring);

// The records of a ratings file: the selected teams, or with an existing file's records to keep,
// each record whose name (without trailing blanks, ignoring case) is a team of the fit gets the
// fitted ratings and flags, and every other record stays as it was.
struct WrittenRatings {
    std::vector<TeamRecord> records;
    std::vector<int> fitted;        // team index of each record, -1 when kept as it was
    std::vector<std::size_t> kept;  // records (from 0) that are not teams of the fit
    Centring centring;
};
WrittenRatings RatingsToWrite(const SeasonFit& fit, const std::vector<TeamRecord>* order);

// ---- How well it fits ----

struct FitQuality {
    std::size_t games_with_line = 0;
    double in_sample_mae = 0;        // the fitted model, home edge included
    double cross_validated_mae = 0;  // held-out margins at the chosen lambda
    double spread_mae = 0;           // the closing spread as a prediction of the margin
    std::size_t written_games = 0;   // between two written teams, with a line
    double written_mae = 0;          // the written whole numbers as the prediction uses them
    double written_spread_mae = 0;
    double written_winners = 0;  // share of those games whose winner the prediction names
};

FitQuality MeasureFit(const SeasonFit& fit, const WrittenRatings& written);

}  // namespace gt
