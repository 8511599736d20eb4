// File faults injected through the file layer's seam, end to end through the whole program: a
// full disk and short writes on a save, refused access on open and on write, I/O errors on the
// reads at loading and on a team selection. Each ends as the ratings file's rules say, and the
// file holds exactly what it held before the failing access.
#include <fcntl.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/numconv.hpp"
#include "screens/screens.hpp"
#include "tests/support/fault_fs.hpp"
#include "tests/unit/screens/harness.hpp"
#include "toolkit/layout.hpp"

namespace gt::test {
namespace {

constexpr std::string_view kFile = "GTPSCF93.DAT";
constexpr std::string_view kTeams = "frmTeams";
constexpr std::string_view kMatchups = "Matchups";

TeamRow Row(int i) {
    return {"Team " + std::to_string(i),
            static_cast<std::int16_t>(10 + i),
            static_cast<std::int16_t>(20 + i),
            1,
            0,
            static_cast<std::int16_t>(i % 2),
            static_cast<std::int16_t>(-i)};
}

std::string File(int records) {
    std::vector<TeamRow> rows;
    for (int i = 1; i <= records; ++i) rows.push_back(Row(i));
    return MakeTeamFile(rows);
}

Rect RectOf(const ScreenDef& def, std::string_view control) {
    for (const ControlDef& c : def.controls) {
        if (c.name == control && c.index == kNoIndex) return ScreenRect(def, c);
    }
    ADD_FAILURE() << "no control " << control;
    return {};
}

// Types a new text into a field of the Teams screen as a user does.
void Fill(Program& p, std::string_view field, std::string_view text) {
    const Rect r = RectOf(TeamsScreen(), field);
    p.Click(r.row + 1, r.col + 1);
    p.Key(Key::End);
    for (std::size_t n = p.Text(kTeams, field).size(); n > 0; --n) p.Key(Key::Backspace);
    p.Type(text);
}

// The program ends in the run-time error report with this text, one key ends it with status 1,
// and no handle is left open.
void ExpectReportAndEnd(Program& p, std::string_view report, const std::string& what) {
    ASSERT_TRUE(p.forms.Error().has_value()) << what << ": no error report";
    EXPECT_EQ(p.forms.Error()->Text(), report) << what;
    const std::string screen = p.Screen();
    EXPECT_NE(screen.find(std::string(report)), std::string::npos) << what << "\n" << screen;
    EXPECT_NE(screen.find("Press any key to return to system"), std::string::npos) << what;
    EXPECT_FALSE(p.forms.Ended()) << what;
    p.Char('k');
    EXPECT_TRUE(p.forms.Ended()) << what;
    EXPECT_EQ(p.forms.ExitStatus(), 1) << what;
    EXPECT_FALSE(TeamFileIsOpen()) << what;
}

// ---- Saving on the Teams screen --------------------------------------------------------------

struct SaveCase {
    std::string what;
    bool append;  // the new record; otherwise record 2 is overwritten
    std::function<void(FaultyFileSystem&, off_t length)> fault;
    std::string report;
};

TEST(FileFaults, AFailingSaveEndsInTheReportAndLeavesTheFileAsItWas) {
    using Step = FaultyFileSystem::WriteStep;
    const std::string teams = " in module TEAMS at address cmdArray_Click";
    const std::vector<SaveCase> cases = {
        {"full disk, append", true, [](auto& fs, off_t n) { fs.capacity = n; },
         "Disk full" + teams},
        {"full disk after 10 of the 36 bytes, append", true,
         [](auto& fs, off_t n) { fs.capacity = n + 10; }, "Disk full" + teams},
        {"full disk, overwrite", false,
         [](auto& fs, off_t) {
             fs.script = {{Step::Fail, ENOSPC}};
         },
         "Disk full" + teams},
        {"quota exceeded, overwrite", false,
         [](auto& fs, off_t) {
             fs.script = {{Step::Fail, EDQUOT}};
         },
         "Disk full" + teams},
        {"short write, then nothing taken, overwrite", false,
         [](auto& fs, off_t) {
             fs.script = {{Step::Short, 10}, {Step::Zero, 0}};
         },
         "Disk full" + teams},
        {"short write, then nothing taken, append", true,
         [](auto& fs, off_t) {
             fs.script = {{Step::Short, 20}, {Step::Zero, 0}};
         },
         "Disk full" + teams},
        {"short write, then an I/O error, overwrite", false,
         [](auto& fs, off_t) {
             fs.script = {{Step::Short, 10}, {Step::Fail, EIO}};
         },
         "Device I/O error" + teams},
        {"write refused, append", true,
         [](auto& fs, off_t) {
             fs.script = {{Step::Fail, EACCES}};
         },
         "Permission denied" + teams},
        {"write refused, overwrite", false,
         [](auto& fs, off_t) {
             fs.script = {{Step::Fail, EPERM}};
         },
         "Permission denied" + teams},
        {"short write, then refused, overwrite", false,
         [](auto& fs, off_t) {
             fs.script = {{Step::Short, 35}, {Step::Fail, EACCES}};
         },
         "Permission denied" + teams},
        {"opened for reading only", false,
         [](auto& fs, off_t) {
             fs.refuse_read_write = EACCES;
             fs.refuse_write_only = EACCES;
         },
         "Path/File access error" + teams},
    };
    for (const SaveCase& c : cases) {
        TempDir dir;
        const std::string before = File(3);
        WriteFileBytes(kFile, before);
        FaultyFileSystem fs;
        c.fault(fs, static_cast<off_t>(before.size()));
        InstalledFileSystem installed(&fs);
        Program p(kTeams);
        ASSERT_FALSE(p.forms.Error().has_value()) << c.what;
        if (!c.append) {
            p.Alt('f');
            p.Alt('t');  // record 2
            ASSERT_EQ(p.Text(kTeams, "txtTeam").substr(0, 6), "Team 2") << c.what;
        }
        Fill(p, "txtTeam", "Changed");
        Fill(p, "txtOffense", "77");
        p.Alt('s');
        EXPECT_EQ(ReadFileBytes(kFile), before) << c.what << ": the file changed";
        ExpectReportAndEnd(p, c.report, c.what);
        EXPECT_EQ(fs.closes, fs.opens) << c.what;
    }
}

// Short writes are taken up where they stopped until the record is complete.
TEST(FileFaults, ShortWritesAreRetriedUntilTheRecordIsWhole) {
    using Step = FaultyFileSystem::WriteStep;
    for (const bool append : {true, false}) {
        TempDir dir;
        const std::string before = File(3);
        WriteFileBytes(kFile, before);
        FaultyFileSystem fs;
        fs.script = {{Step::Short, 1}, {Step::Fail, EINTR}, {Step::Short, 17}, {Step::Short, 5}};
        InstalledFileSystem installed(&fs);
        Program p(kTeams);
        if (!append) p.Alt('f');
        Fill(p, "txtTeam", "Whole");
        Fill(p, "txtOffense", "-3");
        p.Alt('s');
        ASSERT_FALSE(p.forms.Error().has_value()) << p.forms.Error()->Text();
        EXPECT_TRUE(fs.script.empty());
        const int n = append ? 4 : 1;
        TeamRow row = Row(n);
        row.name = "Whole";
        row.off = -3;
        if (append) row = {"Whole", -3, 0, 0, 0, 0, 0};
        std::string expected = before;
        expected.resize(std::max<std::size_t>(before.size(), n * kTeamRecordLength));
        expected.replace((n - 1) * kTeamRecordLength, kTeamRecordLength, MakeTeamFile({row}));
        EXPECT_EQ(ReadFileBytes(kFile), expected) << (append ? "append" : "overwrite");
    }
}

// Another program replaces the ratings file (gridtip-ratings import renames a new one over it)
// or removes it while Teams holds the old one open. A save must not go to the old file, which
// nobody can reach any more: it writes nothing, says why, and keeps the fields as typed.
TEST(FileFaults, ASaveAfterTheFileWasReplacedOrRemovedWritesNothingAndKeepsTheFields) {
    namespace fs = std::filesystem;
    struct Case {
        std::string what;
        std::function<void()> change;      // what the other program does
        std::optional<std::string> after;  // the bytes GTPSCF93.DAT then holds; none: no file
    };
    const std::string other = File(5);
    const std::vector<Case> cases = {
        {"replaced by a rename over it",
         [&] {
             WriteFileBytes("new.DAT", other);
             fs::rename("new.DAT", kFile);
         },
         other},
        {"removed", [] { fs::remove(kFile); }, std::nullopt},
        {"removed and made again",
         [&] {
             fs::remove(kFile);
             WriteFileBytes(kFile, other);
         },
         other},
    };
    for (const Case& c : cases) {
        for (const bool append : {true, false}) {
            const std::string what = c.what + (append ? ", append" : ", overwrite");
            TempDir dir;
            const std::string before = File(3);
            WriteFileBytes(kFile, before);
            fs::create_hard_link(kFile, "old.DAT");  // to read the old file back afterwards
            Program p(kTeams);
            if (!append) p.Alt('f');
            Fill(p, "txtTeam", "Typed");
            Fill(p, "txtOffense", "77");
            c.change();
            p.Alt('s');
            ASSERT_FALSE(p.forms.Error().has_value()) << what << ": " << p.forms.Error()->Text();
            ASSERT_TRUE(p.forms.MessageBoxOpen()) << what;
            const std::string screen = p.Screen();
            EXPECT_NE(screen.find("GTPSCF93.DAT was replaced or removed"), std::string::npos)
                << what << "\n"
                << screen;
            EXPECT_NE(screen.find("Nothing was saved."), std::string::npos) << what;
            if (c.after) {
                EXPECT_EQ(ReadFileBytes(kFile), *c.after) << what;
            } else {
                EXPECT_FALSE(fs::exists(kFile)) << what;
            }
            EXPECT_EQ(ReadFileBytes("old.DAT"), before) << what << ": the old file was written";
            p.Key(Key::Enter);
            EXPECT_FALSE(p.forms.MessageBoxOpen()) << what;
            EXPECT_EQ(p.Text(kTeams, "txtTeam"), "Typed") << what;
            EXPECT_EQ(p.Text(kTeams, "txtOffense"), "77") << what;
            p.Alt('s');  // and so on, every time: the handle stays the old file's
            EXPECT_TRUE(p.forms.MessageBoxOpen()) << what;
            EXPECT_EQ(ReadFileBytes("old.DAT"), before) << what;
        }
    }
}

// The save reads back the record it is about to overwrite, so that a write failing part-way can
// be undone. When that read fails the save must not go ahead: a write failing after it could not
// be undone. Disabled until the file layer stops writing without the copy (see the report).
TEST(FileFaults, AFailedReadBackStopsTheSaveBeforeAnythingIsWritten) {
    using Step = FaultyFileSystem::WriteStep;
    TempDir dir;
    const std::string before = File(3);
    WriteFileBytes(kFile, before);
    FaultyFileSystem fs;
    InstalledFileSystem installed(&fs);
    Program p(kTeams);
    p.Alt('f');
    Fill(p, "txtTeam", "Changed");
    fs.read_errno = EIO;                                 // the read-back fails,
    fs.script = {{Step::Short, 30}, {Step::Fail, EIO}};  // and so would the write, part-way
    p.Alt('s');
    EXPECT_EQ(ReadFileBytes(kFile), before);
    ExpectReportAndEnd(p, "Device I/O error in module TEAMS at address cmdArray_Click",
                       "read-back fails");
}

// ---- Opening and reading at loading ----------------------------------------------------------

struct LoadCase {
    std::string what;
    std::string_view screen;  // the screen whose loading meets the fault
    std::function<void(FaultyFileSystem&)> fault;
    std::string report;
};

// Matchups is reached through the menus (Instruct, Intro, Matchups); Updates from Matchups;
// Teams is the first screen with --teams.
void LoadScreen(std::optional<Program>& p, std::string_view screen, FaultyFileSystem& fs,
                const std::function<void(FaultyFileSystem&)>& fault) {
    if (screen == kTeams) {
        fault(fs);
        p.emplace(kTeams);
        return;
    }
    p.emplace();
    p->Key(Key::Enter);
    if (screen == kMatchups) fault(fs);
    p->Menu("mp");
    if (screen == "Updates") {
        ASSERT_EQ(p->forms.VisibleScreen(), kMatchups);
        fault(fs);
        p->Menu("mu");
    }
}

TEST(FileFaults, AFailingOpenOrReadAtLoadingEndsInTheReport) {
    auto refuse_all = [](int err) {
        return [err](FaultyFileSystem& fs) {
            fs.refuse_read_write = err;
            fs.refuse_write_only = err;
            fs.refuse_read_only = err;
        };
    };
    auto read_error = [](FaultyFileSystem& fs) { fs.read_errno = EIO; };
    const std::vector<LoadCase> cases = {
        {"Matchups, access refused", kMatchups, refuse_all(EACCES),
         "Permission denied in module MATCHUPS at address Form_Load"},
        {"Updates, access refused", "Updates", refuse_all(EPERM),
         "Permission denied in module UPDATES at address Form_Load"},
        {"Teams, access refused", kTeams, refuse_all(EACCES),
         "Permission denied in module TEAMS at address Form_Load"},
        {"Matchups, too many files", kMatchups, refuse_all(EMFILE),
         "Too many files in module MATCHUPS at address Form_Load"},
        {"Matchups, I/O error on the read", kMatchups, read_error,
         "Device I/O error in module MATCHUPS at address Form_Load"},
        {"Updates, I/O error on the read", "Updates", read_error,
         "Device I/O error in module UPDATES at address Form_Load"},
        {"Teams, I/O error on the length", kTeams, [](auto& fs) { fs.size_errno = EIO; },
         "Device I/O error in module TEAMS at address Form_Load"},
    };
    for (const LoadCase& c : cases) {
        TempDir dir;
        const std::string before = File(5);
        WriteFileBytes(kFile, before);
        FaultyFileSystem fs;
        InstalledFileSystem installed(&fs);
        std::optional<Program> p;
        LoadScreen(p, c.screen, fs, c.fault);
        ExpectReportAndEnd(*p, c.report, c.what);
        EXPECT_EQ(fs.closes, fs.opens) << c.what;
        EXPECT_EQ(ReadFileBytes(kFile), before) << c.what;
    }
}

// Read-write refused, reading allowed: the lists are filled and a selection reads its team.
TEST(FileFaults, AFileThatOpensForReadingOnlyStillFillsTheListsAndSelects) {
    TempDir dir;
    const std::string before = File(5);
    WriteFileBytes(kFile, before);
    FaultyFileSystem fs;
    fs.refuse_read_write = EACCES;
    fs.refuse_write_only = EACCES;
    InstalledFileSystem installed(&fs);
    Program p;
    p.Key(Key::Enter);
    p.Menu("mp");
    ASSERT_FALSE(p.forms.Error().has_value()) << p.forms.Error()->Text();
    EXPECT_EQ(p.forms.ListItemText(kMatchups, "List1", 4).substr(0, 6), "Team 5");
    const Rect list1 = RectOf(MatchupsScreen(), "List1");
    p.Click(list1.row + 1 + 2, list1.col + 2);  // the third item
    EXPECT_EQ(p.Text(kMatchups, "homeOff"), " 13");
    EXPECT_FALSE(TeamFileIsOpen());
    EXPECT_EQ(ReadFileBytes(kFile), before);
}

// Browsing reads each record when it is shown: an I/O error there ends in the report.
TEST(FileFaults, AnIOErrorWhileBrowsingEndsInTheReport) {
    TempDir dir;
    const std::string before = File(3);
    WriteFileBytes(kFile, before);
    FaultyFileSystem fs;
    InstalledFileSystem installed(&fs);
    Program p(kTeams);
    p.Alt('f');
    ASSERT_EQ(p.Text(kTeams, "txtOffense"), " 11");
    fs.read_errno = EIO;
    p.Alt('t');
    EXPECT_EQ(ReadFileBytes(kFile), before);
    ExpectReportAndEnd(p, "Device I/O error in module TEAMS at address cmdArray_Click", "next");
}

// ---- A team selection on the Matchups screen ------------------------------------------------

// The selection reads trap every error quietly: what was written before the failure stays,
// the rest keeps its old text, the file is closed again and later selections work.
TEST(FileFaults, AFailingSelectionReadKeepsTheOldFieldsQuietly) {
    struct Case {
        std::string what;
        std::function<void(FaultyFileSystem&)> fault;
    };
    const std::vector<Case> cases = {
        {"I/O error on the read", [](auto& fs) { fs.read_errno = EIO; }},
        {"access refused on the open",
         [](auto& fs) {
             fs.refuse_read_write = EACCES;
             fs.refuse_write_only = EACCES;
             fs.refuse_read_only = EACCES;
         }},
        {"too many files", [](auto& fs) { fs.refuse_read_write = EMFILE; }},
    };
    const std::vector<std::string> home = {"homeOff", "homeDef", "homeHF", "homeHD"};
    const std::vector<std::string> visitor = {"visOff", "visDef", "visRd", "visRF"};
    const Rect list1 = RectOf(MatchupsScreen(), "List1");
    const Rect list2 = RectOf(MatchupsScreen(), "List2");
    for (const Case& c : cases) {
        TempDir dir;
        const std::string before = File(5);
        WriteFileBytes(kFile, before);
        FaultyFileSystem fs;
        InstalledFileSystem installed(&fs);
        Program p;
        p.Key(Key::Enter);
        p.Menu("mp");
        p.Click(list1.row + 1, list1.col + 2);  // home: Team 1
        p.Click(list2.row + 2, list2.col + 2);  // visitor: Team 2
        std::vector<std::string> home_before, visitor_before;
        for (const std::string& f : home) home_before.push_back(p.Text(kMatchups, f));
        for (const std::string& f : visitor) visitor_before.push_back(p.Text(kMatchups, f));
        ASSERT_EQ(home_before[0], " 11");
        ASSERT_EQ(visitor_before[0], " 12");

        c.fault(fs);
        p.Click(list2.row + 3, list2.col + 2);  // visitor: Team 3, which cannot be read
        EXPECT_EQ(p.forms.ListSelection(kMatchups, "List2"), 2) << c.what;
        for (std::size_t i = 0; i < visitor.size(); ++i) {
            EXPECT_EQ(p.Text(kMatchups, visitor[i]), visitor_before[i]) << c.what;
            EXPECT_EQ(p.Text(kMatchups, home[i]), home_before[i]) << c.what;
        }
        EXPECT_FALSE(p.forms.Error().has_value()) << c.what;
        EXPECT_FALSE(p.forms.MessageBoxOpen()) << c.what;
        EXPECT_FALSE(TeamFileIsOpen()) << c.what;
        EXPECT_EQ(fs.closes, fs.opens) << c.what;

        fs = FaultyFileSystem{};
        p.Click(list1.row + 3, list1.col + 2);  // home: Team 3, readable again
        EXPECT_EQ(p.Text(kMatchups, "homeOff"), " 13") << c.what;
        for (std::size_t i = 0; i < visitor.size(); ++i) {
            EXPECT_EQ(p.Text(kMatchups, visitor[i]), visitor_before[i]) << c.what;
        }
        EXPECT_EQ(ReadFileBytes(kFile), before) << c.what;
    }
}

}  // namespace
}  // namespace gt::test
