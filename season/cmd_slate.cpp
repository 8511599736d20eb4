// slate: a pick sheet for a file of games.
#include <ostream>

#include "ratings/ratings_csv.hpp"
#include "season/commands.hpp"
#include "season/season.hpp"
#include "season/slate.hpp"

namespace gt {
namespace {

int PrintSlate(const SlateCommandOptions& options, ToolContext& context) {
    const std::vector<TeamRecord> records = RecordsFromBytes(ReadTeamFileBytes(options.dat));
    const Slate slate =
        BuildSlate(records, ReadSeasonCsvText(options.games, context.in), options.week);
    PrintCsvFaults(context.err, options.games, slate.errors, slate.header);
    if (slate.fatal) return 1;
    if (options.csv) {
        context.out << SlateCsv(slate);
    } else {
        std::string title = options.games.ShownBaseName();
        if (options.week) title += ", regular-season week " + std::to_string(*options.week);
        context.out << SlateSheet(slate, title);
    }
    if (!slate.errors.empty()) {
        context.err << kToolPrefix << slate.errors.size()
                    << (slate.errors.size() == 1 ? " fault" : " faults") << " in " << options.games
                    << "; the other games are picked above\n";
    }
    return slate.errors.empty() ? 0 : 1;
}

}  // namespace

ToolCommand SlateCommand(SlateCommandOptions options) {
    CommandFiles files{{options.dat, options.games}, {ToolPath::StandardOutput()}, {}};
    // The lambda holds its own copy of the options, because it runs after this function and its
    // parameter are gone.
    return {"slate", std::move(files),
            [options](ToolContext& context) { return PrintSlate(options, context); }};
}

}  // namespace gt
