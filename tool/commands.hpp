// The commands of gridtip-ratings, each made from its options as a ToolCommand that
// RunToolCommand runs. The command line itself is the program's business.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "engine/calibration.hpp"
#include "engine/matchup.hpp"
#include "engine/season_set.hpp"
#include "engine/slate.hpp"
#include "ratings/tool_path.hpp"
#include "tool/runner.hpp"

namespace gt {

// The CSV form of a ratings file, to a file (replaced atomically) or the standard output; a
// warning about bytes after the last whole record.
struct ExportCommandOptions {
    ToolPath dat;
    ToolPath csv = ToolPath::StandardOutput();
};
ToolCommand ExportCommand(ExportCommandOptions options);

// Replaces a ratings file with the records of a CSV text, or reports every fault and leaves it
// untouched. A CSV of the header alone is refused unless allow_empty, since it would leave a
// ratings file of no records.
struct ImportCommandOptions {
    ToolPath csv;
    ToolPath dat;
    bool allow_empty = false;
};
ToolCommand ImportCommand(ImportCommandOptions options);

// The record count and every problem CheckTeamFile finds: status 0 when there is none, 1 when
// there are problems.
struct CheckCommandOptions {
    ToolPath dat = ToolPath::UserRatings();
};
ToolCommand CheckCommand(CheckCommandOptions options);

// The model's settings as given on the command line; each unset one takes its default.
struct ModelOptions {
    std::optional<double> ridge;
    std::optional<double> carry;
    std::optional<double> cap;  // 0: no cap
};

// Fits the ratings on seasons and writes a ratings file (replaced atomically): to dat, by
// default the user's own ratings file, whose old contents are then kept beside it as
// GTPSCF93.DAT.bak. Says on the standard output what it fitted on and how well, unless quiet.
struct FitCommandOptions {
    std::vector<ToolPath> seasons;
    ToolPath dat = ToolPath::UserRatings();
    std::optional<int> before;  // days since 1970-01-01: only games before it
    ModelOptions model;
    std::optional<ToolPath> order;  // a ratings file whose records and order to keep
    bool quiet = false;
};
ToolCommand FitCommand(FitCommandOptions options);

// What the Matchups screen shows for two teams of a ratings file and a spread, then the reasons.
struct PredictCommandOptions {
    ToolPath dat = ToolPath::UserRatings();
    std::string home;
    std::string visitor;
    // What is typed under "Points Favored" on each side; SpreadFields gives them for a line.
    SpreadTexts spread;
    // The chances and values: the calibration (else the shipped one), the price of a bet on the
    // spread and the money lines on offer, American odds.
    std::optional<ToolPath> calibration;
    int price = -110;
    std::optional<MoneyLines> moneyline;
};
ToolCommand PredictCommand(PredictCommandOptions options);

// A pick sheet for the games of a CSV file (home, away and spread columns), the bets first. A
// game with a team the ratings file lacks is skipped, and reported with the others in one
// block; the status is 1 for them only when strict.
struct SlateCommandOptions {
    ToolPath dat = ToolPath::UserRatings();
    ToolPath games;
    SlateChoice choice;
    bool bets_only = false;
    bool strict = false;
    bool csv = false;
    // The chances and values beside the picks: the calibration (else the shipped one, and none
    // shown without either) and the price of a bet on the spread.
    std::optional<ToolPath> calibration;
    int price = -110;
};
ToolCommand SlateCommand(SlateCommandOptions options);

// The walk-forward backtest of seasons from a week on; every graded bet as CSV, and the
// picture of it as SVG, on request.
struct BacktestCommandOptions {
    std::vector<ToolPath> seasons;
    std::optional<int> from_week;
    ModelOptions model;
    bool csv = false;
    std::optional<ToolPath> bets;
    std::optional<ToolPath> svg;
    // The seasons the probabilities are calibrated on (by default those the model's defaults
    // were chosen on), the later ones scored on it; the calibration written on request.
    std::optional<std::pair<int, int>> train;
    std::optional<ToolPath> calibration;
};
ToolCommand BacktestCommand(BacktestCommandOptions options);

// The walk-forward over a grid of settings on the training seasons, and the best one's result
// on the seasons after them.
struct TuneCommandOptions {
    std::vector<ToolPath> seasons;
    int first = 0;  // the training seasons
    int last = 0;
    std::optional<int> from_week;
    unsigned threads = 0;  // 0: every core
    bool csv = false;
};
ToolCommand TuneCommand(TuneCommandOptions options);

// A file of picks graded against the results of seasons.
struct GradeCommandOptions {
    ToolPath picks;
    std::vector<ToolPath> seasons;
    bool csv = false;
};
ToolCommand GradeCommand(GradeCommandOptions options);

// The settings a command runs with: those given, else the defaults for that many seasons.
ModelParams ParamsOf(const ModelOptions& options, std::size_t seasons);

// Runs work, a walk through fits of the seasons; a fitted rating outside the 16 bits of a ratings
// file (the run-time error the fit raises) ends the command as it ends fit, naming no file since
// none has been written by then.
template <typename Work>
auto WithRatingsInRange(Work work) -> decltype(work()) {
    try {
        return work();
    } catch (const RuntimeError& e) {
        throw ToolFailure(std::string("a rating does not fit in 16 bits (") + e.what() + ")");
    }
}

// A season file, or this week's games, from the games and lines exports of the public data
// service: written to a file (replaced atomically) or the standard output, with a report line
// on whichever of the standard streams the season is not on, unless quiet.
struct SeasonCommandOptions {
    ToolPath games;
    ToolPath lines;
    ToolPath season = ToolPath::StandardOutput();
    bool upcoming = false;  // games still to play kept, with empty points
    bool quiet = false;
};
ToolCommand SeasonCommand(SeasonCommandOptions options);

}  // namespace gt
