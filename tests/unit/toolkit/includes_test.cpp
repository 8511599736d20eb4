// Inside the toolkit every include points down: the model's value types under everything, the
// pure parts (geometry, menus, text editing, mouse targets, drawing, routing) above them, the
// runtime on top. A part that included the runtime would tie it to everything the runtime holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace gt {
namespace {

// Each header's place, lowest first; a file may include only the toolkit headers below its own.
const std::map<std::string, int> kPlace = {
    {"grid", 0},           {"events", 0},  {"printer", 0},   {"backend", 1},
    {"model", 1},          {"layout", 2},  {"headless", 2},  {"frame_scheduler", 2},
    {"timer_schedule", 2}, {"menus", 3},   {"text_edit", 3}, {"mouse_target", 4},
    {"render", 4},         {"routing", 5}, {"forms", 6},
};
// Source files that implement a header of another name.
const std::map<std::string, std::string> kImplements = {
    {"clock", "backend"}, {"dispatch", "forms"}, {"event_loop", "forms"}};

TEST(ToolkitIncludes, EveryIncludePointsDown) {
    const std::filesystem::path dir = std::filesystem::path(GRIDTIP_SOURCE_DIR) / "toolkit";
    const std::regex include(R"re(#include "toolkit/([a-z_]+)\.hpp")re");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        std::string stem = entry.path().stem().string();
        if (const auto part = kImplements.find(stem); part != kImplements.end())
            stem = part->second;
        const auto place = kPlace.find(stem);
        ASSERT_NE(place, kPlace.end()) << "toolkit/" << file << " has no place in the order";
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string header = m[1];
            if (header == stem) continue;  // the header a source file implements
            const auto below = kPlace.find(header);
            ASSERT_NE(below, kPlace.end()) << file << " includes an unknown " << header;
            EXPECT_LT(below->second, place->second) << file << " includes " << header;
        }
    }
    EXPECT_GT(files, 20);
}

}  // namespace
}  // namespace gt
