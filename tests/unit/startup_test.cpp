// Start-up checks: which printer paths would write into the ratings file.
#include "app/startup.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/unit/harness.hpp"

namespace gt::test {
namespace {

namespace fs = std::filesystem;

// Everything is tried with the ratings file there and without it, because a link to a missing file
// would still create that file when written through. The relative names work because the TempDir
// is also the working directory.
TEST(Startup, APrinterPathThatWritesIntoTheRatingsFileIsFoundThroughEveryLink) {
    const std::string data = "GTPSCF93.DAT";
    struct Case {
        std::string printer;
        bool into;
    };
    for (const bool exists : {true, false}) {
        TempDir dir;
        if (exists) WriteFileBytes(data, "x");
        WriteFileBytes("printer.txt", "");
        fs::create_directory("sub");
        fs::create_symlink(data, "link");         // dangling while the file is missing
        fs::create_symlink("link", "sub/chain");  // a link to a link, relative to its own dir
        fs::create_symlink("../link", "sub/up");  // the same, one directory up
        fs::create_symlink("loop", "loop");       // never resolves
        fs::create_symlink("printer.txt", "elsewhere");
        // A hard link can only be made to a file that exists. In the other round "hard" is just a
        // missing name, which is why its expected answer is exists.
        if (exists) fs::create_hard_link(data, "hard");
        // The table is built inside the loop because it uses this round's directory and exists.
        // The same file name in another directory does not count, and neither does a loop or an
        // empty path.
        const std::vector<Case> cases = {
            {data, true},
            {"./" + data, true},
            {(dir.path() / data).string(), true},
            {"sub/../" + data, true},
            {"link", true},
            {"sub/up", true},
            {"sub/chain", false},  // names sub/link, which is not there
            {"hard", exists},
            {"printer.txt", false},
            {"elsewhere", false},
            {"missing.txt", false},
            {"sub/" + data, false},
            {"no-dir/" + data, false},
            {"loop", false},
            {"/dev/null", false},
            {"", false},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(WritesInto(c.printer, data), c.into)
                << c.printer << (exists ? " (file there)" : " (no file)");
        }
        EXPECT_EQ(fs::exists(data), exists) << "nothing is made by looking";
    }
}

}  // namespace
}  // namespace gt::test
