// fit on the user's own ratings file: the old ratings are kept in GTPSCF93.DAT.bak, and that
// backup never follows a symbolic link nor lands on the file it backs up.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/tool/harness.hpp"

namespace gt {
namespace {

namespace fs = std::filesystem;
using test::Ran;
using test::Slurp;
using test::Spit;
using test::ToolDir;

TEST(FitBackup, TheBackupReplacesALinkAtItsNameAndNeverWritesWhereTheLinkPoints) {
    const std::string old_ratings = test::TwoTeamRatings();
    const std::string elsewhere = "another file's bytes\n";
    struct Case {
        const char* what;
        // Sets up the directory: mine.DAT holds the old ratings, and the backup's name is ...
        std::function<void(const ToolDir&)> backup_is;
    };
    const std::vector<Case> cases = {
        {"a link to the ratings file",
         [](const ToolDir& d) { fs::create_symlink("mine.DAT", d / "mine.DAT.bak"); }},
        {"a link to another file",
         [&](const ToolDir& d) {
             Spit(d / "other.DAT", elsewhere);
             fs::create_symlink(d / "other.DAT", d / "mine.DAT.bak");
         }},
        {"a link to nothing",
         [](const ToolDir& d) { fs::create_symlink("gone.DAT", d / "mine.DAT.bak"); }},
        {"a hard link to the ratings file",
         [](const ToolDir& d) { fs::create_hard_link(d / "mine.DAT", d / "mine.DAT.bak"); }},
        {"a backup of earlier", [](const ToolDir& d) { Spit(d / "mine.DAT.bak", "earlier\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolDir dir;
        Spit(dir / "s.csv", test::kTwoGameSeason);
        Spit(dir / "mine.DAT", old_ratings);
        c.backup_is(dir);
        const Ran ran = test::RunOnUsersFile(
            FitCommand({.seasons = {ToolPath::CsvInput(dir / "s.csv")}}), dir / "mine.DAT");
        ASSERT_EQ(ran.status, 0) << ran.err;
        EXPECT_NE(ran.out.find("the ratings it held before are kept in " + dir / "mine.DAT.bak"),
                  std::string::npos)
            << ran.out;
        // The backup is a file of its own holding the old ratings; the ratings file is new.
        EXPECT_FALSE(fs::is_symlink(dir / "mine.DAT.bak"));
        EXPECT_EQ(Slurp(dir / "mine.DAT.bak"), old_ratings);
        EXPECT_FALSE(fs::is_symlink(dir / "mine.DAT"));
        EXPECT_NE(Slurp(dir / "mine.DAT"), old_ratings);
        EXPECT_EQ(Slurp(dir / "mine.DAT").size(), old_ratings.size());
        // What a link pointed to is as it was, or still absent.
        if (fs::exists(dir / "other.DAT")) {
            EXPECT_EQ(Slurp(dir / "other.DAT"), elsewhere);
        }
        EXPECT_FALSE(fs::exists(dir / "gone.DAT"));
    }
}

TEST(FitBackup, ARatingsFileThatIsALinkToItsBackupsNameIsRefusedBeforeAnythingIsWritten) {
    ToolDir dir;
    const std::string old_ratings = test::TwoTeamRatings();
    Spit(dir / "s.csv", test::kTwoGameSeason);
    Spit(dir / "mine.DAT.bak", old_ratings);
    fs::create_symlink("mine.DAT.bak", dir / "mine.DAT");
    const Ran ran = test::RunOnUsersFile(
        FitCommand({.seasons = {ToolPath::CsvInput(dir / "s.csv")}}), dir / "mine.DAT");
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err, "gridtip-ratings: " + dir / "mine.DAT.bak" +
                           " is the same file as the output " + dir / "mine.DAT" +
                           "; nothing was written (name another output)\nTry 'gridtip-ratings "
                           "--help' or 'gridtip-ratings fit --help'.\n");
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(Slurp(dir / "mine.DAT.bak"), old_ratings);
    EXPECT_TRUE(fs::is_symlink(dir / "mine.DAT"));
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"mine.DAT", "mine.DAT.bak", "s.csv"}));
}

}  // namespace
}  // namespace gt
