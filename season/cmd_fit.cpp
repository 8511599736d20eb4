// fit: ratings fitted from a season's results, written as a ratings file, and a report of how
// well they fit.
#include <algorithm>
#include <cstdio>
#include <ostream>

#include "base/errors.hpp"
#include "ratings/ratings_csv.hpp"
#include "season/commands.hpp"
#include "season/fit.hpp"
#include "season/season.hpp"

namespace gt {
namespace {

std::string Ridge(double lambda) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", lambda);
    return buf;
}

int Fit(const FitCommandOptions& options, ToolContext& context) {
    std::ostream& out = context.out;
    std::ostream& err = context.err;
    const auto season = ReadSeasonFile(options.season, context.in, err);
    if (!season) return 1;
    std::optional<std::vector<TeamRecord>> order;
    if (options.order) {
        const std::string bytes = ReadTeamFileBytes(*options.order);
        order = RecordsFromBytes(bytes);
        if (const std::size_t extra = TrailingBytes(bytes); extra != 0) {
            err << kToolPrefix << "warning: " << *options.order << ": the last " << extra
                << " bytes are not a whole record and are not written\n";
        }
    }

    const auto fit = FitSeason(*season, {options.ridge, options.through});
    if (!fit) {
        err << kToolPrefix << options.season << ": no game before " << DateText(*options.through)
            << "; nothing to fit\n";
        return 1;
    }
    const WrittenRatings written = [&] {
        try {
            return RatingsToWrite(*fit, order ? &*order : nullptr);
        } catch (const RuntimeError& e) {
            throw ToolFailure(std::string("a rating does not fit in 16 bits (") + e.what() + "); " +
                              options.dat.Shown() + " was not changed");
        }
    }();
    if (written.records.empty()) {
        err << kToolPrefix << "no team to write\n";
        return 1;
    }
    ReplaceFileAtomically(options.dat, RecordsToBytes(written.records), context.replace);

    const FitQuality q = MeasureFit(*fit, written);
    const auto& games = fit->games;
    int first = games.front().day, last = first;
    for (const Game& g : games) {
        first = std::min(first, g.day);
        last = std::max(last, g.day);
    }
    out << "Fitted on " << games.size() << " games of " << fit->teams.names.size() << " teams, "
        << DateText(first) << " to " << DateText(last) << " (" << q.games_with_line
        << " with a line)\n";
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
    out << "Margin MAE over the " << q.games_with_line << " games with a line, in points:\n"
        << "  fitted ratings, in sample       " << Fixed(q.in_sample_mae) << "\n"
        << "  fitted ratings, cross-validated " << Fixed(q.cross_validated_mae) << "\n"
        << "  closing spread                  " << Fixed(q.spread_mae) << "\n";
    if (q.written_games > 0) {
        out << "The ratings as written (whole numbers, no home edge: the Matchups screen's\n"
            << "prediction) on the " << q.written_games
            << " games with a line between two written teams:\n"
            << "  MAE " << Fixed(q.written_mae) << " (closing spread "
            << Fixed(q.written_spread_mae) << "), the winner right in "
            << Fixed(100 * q.written_winners) << "%\n";
    }
    int flags[4] = {0, 0, 0, 0};
    std::size_t fitted = 0;
    for (std::size_t r = 0; r < written.records.size(); ++r) {
        if (written.fitted[r] < 0) continue;
        ++fitted;
        const TeamRecord& t = written.records[r];
        flags[0] += t.HF == 1;
        flags[1] += t.HD == 1;
        flags[2] += t.RD == 1;
        flags[3] += t.RF == 1;
    }
    out << "Wrote " << written.records.size() << " records to " << options.dat << "\n  " << fitted
        << " fitted teams (HF " << flags[0] << ", HD " << flags[1] << ", RD " << flags[2] << ", RF "
        << flags[3] << ")";
    if (!written.kept.empty()) {
        out << ", " << written.kept.size() << " kept as they were (not in the season):";
        for (std::size_t i = 0; i < written.kept.size() && i < 10; ++i) {
            out << " " << written.kept[i] + 1;
        }
        if (written.kept.size() > 10) out << " ...";
    }
    out << "\n";
    return 0;
}

}  // namespace

ToolCommand FitCommand(FitCommandOptions options) {
    CommandFiles files{{options.season}, {options.dat, ToolPath::StandardOutput()}, {}};
    if (options.order) {
        files.inputs.push_back(*options.order);
        files.updated.push_back(*options.order);
    }
    return {"fit", std::move(files),
            [options](ToolContext& context) { return Fit(options, context); }};
}

}  // namespace gt
