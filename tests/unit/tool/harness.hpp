// The commands of gridtip-ratings run as the program runs them, on streams the test holds, in a
// temporary directory of their own (which does not become the current one).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ratings/ratings_csv.hpp"
#include "tests/support/temp_dir.hpp"
#include "tool/commands.hpp"
#include "tool/runner.hpp"

namespace gt::test {

class ToolDir {
  public:
    ToolDir() {
        namespace fs = std::filesystem;
        std::string tmpl = (fs::temp_directory_path() / "gridtip-ratings-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~ToolDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ToolDir(const ToolDir&) = delete;
    ToolDir& operator=(const ToolDir&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    std::string Path() const { return path_.string(); }
    // The names in the directory, so that a test can see no temporary file was left behind.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

  private:
    std::filesystem::path path_;
};

inline std::string Slurp(const std::string& path) {
    return ReadFileBytes(path);
}

inline void Spit(const std::string& path, std::string_view bytes) {
    WriteFileBytes(path, bytes);
}

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a command through the runner, the standard input holding `in`.
inline Ran RunCommand(const ToolCommand& command, const std::string& in = "",
                      ReplaceCalls& calls = SystemReplaceCalls()) {
    std::istringstream input(in);
    std::ostringstream out, err;
    ToolContext context{input, out, err, calls};
    Ran ran;
    ran.status = RunToolCommand(command, context);
    ran.out = out.str();
    ran.err = err.str();
    return ran;
}

inline ToolPath File(const std::string& name) {
    return ToolPath::File(name);
}

// A season of two games between two teams, and a ratings file of those teams, for the commands
// that fit or write.
inline const std::string kTwoGameSeason =
    "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
    "away_points,spread\n"
    "2025-09-06,1,regular,0,Army,fbs,Navy,fbs,21,14,-3\n"
    "2025-09-13,2,regular,0,Navy,fbs,Army,fbs,10,17,2.5\n";

inline std::string TwoTeamRatings() {
    const CsvImport parsed =
        TeamsFromCsv("name,offense,defense,hf,hd,rd,rf\nArmy,30,25,1,0,0,1\nNavy,20,28,0,1,1,0\n");
    return RecordsToBytes(parsed.records);
}

// Runs a command with the user's ratings file at user.
inline Ran RunOnUsersFile(const ToolCommand& command, const std::string& user) {
    std::istringstream in;
    std::ostringstream out, err;
    ToolContext context{in, out, err};
    context.user_ratings = [user] { return ToolPath::File(user); };
    Ran ran;
    ran.status = RunToolCommand(command, context);
    ran.out = out.str();
    ran.err = err.str();
    return ran;
}

}  // namespace gt::test
