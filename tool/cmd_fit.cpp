// fit: ratings fitted from the results of seasons, written as a ratings file, and a report of
// how well they fit.
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "base/errors.hpp"
#include "base/message_text.hpp"
#include "engine/fit.hpp"
#include "engine/season_file.hpp"
#include "engine/season_set.hpp"
#include "ratings/ratings_csv.hpp"
#include "tool/commands.hpp"

namespace gt {
namespace {

// Where what the user's own ratings file held is kept when fit writes over it.
ToolPath UserBackup() {
    return ToolPath::UserRatings(".bak");
}

int Fit(const FitCommandOptions& options, ToolContext& context) {
    std::ostringstream quiet;
    std::ostream& out = options.quiet ? quiet : context.out;
    std::ostream& err = context.err;
    const auto seasons = ReadSeasons(options.seasons, context.in, err);
    if (!seasons) return 1;
    const ToolPath dat = ResolvePath(context, options.dat);
    // Without -o the ratings file is the user's own, and what it held is kept beside it.
    std::optional<ToolPath> backup;
    if (options.dat.IsUserRatings()) backup = ResolvePath(context, UserBackup());
    std::optional<std::vector<TeamRecord>> order;
    if (options.order) {
        const std::string bytes = ReadTeamFileBytes(*options.order);
        order = RecordsFromBytes(bytes);
        if (const std::size_t extra = TrailingBytes(bytes); extra != 0) {
            const char* const verb = extra == 1 ? " is" : " are";
            err << kToolPrefix << "warning: " << *options.order << ": the last "
                << Counted(extra, "byte") << verb << " not a whole record and" << verb
                << " not written\n";
        }
    }

    const ModelParams params = ParamsOf(options.model, seasons->size());
    const auto fit = FitSeasons(*seasons, params, options.before, true);
    if (!fit) {
        err << kToolPrefix << seasons->front().name << ": no game before "
            << DateText(*options.before) << "; nothing to fit\n";
        return 1;
    }
    const WrittenRatings written = [&] {
        try {
            return RatingsToWrite(*fit, order ? &*order : nullptr);
        } catch (const RuntimeError& e) {
            throw ToolFailure(std::string("a rating does not fit in 16 bits (") + e.what() + "); " +
                              dat.TextForMessage() + " was not changed");
        }
    }();
    if (written.records.empty()) {
        err << kToolPrefix << "no team to write\n";
        return 1;
    }
    if (!order && written.records.size() < kListedTeams) {
        err << kToolPrefix << "warning: only " << Counted(written.records.size(), "team")
            << " to write; the Matchups lists show " << kListedTeams
            << " places, and those after record " << written.records.size() << " will be blank\n";
    }
    if (backup) {
        ReplaceFileAtomically(*backup, ReadTeamFileBytes(dat), context.replace);
    }
    ReplaceFileAtomically(dat, RecordsToBytes(written.records), context.replace);

    const FitQuality q = MeasureFit(*fit, written);
    const auto& games = fit->games;
    int first = games.empty() ? 0 : games.front().day, last = first;
    for (const Game& g : games) {
        first = std::min(first, g.day);
        last = std::max(last, g.day);
    }
    const auto played = std::count_if(fit->teams.games.begin(), fit->teams.games.end(),
                                      [](int n) { return n > 0; });
    out << "Fitted on " << Counted(games.size(), "game") << " of "
        << Counted(static_cast<std::size_t>(played), "team");
    if (!games.empty()) out << ", " << DateText(first) << " to " << DateText(last);
    out << " (" << q.games_with_line << " with a line)\n";
    if (seasons->size() > 1) {
        std::size_t used = 0;
        for (const SeasonFile& s : *seasons) {
            used += !options.before || s.games.front().day < *options.before;
        }
        if (used > 1) {
            out << "Starting from the ratings carried over from " << seasons->front().year;
            if (used > 2) out << "-" << (*seasons)[used - 2].year;
            out << ", carry-over " << Shortest(params.carry) << "\n";
        }
    }
    if (params.cap) out << "Margins capped at " << Shortest(*params.cap) << " points for fitting\n";
    if (fit->ridge_chosen) {
        out << "Ridge " << Shortest(fit->cv.lambda)
            << ", chosen by 5-fold cross-validation; held-out margin MAE by ridge:\n ";
        for (std::size_t c = 0; c < kRidgeChoices.size(); ++c) {
            out << " " << Shortest(kRidgeChoices[c]) << ": " << Fixed(fit->cv.mae[c])
                << (c + 1 < kRidgeChoices.size() ? "," : "\n");
        }
    } else {
        out << "Ridge " << Shortest(fit->cv.lambda)
            << (options.model.ridge ? ", as given" : ", the default for several seasons") << "\n";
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
    out << "Wrote " << Counted(written.records.size(), "record") << " to " << dat;
    if (backup) out << "\n  the ratings it held before are kept in " << *backup;
    out << "\n  " << fitted << " fitted teams (HF " << flags[0] << ", HD " << flags[1] << ", RD "
        << flags[2] << ", RF " << flags[3] << ")";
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

ModelParams ParamsOf(const ModelOptions& options, std::size_t seasons) {
    ModelParams p = DefaultParams(seasons);
    if (options.ridge) p.ridge = options.ridge;
    if (options.carry) p.carry = *options.carry;
    if (options.cap) p.cap = *options.cap > 0 ? options.cap : std::nullopt;
    return p;
}

ToolCommand FitCommand(FitCommandOptions options) {
    CommandFiles files{options.seasons, {ToolPath::StandardOutput(), options.dat}, {}};
    if (options.dat.IsUserRatings()) files.outputs.push_back(UserBackup());
    if (options.order) {
        files.inputs.push_back(*options.order);
        files.updated.push_back(*options.order);
    }
    return {"fit", std::move(files),
            [options](ToolContext& context) { return Fit(options, context); }};
}

}  // namespace gt
