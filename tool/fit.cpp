// fit: ratings fitted from the results of seasons, written as a ratings file, and a report of
// how well they fit.
#include "engine/fit.hpp"

#include <ostream>
#include <sstream>

#include "base/errors.hpp"
#include "base/message_text.hpp"
#include "engine/fit_report.hpp"
#include "engine/season_file.hpp"
#include "engine/season_set.hpp"
#include "ratings/ratings_csv.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/season_read.hpp"
#include "tool/writer_lock.hpp"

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
    err << SkippedToPlayNote(*seasons);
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
    // Held from the read for the backup to the rename, so that no save of the Teams screen
    // falls between them.
    const RatingsWriterLock lock(dat);
    if (backup) {
        // Never through a link: the backup replaces the link itself.
        ReplaceFileAtomically(*backup, ReadTeamFileBytes(dat), context.replace,
                              LinkAtPath::Replaced);
    }
    ReplaceFileAtomically(dat, RecordsToBytes(written.records), context.replace);

    out << FitReport(*fit, written, *seasons,
                     {.before = options.before,
                      .params = params,
                      .ridge_given = options.model.ridge.has_value(),
                      .written_to = dat.TextForMessage(),
                      .kept_in = backup ? std::optional(backup->TextForMessage()) : std::nullopt});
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
    if (options.dat.IsUserRatings()) files.backups.push_back(UserBackup());
    if (options.order) {
        files.inputs.push_back(*options.order);
        files.updated.push_back(*options.order);
    }
    return {"fit", std::move(files),
            [options](ToolContext& context) { return Fit(options, context); }};
}

}  // namespace gt

namespace gt::cli {
namespace {

constexpr std::string_view kFitHelp = R"(
Fits offense and defense from every score of the seasons by least squares,
points(A against B) = mu + h * (A at home) + offense[A] - defense[B]. With one
season each team is shrunk towards its division's mean by a ridge L (unless
given, chosen from 0.25, 0.5, 1, 2, 3, 5, 8 by 5-fold cross-validation, game k
of the file in fold k mod 5). With several, in any order, each season starts
from the last one's final ratings drawn towards their division's mean by the
carry-over R, and the ridge pulls towards those (defaults L 3, R 0.75, margins
capped at C 55 points for fitting; --cap 0 for none). The ratings written are
those of the last season, centred to average 25 and rounded. HF, HD, RD, RF are
1 where the team covered the closing spread of that season in at least 3 games
of the situation (no neutral sites, no pick 'ems) and in more than half of the
decided ones. The file holds every FBS team and the FCS teams with the most
games, 195 in all, sorted by name; with --order, the records of FILE.DAT in
their order, the teams of the season refitted and the rest kept as they were.
It is replaced in one step: FILE.DAT of -o, or else the ratings file gridtip
opens, the old one kept beside it as GTPSCF93.DAT.bak. --through DATE takes
the games up to and including DATE, --before DATE those before it.)";

}  // namespace

CommandLine DeclareFit(CLI::App& tool) {
    struct Given {
        std::vector<std::string> seasons;
        std::string out, order;
        std::optional<int> through, before;
        ModelGiven model;
        bool quiet = false;
    };
    auto given = std::make_shared<Given>();
    auto* fit = tool.add_subcommand("fit", "ratings fitted from the results of seasons");
    fit->add_option("SEASON.csv", given->seasons, "season results, any number (-: standard input)")
        ->required();
    auto* out = fit->add_option("-o,--output", given->out,
                                "ratings file to write (default: yours, the one gridtip opens)")
                    ->type_name("FILE.DAT");
    AddDate(fit, "--through", given->through, "only games up to this date");
    AddDate(fit, "--before", given->before, "only games before this date");
    AddModel(fit, given->model);
    auto* order = fit->add_option("--order", given->order, "keep this file's records and order")
                      ->type_name("FILE.DAT");
    fit->add_flag("-q,--quiet", given->quiet, "no report, only warnings and faults");
    fit->footer(std::string(kFitHelp));
    return {fit,
            {"fit SEASON.csv... [-o FILE.DAT] [-q]", "[--through DATE | --before DATE]",
             "[--ridge L] [--carry R] [--cap C] [--order FILE.DAT]"},
            [given, out, order] {
                if (given->through && given->before) {
                    throw UsageError("--through and --before both say where to stop; give one");
                }
                std::optional<int> until = given->before;
                if (given->through) until = *given->through + 1;
                return FitCommand(
                    {.seasons = SeasonPaths(given->seasons),
                     .dat = *out ? ToolPath::File(given->out) : ToolPath::UserRatings(),
                     .before = until,
                     .model = {given->model.ridge, given->model.carry, given->model.cap},
                     .order = *order ? std::optional(ToolPath::File(given->order)) : std::nullopt,
                     .quiet = given->quiet});
            }};
}

}  // namespace gt::cli
