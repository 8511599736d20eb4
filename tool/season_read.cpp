#include "tool/season_read.hpp"

#include <ostream>

#include "ratings/csv.hpp"
#include "ratings/tool_io.hpp"

namespace gt {

std::string ReadSeasonCsvText(const ToolPath& path, std::istream& standard_input) {
    return ReadToolInput(
        path, standard_input, kMaxSeasonCsvBytes,
        "a season or games file is at most " + std::to_string(kMaxSeasonCsvBytes) + " bytes");
}

std::optional<std::vector<Game>> ReadSeasonFile(const ToolPath& path, std::istream& standard_input,
                                                std::ostream& err) {
    SeasonRead read = SeasonFromCsv(ReadSeasonCsvText(path, standard_input));
    if (!read.errors.empty()) {
        PrintCsvFaults(err, path, read.errors, read.header);
        return std::nullopt;
    }
    if (read.games.empty()) {
        err << path << ": line 2: no games; a season needs at least one\n";
        return std::nullopt;
    }
    return std::move(read.games);
}

std::optional<std::vector<SeasonFile>> ReadSeasons(const std::vector<ToolPath>& paths,
                                                   std::istream& standard_input,
                                                   std::ostream& err) {
    std::vector<SeasonFile> seasons;
    bool good = true;
    for (const ToolPath& path : paths) {
        auto games = ReadSeasonFile(path, standard_input, err);
        if (!games) {
            good = false;
            continue;
        }
        auto season = MakeSeason(std::move(*games), path.TextForMessage(), err);
        if (!season) {
            good = false;
            continue;
        }
        seasons.push_back(std::move(*season));
    }
    if (!good || !OrderSeasons(seasons, err)) return std::nullopt;
    return seasons;
}

}  // namespace gt
