/*
 * Fits ratings to a season file, writes them to a ratings file and reports on the result.
 * FitCommand carries the data in one direction: games read, fit solved, records built, file
 * replaced, quality measured, summary printed. Failures it handles itself end in status 1 with a
 * message on err, and those found before the replacing step leave the ratings file alone. The
 * small helpers turn numbers into report text and settle the exit status once the report is out.
 */
#include "ratings/commands.hpp"

#include <cstdio>
#include <ostream>
#include <sstream>

#include "ratings/fit.hpp"
#include "ratings/matchup.hpp"
#include "ratings/ratings_csv.hpp"
#include "ratings/season.hpp"
#include "toolkit/errors.hpp"

namespace gt {
namespace {

constexpr std::string_view kTool = "gridtip-ratings: ";

// Rounds to a fixed number of decimals, so 3.14159 with 2 gives "3.14"; text beyond 63 characters
// is cut off by the buffer.
std::string Fixed(double value, int decimals = 1) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// %g drops trailing zeros, so 1.0 prints as "1" and 0.5 as "0.5".
std::string Ridge(double lambda) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", lambda);
    return buf;
}

// Writes a report to out and says so when the stream fails (a closed pipe, a full disk).
int Finish(std::ostream& out, std::ostream& err, int status) {
    // Buffered output may fail only when it is flushed, so the stream is tested after this and not
    // before.
    out.flush();
    if (!out) {
        err << kTool << "cannot write to the standard output\n";
        return 1;
    }
    return status;
}

}  // namespace

// The order file, when given, is read whole before anything is written, so it may be the same file
// as dat_path.
int FitCommand(const std::string& season_path, const std::string& dat_path,
               const FitCommandOptions& options, std::ostream& out, std::ostream& err) {
    try {
        const auto season = ReadSeasonFile(season_path, err);
        if (!season) return 1;
        std::optional<std::vector<TeamRecord>> order;
        if (options.order) order = RecordsFromBytes(ReadWholeFile(*options.order));

        const auto fit = FitSeason(*season, {options.ridge, options.through});
        if (!fit) {
            // The message dereferences options.through, so this branch relies on FitSeason coming
            // back empty only when that date was given.
            err << kTool << season_path << ": no game before " << DateText(*options.through)
                << "; nothing to fit\n";
            return 1;
        }
        const WrittenRatings written = RatingsToWrite(*fit, order ? &*order : nullptr);
        // Stops here so that an existing ratings file is not replaced by an empty one.
        if (written.records.empty()) {
            err << kTool << "no team to write\n";
            return 1;
        }
        ReplaceFileAtomically(dat_path, RecordsToBytes(written.records));

        const FitQuality q = MeasureFit(*fit, written);
        const auto& games = fit->games;
        // Both ends start from the first game, which needs a non-empty list; the scan does not
        // assume that games are in date order.
        int first = games.front().day, last = first;
        for (const Game& g : games) {
            first = std::min(first, g.day);
            last = std::max(last, g.day);
        }
        out << "Fitted on " << games.size() << " games of " << fit->teams.names.size()
            << " teams, " << DateText(first) << " to " << DateText(last) << " ("
            << q.games_with_line << " with a line)\n";
        if (fit->ridge_chosen) {
            out << "Ridge " << Ridge(fit->cv.lambda)
                << ", chosen by 5-fold cross-validation; held-out margin MAE by ridge:\n ";
            for (std::size_t c = 0; c < kRidgeChoices.size(); ++c) {
                out << " " << Ridge(kRidgeChoices[c]) << ": " << Fixed(fit->cv.mae[c])
                    << (c + 1 < kRidgeChoices.size() ? "," : "\n");
            }
        } else {
            out << "Ridge " << Ridge(fit->cv.lambda) << ", as given\n";
        }
        out << "Mean points " << Fixed(CentredMu(*fit, written.centring), 2) << ", home edge "
            << Fixed(fit->solution.h, 2) << " points\n";
        out << "Margin MAE over the games with a line, in points:\n"
            << "  fitted ratings, in sample       " << Fixed(q.in_sample_mae) << "\n"
            << "  fitted ratings, cross-validated " << Fixed(q.cross_validated_mae) << "\n"
            << "  closing spread                  " << Fixed(q.spread_mae) << "\n";
        // Without such a game there is nothing to average. The winners figure is a fraction: 0.731
        // prints as 73.1%.
        if (q.written_games > 0) {
            out << "As written (whole numbers, no home edge, as the Matchups screen predicts),\n"
                << "over the " << q.written_games << " games with a line between two of them: MAE "
                << Fixed(q.written_mae) << " (closing spread " << Fixed(q.written_spread_mae)
                << "), winner right in " << Fixed(100 * q.written_winners) << "%\n";
        }
        int flags[4] = {0, 0, 0, 0};
        std::size_t fitted = 0;
        for (std::size_t r = 0; r < written.records.size(); ++r) {
            // A negative entry marks a record that is not one of the fitted teams; its flags stay
            // out of the counts.
            if (written.fitted[r] < 0) continue;
            ++fitted;
            const TeamRecord& t = written.records[r];
            flags[0] += t.HF == 1;
            flags[1] += t.HD == 1;
            flags[2] += t.RD == 1;
            flags[3] += t.RF == 1;
        }
        out << "Wrote " << written.records.size() << " records to " << dat_path << ": " << fitted
            << " fitted teams (HF " << flags[0] << ", HD " << flags[1] << ", RD " << flags[2]
            << ", RF " << flags[3] << ")";
        if (!written.kept.empty()) {
            out << ", " << written.kept.size() << " kept as they were (not in the season):";
            // Indexes count from 0 and are printed from 1. With 12 kept records, ten numbers
            // appear and then " ...".
            for (std::size_t i = 0; i < written.kept.size() && i < 10; ++i) {
                out << " " << written.kept[i] + 1;
            }
            if (written.kept.size() > 10) out << " ...";
        }
        out << "\n";
        // The ratings file is already replaced by now, so a failed report returns 1 with the new
        // file in place.
        return Finish(out, err, 0);
    } catch (const FileError& e) {
        err << kTool << e.what() << '\n';
        return 1;
    } catch (const RuntimeError& e) {
        // The last words hold only while whatever throws RuntimeError runs before
        // ReplaceFileAtomically; keep such conversions ahead of it.
        err << kTool << "a rating does not fit in 16 bits (" << e.what() << "); "
            << dat_path << " was not changed\n";
        return 1;
    }
}

}  // namespace gt

namespace gt {
int PredictCommand(const std::string&, const std::string&, const std::string&,
                   const std::optional<std::string>&, const std::optional<std::string>&,
                   std::ostream&, std::ostream&) { return 1; }
int SlateCommand(const std::string&, const std::string&, std::optional<int>, bool, std::ostream&,
                 std::ostream&) { return 1; }
int BacktestCommand(const std::string&, std::optional<int>, bool, std::ostream&, std::ostream&) {
    return 1;
}
}  // namespace gt
