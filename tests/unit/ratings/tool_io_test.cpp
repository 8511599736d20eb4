// The file replace of gridtip-ratings, call by call: the order that makes it durable, and what a
// failure at each step leaves on disk and says.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "ratings/ratings_csv.hpp"
#include "tests/support/fault_replace.hpp"
#include "tests/unit/tool/harness.hpp"

namespace gt {
namespace {

using test::FaultyReplaceCalls;
using test::Ran;
using test::RunCommand;
using test::Slurp;
using test::Spit;
using Call = FaultyReplaceCalls::Call;

const std::string kCsv = "name,offense,defense,hf,hd,rd,rf\nArmy,1,2,0,0,0,0\n";

TEST(ReplaceCalls, TheNewFileIsSyncedBeforeItIsRenamedAndTheDirectoryAfter) {
    test::ToolDir dir;
    Spit(dir / "T.DAT", "old");
    FaultyReplaceCalls calls;
    ReplaceFileAtomically(ToolPath::File(dir / "T.DAT"), "new", calls);
    EXPECT_EQ(calls.calls,
              (std::vector<Call>{Call::MakeTemporary, Call::ChangeMode, Call::Write, Call::SyncFile,
                                 Call::CloseFile, Call::Rename, Call::OpenDirectory,
                                 Call::SyncDirectory, Call::CloseDirectory}));
    EXPECT_EQ(Slurp(dir / "T.DAT"), "new");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"T.DAT"}));
}

// A caller that took "-" for a file is stopped before a file of that name is made.
TEST(ReplaceCalls, AStandardStreamIsNoFileToReplace) {
    for (const ToolPath& path : {ToolPath::StandardOutput(), ToolPath::CsvInput("-")}) {
        FaultyReplaceCalls calls;
        try {
            ReplaceFileAtomically(path, "new", calls);
            ADD_FAILURE() << path << " was replaced";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      path.TextForMessage() + ": not a file to replace; nothing was written");
        }
        EXPECT_TRUE(calls.calls.empty());
    }
}

TEST(ReplaceCalls, AFailingStepLeavesTheTargetAsItWasAndNoTemporaryFile) {
    struct Case {
        Call fail;
        int err;
        std::string message;  // after "gridtip-ratings: DIR"
    };
    const std::vector<Case> cases = {
        {Call::MakeTemporary, EACCES, ": Permission denied"},
        {Call::Write, ENOSPC,
         "/T.DAT: cannot write the new contents (No space left on device); it was not changed"},
        {Call::SyncFile, EIO,
         "/T.DAT: cannot write the new contents (Input/output error); it was not changed"},
        {Call::CloseFile, EDQUOT,
         "/T.DAT: cannot write the new contents (Disk quota exceeded); it was not changed"},
        {Call::Rename, EXDEV,
         "/T.DAT: cannot put the new contents in place (Invalid cross-device link); it was not "
         "changed"},
    };
    for (const Case& c : cases) {
        test::ToolDir dir;
        const std::string before = "old records";
        Spit(dir / "T.DAT", before);
        Spit(dir / "in.csv", kCsv);
        FaultyReplaceCalls calls;
        calls.fail = c.fail;
        calls.fail_errno = c.err;
        const Ran ran = RunCommand(ImportCommand({.csv = ToolPath::CsvInput(dir / "in.csv"),
                                                  .dat = ToolPath::File(dir / "T.DAT")}),
                                   "", calls);
        EXPECT_EQ(ran.status, 1) << static_cast<int>(c.fail);
        const std::string expected = "gridtip-ratings: " + dir.Path() + c.message + "\n";
        EXPECT_EQ(ran.err, expected);
        EXPECT_EQ(Slurp(dir / "T.DAT"), before) << ran.err;
        EXPECT_EQ(dir.Names(), (std::set<std::string>{"T.DAT", "in.csv"})) << ran.err;
    }
}

TEST(ReplaceCalls, AFailingDirectorySyncSaysTheNewFileIsInPlace) {
    // Once renamed the new file cannot be taken back; the user learns it may not survive a crash.
    for (const Call fail : {Call::OpenDirectory, Call::SyncDirectory}) {
        test::ToolDir dir;
        Spit(dir / "T.DAT", "old records");
        Spit(dir / "in.csv", kCsv);
        FaultyReplaceCalls calls;
        calls.fail = fail;
        const Ran ran = RunCommand(ImportCommand({.csv = ToolPath::CsvInput(dir / "in.csv"),
                                                  .dat = ToolPath::File(dir / "T.DAT")}),
                                   "", calls);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.err, "gridtip-ratings: " + dir.Path() +
                               ": Input/output error (the new file is in place)\n");
        EXPECT_EQ(Slurp(dir / "T.DAT").size(), 36u);
        EXPECT_EQ(dir.Names(), (std::set<std::string>{"T.DAT", "in.csv"}));
    }
}

TEST(ReplaceCalls, AFileSystemThatCannotSyncADirectoryIsNoFailure) {
    test::ToolDir dir;
    FaultyReplaceCalls calls;
    calls.fail = Call::SyncDirectory;
    calls.fail_errno = EINVAL;
    ReplaceFileAtomically(ToolPath::File(dir / "T.DAT"), "new", calls);
    EXPECT_EQ(Slurp(dir / "T.DAT"), "new");
}

}  // namespace
}  // namespace gt
