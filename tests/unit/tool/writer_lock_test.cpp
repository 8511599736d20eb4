// Every writer of a ratings file (fit, import) takes the lock the Teams screen takes: while
// another handle holds it, the file is left as it was and the command says why, status 1,
// unless it writes another file.
#include "tool/writer_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ratings/ratings_csv.hpp"
#include "tests/unit/tool/harness.hpp"

namespace gt {
namespace {

namespace fs = std::filesystem;
using test::Ran;
using test::Slurp;
using test::Spit;
using test::ToolDir;

// The lock as the Teams screen holds it: its own handle on the file, locked exclusively.
class HeldByAnother {
  public:
    explicit HeldByAnother(const std::string& path) : fd_(::open(path.c_str(), O_RDWR)) {
        EXPECT_GE(fd_, 0) << path;
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~HeldByAnother() { ::close(fd_); }
    HeldByAnother(const HeldByAnother&) = delete;
    HeldByAnother& operator=(const HeldByAnother&) = delete;

  private:
    int fd_;
};

TEST(RatingsWriterLock, FitAndImportLeaveAFileAnotherProgramHoldsAsItWas) {
    ToolDir dir;
    const std::string old_ratings = test::TwoTeamRatings();
    Spit(dir / "s.csv", test::kTwoGameSeason);
    Spit(dir / "t.csv", TeamsToCsv(RecordsFromBytes(old_ratings)) + "Air Force,1,2,0,0,0,0\n");
    Spit(dir / "mine.DAT", old_ratings);
    fs::create_symlink("mine.DAT", dir / "link.DAT");
    const ToolPath season = ToolPath::CsvInput(dir / "s.csv");
    struct Case {
        const char* what;
        ToolCommand command;
        std::string shown;  // the file the message names
    };
    const std::vector<Case> cases = {
        {"fit -o", FitCommand({.seasons = {season}, .dat = ToolPath::File(dir / "mine.DAT")}),
         dir / "mine.DAT"},
        {"fit onto the user's file", FitCommand({.seasons = {season}}), dir / "mine.DAT"},
        {"fit -o through a link",
         FitCommand({.seasons = {season}, .dat = ToolPath::File(dir / "link.DAT")}),
         dir / "link.DAT"},
        {"fit --order in place",
         FitCommand({.seasons = {season},
                     .dat = ToolPath::File(dir / "mine.DAT"),
                     .order = ToolPath::File(dir / "mine.DAT")}),
         dir / "mine.DAT"},
        {"import",
         ImportCommand(
             {.csv = ToolPath::CsvInput(dir / "t.csv"), .dat = ToolPath::File(dir / "mine.DAT")}),
         dir / "mine.DAT"},
    };
    {
        const HeldByAnother held(dir / "mine.DAT");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Ran ran = test::RunOnUsersFile(c.command, dir / "mine.DAT");
            EXPECT_EQ(ran.status, 1);
            // After fit's warning of a short list, if any.
            const std::string in_use = "gridtip-ratings: " + c.shown +
                                       " is in use: another program (gridtip, on its Teams "
                                       "screen) holds it to change it; nothing was written "
                                       "(close that screen, or name another file)\n";
            EXPECT_TRUE(ran.err.ends_with(in_use)) << ran.err;
            EXPECT_EQ(ran.out, "");
            EXPECT_EQ(Slurp(dir / "mine.DAT"), old_ratings);
            EXPECT_EQ(dir.Names(),
                      (std::set<std::string>{"link.DAT", "mine.DAT", "s.csv", "t.csv"}));
        }
        // Another file is written while the lock is held.
        const Ran other = test::RunOnUsersFile(
            FitCommand({.seasons = {season}, .dat = ToolPath::File(dir / "other.DAT")}),
            dir / "mine.DAT");
        EXPECT_EQ(other.status, 0) << other.err;
        EXPECT_EQ(Slurp(dir / "other.DAT").size(), old_ratings.size());
        fs::remove(dir / "other.DAT");
    }
    // Once it is let go, each writes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Spit(dir / "mine.DAT", old_ratings);
        const Ran ran = test::RunOnUsersFile(c.command, dir / "mine.DAT");
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_NE(Slurp(dir / "mine.DAT"), old_ratings);
        fs::remove(dir / "mine.DAT.bak");
    }
}

TEST(RatingsWriterLock, IsTheTeamsScreensLockAndIsLetGoWithTheCommand) {
    ToolDir dir;
    Spit(dir / "mine.DAT", test::TwoTeamRatings());
    const int fd = ::open((dir / "mine.DAT").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    {
        const RatingsWriterLock lock(ToolPath::File(dir / "mine.DAT"));
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), -1);
        EXPECT_EQ(errno, EWOULDBLOCK);
        // A file not there yet has nothing to protect.
        const RatingsWriterLock none(ToolPath::File(dir / "new.DAT"));
        EXPECT_FALSE(fs::exists(dir / "new.DAT"));
    }
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

}  // namespace
}  // namespace gt
