// The season commands of gridtip-ratings (fit, predict, slate, backtest); each returns its exit
// status: 0 success, 1 a refused input or a failed operation. The command line itself is the
// tool's business.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace gt {

struct FitCommandOptions {
    std::optional<int> through;  // days since 1970-01-01: only games before it
    std::optional<double> ridge;
    std::optional<std::string> order;  // a ratings file whose records and order to keep
};

// Fits the ratings on a season and writes a ratings file (replaced atomically); says on out what
// it fitted on and how well.
int FitCommand(const std::string& season_path, const std::string& dat_path,
               const FitCommandOptions& options, std::ostream& out, std::ostream& err);

// What the Matchups screen shows for two teams of a ratings file and a spread (the text typed
// on the favourite's side, or none), then the reasons.
int PredictCommand(const std::string& dat_path, const std::string& home, const std::string& visitor,
                   const std::optional<std::string>& home_fav,
                   const std::optional<std::string>& vis_fav, std::ostream& out, std::ostream& err);

// A pick sheet for the games of a CSV file (home, away and spread columns), sorted by edge.
int SlateCommand(const std::string& dat_path, const std::string& games_path,
                 std::optional<int> week, bool csv, std::ostream& out, std::ostream& err);

// The walk-forward backtest of a season from a week on.
int BacktestCommand(const std::string& season_path, std::optional<int> from_week, bool csv,
                    std::ostream& out, std::ostream& err);

}  // namespace gt
