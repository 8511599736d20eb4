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

#include "tool/commands.hpp"
#include "tool/runner.hpp"
#include "tests/support/temp_dir.hpp"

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

}  // namespace gt::test
