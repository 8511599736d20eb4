// Ratings fitted from results. Every team's score in every game is one equation,
//   points(A against B) = mu + h * (A at home, not neutral) + offense[A] - defense[B],
// solved by least squares with each team's ratings shrunk by a ridge penalty towards a target:
//   lambda * sum((off - target_off)^2 + (def - target_def)^2).
// Within one season the target is the team's division mean, a free unknown; across seasons it is
// the team's rating carried over from the season before (see Carried below). mu and the
// division means are not penalised; h is pulled towards the carried home edge when there is one.
// A game's margin may be capped for fitting. The situation flags come from the covers of the
// closing spread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/season_file.hpp"
#include "ratings/team_record.hpp"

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

// of_game, when given, gains each game's teams (home, away) by index.
TeamIndex IndexTeams(std::span<const Game> games,
                     std::vector<std::array<int, 2>>* of_game = nullptr);

// One solution of the least squares, ratings indexed as the TeamIndex. Without carried targets
// offense and defense are only determined up to a shift that mu absorbs; then the first
// division's means are 0.
struct Solution {
    double lambda = 0;
    double mu = 0;
    double h = 0;
    std::vector<double> off;
    std::vector<double> def;
};

// What the ridge pulls each team towards: the carried rating where fixed[i] is set, else the
// team's division mean. Empty: every team towards its division's mean.
struct RidgeTargets {
    std::vector<double> off;
    std::vector<double> def;
    std::vector<char> fixed;
    std::optional<double> h;  // the carried home edge
    double mu = 0;            // the carried mean, for a fit on no game at all

    bool Empty() const { return fixed.empty(); }
};

// One game of a system: its teams by index and the points fitted (the margin capped).
struct FitGame {
    int home = 0, away = 0;
    bool neutral = false;
    double home_points = 0, away_points = 0;
};

// Each team's opponents, game by game: those of team i are of[at[i]] to of[at[i + 1]].
struct OpponentLists {
    std::vector<std::uint32_t> at;
    std::vector<int> of;
};

// What a solve by conjugate gradients keeps from one call to the next: its buffers, and the
// last solution, from which the next solve starts. A walk-forward solves week after week on a
// few more games each time, and last week's ratings are then within a few points of this
// week's, so few iterations are needed.
struct GradientWork {
    // Over the unknowns left once the offenses are eliminated: the defenses, mu, h, the means.
    std::vector<double> x, b, r, z, p, q;
    std::vector<double> inverse;     // the preconditioner: 1 / the reduced system's diagonal
    std::vector<double> step_scale;  // 1 / the whole system's diagonal, for the stopping rule
    // By team: games solved on (0: no unknown), home and away games not at a neutral site, the
    // offense's right-hand side and 1 / its diagonal, and D^-1 B of the last product.
    std::vector<int> played;
    std::vector<double> home, away, b_off, inverse_d, u;
    std::vector<char> empty_mean;  // by free mean: no team solved for pulls it
    // With some of the games left out, the opponents of those solved on, by team.
    bool masked = false;
    OpponentLists opponents;
    double equations = 0;        // two a game solved on
    double at_home = 0;          // home games among those solved on
    bool h_free = false;         // h is an unknown: a home game, or a carried home edge
    bool warm = false;           // x holds a solution to start from
    std::size_t iterations = 0;  // of the last solve, for measuring
};

// The least-squares system of one set of games: solved for a ridge lambda on the games whose
// entry of use is non-zero (all of them when use is empty; games past the end of use are not
// used).
class RatingsSystem {
  public:
    // cap: a game's margin is clipped to it for fitting, the total of its points kept.
    RatingsSystem(std::span<const Game> games, const TeamIndex& teams,
                  const RidgeTargets& targets = {}, std::optional<double> cap = std::nullopt);
    // The same with the teams of each game already resolved (home, away) and their divisions.
    RatingsSystem(std::span<const Game> games, std::span<const std::array<int, 2>> teams_of_games,
                  std::span<const Division> divisions, const RidgeTargets& targets,
                  std::optional<double> cap);
    // By elimination and a dense factorisation: the reference.
    Solution Solve(double lambda, const std::vector<char>& use = {}) const;
    // The same least squares on the first `games` games by preconditioned conjugate gradients,
    // started from the last solution in work (or from the targets); into out. Falls back to
    // Solve where there is nothing to iterate on.
    void SolveIterative(double lambda, std::size_t games, GradientWork& work, Solution& out) const;
    // The same on the games whose entry of use is non-zero.
    void SolveIterative(double lambda, const std::vector<char>& use, GradientWork& work,
                        Solution& out) const;
    // The margin the model predicts, home team's points minus the visitor's.
    double PredictedMargin(const Solution& s, std::size_t game) const;

    // The system as built, for the tests' own solve of its normal equations.
    std::span<const FitGame> Games() const { return games_; }
    int MeanOf(std::size_t team) const { return mean_[team]; }  // free division mean, or -1
    int Means() const { return means_; }
    const RidgeTargets& Targets() const { return targets_; }

  private:
    struct Sums;
    struct Layout;
    using Rows = std::vector<std::vector<std::pair<int, double>>>;
    Sums Sum(const std::vector<char>& use) const;
    Layout ActiveTeams(const Sums& sums) const;
    void AssembleDefenses(const Layout& at, const Sums& sums, double lambda,
                          std::vector<double>& rhs) const;
    void EliminateOffenses(const Layout& at, const Sums& sums, double lambda, Rows& b,
                           std::vector<double>& diag, std::vector<double>& off_rhs,
                           std::vector<double>& rhs) const;
    Solution BackSubstitute(const Layout& at, const Sums& sums, double lambda,
                            const std::vector<double>& r, const Rows& b,
                            const std::vector<double>& diag,
                            const std::vector<double>& off_rhs) const;
    static void ListOpponents(std::span<const FitGame> all, std::size_t games,
                              const std::vector<char>& use, std::size_t teams, OpponentLists& out);
    double OverOpponents(std::size_t team, const GradientWork& work, const double* values) const;
    void SolveIterative(double lambda, std::size_t games, const std::vector<char>& use,
                        GradientWork& work, Solution& out) const;
    void SumGames(std::size_t games, const std::vector<char>& use, GradientWork& work) const;
    void Prepare(double lambda, std::size_t games, const std::vector<char>& use,
                 GradientWork& work) const;
    void StartFrom(GradientWork& work) const;
    void OffenseOf(double lambda, const GradientWork& work, const std::vector<double>& in,
                   std::vector<double>& u) const;
    void Apply(double lambda, GradientWork& work, const std::vector<double>& in,
               std::vector<double>& out) const;
    bool Iterate(double lambda, GradientWork& work) const;
    std::vector<FitGame> games_;
    OpponentLists opponents_;  // in all the games
    std::vector<int> mean_;    // each team's free division mean among those solved for, or -1
    int means_ = 0;
    RidgeTargets targets_;
};

// Cross-validation of lambda: game k of the set (its position in the file) is held out in fold
// k mod 5; the mean absolute error of the held-out margins decides.
struct CrossValidation {
    double lambda = 0;
    std::vector<double> mae;              // per choice of kRidgeChoices
    std::vector<double> held_out_margin;  // of each game, at the chosen lambda
};

// How a fit's least squares is solved: by the elimination, the reference, or by conjugate
// gradients (RatingsSystem::SolveIterative), whose cost follows the games.
enum class FitSolver { Iterative, Elimination };

// The folds are solved by `solver`, each from the targets, so that what a fold gives does not
// depend on which thread solved which fold before it.
CrossValidation ChooseRidge(const RatingsSystem& system, std::span<const Game> games,
                            const std::vector<std::size_t>& ordinal,
                            FitSolver solver = FitSolver::Elimination);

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
std::vector<TeamCovers> CoversOf(std::span<const Game> games, const TeamIndex& teams);
// One game's covers added to those of its teams (by index; -1: not a team of the records).
void AddCovers(std::vector<TeamCovers>& covers, int home, int away, const Game& game);

// 1 when the team covered in at least 3 games of the situation and in more than half of its
// decided ones (pushes are not decided).
int Flag(const CoverRecord& record);

// ---- A whole fit ----

// A season's final ratings carried into the next: centred, and each drawn towards its division's
// mean by the carry-over factor r (t = m + r (x - m)), so that the next season starts from last
// season's order of the teams, pulled towards the middle of their division. A team new to the
// data starts from its division's mean.
struct CarriedTeam {
    std::string name;
    Division division = Division::Fbs;  // in the season carried from
    double off = 0;
    double def = 0;
};
struct Carried {
    std::vector<CarriedTeam> teams;  // in the order of the fit carried from
    std::unordered_map<std::string, int> index;
    std::array<std::optional<std::pair<double, double>>, 2> division_mean;  // by Division
    double h = 0;
    double mu = 0;
};

struct SeasonFit;
Carried CarryOver(const SeasonFit& fit, double carry);
// The same from the teams' divisions and a solution by team index, without the names: the
// ratings are in the order of the teams.
Carried CarryOverRatings(std::span<const Division> divisions, const Solution& solution,
                         double carry);
// The ridge's targets of a season's teams: the carried rating (carried_from gives each team's
// place among the carried ones, or -1), else its division's mean of the carried ratings, else (a
// division new to the data) none, the division's mean left free.
struct RidgeTargets;
RidgeTargets TargetsOf(const TeamIndex& teams, const Carried& carried,
                       const std::vector<int>& carried_from);

struct SeasonFit {
    std::vector<Game> games;  // what was fitted on, unless the options said not to keep them
    std::size_t fitted = 0;   // how many games that was
    TeamIndex teams;          // the teams of those games, then the carried teams yet to play
    Solution solution;
    CrossValidation cv;
    bool ridge_chosen = true;  // false when the caller gave lambda
    std::vector<TeamCovers> covers;
};

struct FitOptions {
    std::optional<double> ridge;                // lambda, else chosen by cross-validation
    std::optional<int> through;                 // only games before this day
    std::optional<double> cap;                  // margins clipped to this for fitting
    bool cross_validate = true;                 // false: no held-out margins (lambda must be given)
    bool keep_games = true;                     // false: SeasonFit::games stays empty
    FitSolver solver = FitSolver::Elimination;  // of the final solve
    // Of the held-out folds: 35 solves where the final solve is one, so by conjugate gradients
    // unless the caller asks for the reference.
    FitSolver cross_validation = FitSolver::Iterative;
};

// Fits on the games of a season that the options admit; games keep their order. Nothing when no
// game is admitted and nothing is carried. The carried ratings are the ridge's targets, and a
// carried team that has not played yet keeps its target as its rating.
std::optional<SeasonFit> FitSeason(const std::vector<Game>& season, const FitOptions& options,
                                   const Carried* carried = nullptr);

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
// The numbers of such a record from a team's ratings and covers, the name left blank: all the
// Matchups screen reads of a team for its decisions.
TeamRecord RatedRecord(double off, double def, const TeamCovers& covers, const Centring& centring);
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

// ---- The model's settings ----

// The model's settings across seasons: the ridge lambda, the carry-over factor r and the margin
// cap C. With one season and no ridge the ridge is chosen by cross-validation, as it always was.
struct ModelParams {
    std::optional<double> ridge;
    double carry = 0;
    std::optional<double> cap;
};

// The defaults, chosen by the walk-forward margin error on 2016-2020 alone (see data/README.md).
inline constexpr double kDefaultRidge = 3;
inline constexpr double kDefaultCarry = 0.75;
inline constexpr double kDefaultCap = 55;
inline constexpr int kTunedFirst = 2016;
inline constexpr int kTunedLast = 2020;
ModelParams DefaultParams(std::size_t seasons);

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
