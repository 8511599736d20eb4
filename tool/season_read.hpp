// Season files read from the paths the user gave: the text of each file (or the standard
// input), checked by the engine, its faults printed with the file's name and line.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/season_file.hpp"
#include "engine/season_set.hpp"
#include "ratings/tool_path.hpp"

namespace gt {

// The text of a season or games file, at most kMaxSeasonCsvBytes. FileError when it cannot be
// read.
std::string ReadSeasonCsvText(const ToolPath& path, std::istream& standard_input);

// Reads and checks a season file (or the standard input); prints the faults to err and returns
// nothing when there are any. FileError when it cannot be read.
std::optional<std::vector<Game>> ReadSeasonFile(const ToolPath& path, std::istream& standard_input,
                                                std::ostream& err);

// Reads season files in any order (one of them may be the standard input); faults go to err
// with the file and line, and then nothing is returned. FileError when a file cannot be read.
std::optional<std::vector<SeasonFile>> ReadSeasons(const std::vector<ToolPath>& paths,
                                                   std::istream& standard_input, std::ostream& err);

}  // namespace gt
