// slate: a pick sheet for a file of games.
#include <ostream>

#include "base/message_text.hpp"
#include "engine/season_file.hpp"
#include "engine/slate.hpp"
#include "ratings/ratings_csv.hpp"
#include "tool/commands.hpp"

namespace gt {
namespace {

std::string Title(const SlateCommandOptions& options) {
    std::string title = options.games.BaseNameForMessage();
    const SlateChoice& c = options.choice;
    if (c.week) {
        title += (c.week->postseason ? ", postseason week " : ", regular-season week ") +
                 std::to_string(c.week->number);
    }
    if (c.from && c.to) {
        title += ", " + DateText(*c.from) + " to " + DateText(*c.to);
    } else if (c.from || c.to) {
        title += (c.from ? ", from " : ", to ") + DateText(c.from ? *c.from : *c.to);
    }
    return title;
}

int PrintSlate(const SlateCommandOptions& options, ToolContext& context) {
    const ToolPath dat = ResolvePath(context, options.dat);
    const std::vector<TeamRecord> records = RecordsFromBytes(ReadTeamFileBytes(dat));
    const Slate slate =
        BuildSlate(records, ReadSeasonCsvText(options.games, context.in), options.choice);
    PrintCsvFaults(context.err, options.games, slate.errors, slate.header);
    if (slate.fatal) return 1;
    context.out << (options.csv ? SlateCsv(slate, options.bets_only)
                                : SlateSheet(slate, Title(options), options.bets_only));
    if (slate.skipped > 0) {
        context.err << kToolPrefix << options.games << ": "
                    << UnknownTeamsReport(slate, dat.TextForMessage());
    }
    if (!slate.errors.empty()) {
        context.err << kToolPrefix << Counted(slate.errors.size(), "fault") << " in "
                    << options.games << "; the other games are picked above\n";
    }
    return !slate.errors.empty() || (options.strict && slate.skipped > 0) ? 1 : 0;
}

}  // namespace

ToolCommand SlateCommand(SlateCommandOptions options) {
    CommandFiles files{{options.dat, options.games}, {ToolPath::StandardOutput()}, {}};
    return {"slate", std::move(files),
            [options](ToolContext& context) { return PrintSlate(options, context); }};
}

}  // namespace gt
