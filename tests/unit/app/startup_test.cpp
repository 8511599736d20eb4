// Start-up checks: which printer paths would write into the ratings file, and a ratings file
// that is a link to nothing.
#include "app/startup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/screens/harness.hpp"

namespace gt::test {
namespace {

namespace fs = std::filesystem;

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
        if (exists) fs::create_hard_link(data, "hard");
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

TEST(Startup, ARatingsFileThatIsALinkToNothingIsRefusedNamingTheLinkAndItsTarget) {
    const std::string data = "GTPSCF93.DAT";
    struct Case {
        std::string what;
        std::function<void()> make;
        std::vector<std::string> says;  // empty: nothing to refuse
    };
    const std::vector<Case> cases = {
        {"missing", [] {}, {}},
        {"a file", [&] { WriteFileBytes(data, "x"); }, {}},
        {"a link to a file",
         [&] {
             WriteFileBytes("real.DAT", "x");
             fs::create_symlink("real.DAT", data);
         },
         {}},
        {"a link to nothing",
         [&] { fs::create_symlink("/elsewhere/GTPSCF93.DAT", data); },
         {"is a symbolic link to \"/elsewhere/GTPSCF93.DAT\", which does not exist",
          "never created through a link"}},
        {"a link to a link to nothing",
         [&] {
             fs::create_symlink("gone.DAT", "middle");
             fs::create_symlink("middle", data);
         },
         {"a symbolic link to \"middle\", which does not exist"}},
        {"a link into a file",
         [&] {
             WriteFileBytes("plain", "x");
             fs::create_symlink("plain/GTPSCF93.DAT", data);
         },
         {"which does not exist"}},
        {"a loop", [&] { fs::create_symlink(data, data); }, {"which cannot be followed"}},
        {"a target with control characters",
         [&] { fs::create_symlink("/mnt/\x1b]0;PWNED\x07\x9b", data); },
         {"\"/mnt/\\x1B]0;PWNED\\x07\\x9B\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make();
        const std::optional<std::string> why = BrokenLink(data);
        ASSERT_EQ(why.has_value(), !c.says.empty()) << why.value_or("");
        if (!why) continue;
        EXPECT_EQ(why->rfind(data + " in " + dir.path().string() + " is a symbolic link", 0), 0u)
            << *why;
        for (const std::string& text : c.says) {
            EXPECT_NE(why->find(text), std::string::npos) << *why;
        }
        for (const unsigned char ch : *why) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << *why;
        EXPECT_TRUE(fs::is_symlink(data)) << "looking changes nothing";
    }
}

}  // namespace
}  // namespace gt::test
