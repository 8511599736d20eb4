// backtest: the walk-forward test of the bet rules over a season.
#include <ostream>

#include "season/backtest.hpp"
#include "season/commands.hpp"
#include "season/season.hpp"

namespace gt {

ToolCommand BacktestCommand(BacktestCommandOptions options) {
    CommandFiles files{{options.season}, {ToolPath::StandardOutput()}, {}};
    return {"backtest", std::move(files), [options](ToolContext& context) {
                const auto season = ReadSeasonFile(options.season, context.in, context.err);
                if (!season) return 1;
                const BacktestResult result =
                    RunBacktest(*season, options.from_week.value_or(kDefaultFromWeek));
                context.out << (options.csv
                                    ? BacktestCsv(result)
                                    : BacktestReport(result, options.season.ShownBaseName()));
                return 0;
            }};
}

}  // namespace gt
