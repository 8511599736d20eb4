#include "ratings/team_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "base/numconv.hpp"
#include "screens/team_lists.hpp"
#include "tests/support/fault_fs.hpp"
#include "toolkit/forms.hpp"
#include "toolkit/headless.hpp"

namespace gt {
namespace {

namespace fs = std::filesystem;
using test::FaultyFileSystem;
using Bytes = std::vector<unsigned char>;

// The message of the run-time error `fn` raises; empty when it raises none.
std::string ErrorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const RuntimeError& e) {
        return std::string(ErrorMessage(e.code()));
    }
    return "";
}

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

TeamRecord MakeTeam(int i) {
    TeamRecord r;
    SetTeamName(r, "Team " + std::to_string(i));
    r.Offense = static_cast<std::int16_t>(i);
    r.Defense = static_cast<std::int16_t>(-i);
    r.HF = 1;
    r.HD = 0;
    r.RD = static_cast<std::int16_t>(i * 100);
    r.RF = static_cast<std::int16_t>(-i * 100);
    return r;
}

// A file of records 1..count made by MakeTeam.
Bytes MakeFile(int count) {
    Bytes out;
    for (int i = 1; i <= count; ++i) {
        const TeamRecordBytes b = PackTeam(MakeTeam(i));
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

class TeamFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "gridtip-teamfile-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        previous_ = fs::current_path();
        fs::current_path(dir_);
        TeamBuffer() = TeamRecord{};
    }
    void TearDown() override {
        // A test's fault object is gone by now: close through the real calls.
        SetFileSystem(nullptr);
        CloseTeamFile();
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }
    fs::path File() const { return dir_ / std::string(kTeamFileName); }

    fs::path dir_;
    fs::path previous_;
};

TEST_F(TeamFileTest, MissingFileIsCreatedEmptyWithModeUnderUmask) {
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{0, 0644}}) {
        SCOPED_TRACE(c.umask);
        fs::remove(File());
        const mode_t old = umask(c.umask);
        OpenTeamFile();
        umask(old);
        ASSERT_TRUE(TeamFileIsOpen());
        EXPECT_EQ(TeamFileLength(), 0);
        struct stat st {};
        ASSERT_EQ(stat(File().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        CloseTeamFile();
        EXPECT_FALSE(TeamFileIsOpen());
    }
}

// An existing file takes one open; a missing one is made by a second that creates only where
// no name is, so that a link is never followed to make a file.
TEST_F(TeamFileTest, OpensReadWriteFirstWithCloseOnExec) {
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "existing" : "missing");
        if (exists) WriteAll(File(), MakeFile(1));
        FaultyFileSystem faulty;
        SetFileSystem(&faulty);
        OpenTeamFile();
        ASSERT_EQ(faulty.open_flags.size(), exists ? 1u : 2u);
        EXPECT_EQ(faulty.open_flags[0], O_RDWR | O_CLOEXEC);
        if (!exists) {
            EXPECT_EQ(faulty.open_flags[1], O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC);
        }
        SetFileSystem(nullptr);
        CloseTeamFile();
        fs::remove(File());
    }
}

// A link to nothing fails as a missing path and makes nothing where it points, whether it was
// dangling from the start or the file it named went away; a link to a file opens that file.
TEST_F(TeamFileTest, NeverCreatesTheFileThroughASymbolicLink) {
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_symlink(elsewhere / "GTPSCF93.DAT", File());
    EXPECT_EQ(ErrorOf(OpenTeamFile), "Path not found");
    EXPECT_FALSE(TeamFileIsOpen());
    EXPECT_FALSE(fs::exists(elsewhere / "GTPSCF93.DAT"));
    EXPECT_TRUE(fs::is_symlink(File()));

    WriteAll(elsewhere / "GTPSCF93.DAT", MakeFile(2));
    OpenTeamFile();
    EXPECT_EQ(TeamRecordCount(), 2);
    CloseTeamFile();
}

TEST_F(TeamFileTest, ReadRecordsBeyondTheEndAsZeros) {
    WriteAll(File(), MakeFile(3));
    OpenTeamFile();
    for (const std::int32_t n : {4, 5, 195, 32767}) {
        TeamBuffer() = MakeTeam(9);
        ReadTeam(n);
        EXPECT_EQ(TeamBuffer(), TeamRecord{}) << n;
        EXPECT_EQ(TeamName(TeamBuffer()), std::string(24, '\0'));
    }
    ReadTeam(3);
    EXPECT_EQ(TeamBuffer(), MakeTeam(3));
}

TEST_F(TeamFileTest, FileOf54BytesHasTwoRecordsTheSecondHalfStored) {
    Bytes file = MakeFile(2);
    file.resize(54);
    WriteAll(File(), file);
    OpenTeamFile();
    EXPECT_EQ(TeamRecordCount(), 2);
    ReadTeam(2);
    TeamRecordBytes expected{};
    std::copy(file.begin() + 36, file.end(), expected.begin());
    EXPECT_EQ(PackTeam(TeamBuffer()), expected);
    // The 18 stored bytes are the first 18 of the name, the rest are zeros.
    EXPECT_EQ(TeamName(TeamBuffer()), "Team 2" + std::string(12, ' ') + std::string(6, '\0'));
    EXPECT_EQ(TeamBuffer().Offense, 0);
    EXPECT_EQ(TeamBuffer().RF, 0);
}

TEST_F(TeamFileTest, RecordCountRoundsLengthOver36TiesToEven) {
    struct Case {
        off_t length;
        std::int16_t count;
    };
    const Case cases[] = {{0, 0},  {17, 0},  {18, 0},     {19, 1},     {53, 1},         {54, 2},
                          {90, 2}, {126, 4}, {7020, 195}, {7038, 196}, {1179629, 32767}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.length);
        WriteAll(File(), {});
        ASSERT_EQ(truncate(File().c_str(), c.length), 0);
        OpenTeamFile();
        EXPECT_EQ(TeamFileLength(), c.length);
        EXPECT_EQ(TeamRecordCount(), c.count);
        CloseTeamFile();
    }
}

TEST_F(TeamFileTest, RecordCountOverflowsFrom1179630Bytes) {
    for (const off_t length : {off_t{1179630}, off_t{1179648}, off_t{10000000}}) {
        SCOPED_TRACE(length);
        WriteAll(File(), {});
        ASSERT_EQ(truncate(File().c_str(), length), 0);  // sparse: no real disk used
        OpenTeamFile();
        EXPECT_EQ(TeamFileLength(), length);
        EXPECT_EQ(ErrorOf([] { TeamRecordCount(); }), "Overflow");
        CloseTeamFile();
    }
}

TEST_F(TeamFileTest, LengthBeyond32BitsIsOverflowNotAWrappedCount) {
    WriteAll(File(), {});
    ASSERT_EQ(truncate(File().c_str(), off_t{1} << 32), 0);
    OpenTeamFile();
    EXPECT_EQ(ErrorOf([] { TeamFileLength(); }), "Overflow");
}

TEST_F(TeamFileTest, RecordNumbersOutside1To32767AreRefused) {
    WriteAll(File(), MakeFile(3));
    const Bytes before = ReadAll(File());
    OpenTeamFile();
    for (const std::int32_t n : {0, -1, -32768, 32768, 65536, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(n);
        TeamBuffer() = MakeTeam(7);
        EXPECT_EQ(ErrorOf([n] { ReadTeam(n); }), "Bad record number");
        EXPECT_EQ(TeamBuffer(), MakeTeam(7));
        EXPECT_EQ(ErrorOf([n] { WriteTeam(n); }), "Bad record number");
    }
    EXPECT_EQ(ReadAll(File()), before);
}

TEST_F(TeamFileTest, LastValidRecordNumberIsWrittenAtItsOffset) {
    OpenTeamFile();
    TeamBuffer() = MakeTeam(5);
    WriteTeam(32767);
    EXPECT_EQ(TeamFileLength(), 32767 * 36);
    TeamBuffer() = TeamRecord{};
    ReadTeam(32767);
    EXPECT_EQ(TeamBuffer(), MakeTeam(5));
    ReadTeam(32766);
    EXPECT_EQ(TeamBuffer(), TeamRecord{});
}

TEST_F(TeamFileTest, ReadNextFollowsTheLastReadOrWriteAndOpenResetsIt) {
    WriteAll(File(), MakeFile(10));
    OpenTeamFile();
    ReadNextTeam();
    EXPECT_EQ(TeamBuffer(), MakeTeam(1));
    ReadNextTeam();
    EXPECT_EQ(TeamBuffer(), MakeTeam(2));
    ReadTeam(7);
    ReadNextTeam();
    EXPECT_EQ(TeamBuffer(), MakeTeam(8));
    TeamBuffer() = MakeTeam(4);
    WriteTeam(4);
    ReadNextTeam();
    EXPECT_EQ(TeamBuffer(), MakeTeam(5));
    OpenTeamFile();
    ReadNextTeam();
    EXPECT_EQ(TeamBuffer(), MakeTeam(1));
}

TEST_F(TeamFileTest, OpeningAgainKeepsTheOneHandle) {
    WriteAll(File(), MakeFile(1));
    FaultyFileSystem faulty;
    SetFileSystem(&faulty);
    OpenTeamFile();
    OpenTeamFile();
    EXPECT_EQ(faulty.open_flags.size(), 1u);
    CloseTeamFile();
    EXPECT_EQ(faulty.closes, 1);
    CloseTeamFile();  // not open: nothing happens
    EXPECT_EQ(faulty.closes, 1);
    EXPECT_FALSE(TeamFileIsOpen());
}

TEST_F(TeamFileTest, WritesTheRecordFieldByFieldLittleEndian) {
    OpenTeamFile();
    TeamRecord r;
    SetTeamName(r, "Abc");
    r.Offense = 0x1234;
    r.Defense = -3;
    r.HF = 1;
    r.HD = -32768;
    r.RD = 32767;
    r.RF = 0;
    TeamBuffer() = r;
    WriteTeam(1);
    const Bytes expected = {'A',  'b',  'c',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',
                            ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',
                            0x34, 0x12, 0xFD, 0xFF, 0x01, 0x00, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00};
    EXPECT_EQ(ReadAll(File()), expected);
}

TEST_F(TeamFileTest, RatingTextsAreStoredRoundedAndShownBack) {
    struct Case {
        const char* text;
        std::int16_t stored;
        unsigned char low, high;  // the bytes on disk
        const char* shown;
    };
    const Case cases[] = {
        {"-3", -3, 0xFD, 0xFF, "-3"},
        {"7", 7, 0x07, 0x00, " 7"},
        {"12.5", 12, 0x0C, 0x00, " 12"},
        {"13.5", 14, 0x0E, 0x00, " 14"},
        {"abc", 0, 0x00, 0x00, " 0"},
        {"", 0, 0x00, 0x00, " 0"},
        {"-32768.5", -32768, 0x00, 0x80, "-32768"},
    };
    OpenTeamFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TeamBuffer() = TeamRecord{};
        TeamBuffer().Defense = RatingFromText(c.text);
        EXPECT_EQ(TeamBuffer().Defense, c.stored);
        WriteTeam(1);
        const Bytes file = ReadAll(File());
        ASSERT_EQ(file.size(), 36u);
        EXPECT_EQ(file[26], c.low);
        EXPECT_EQ(file[27], c.high);
        TeamBuffer() = TeamRecord{};
        ReadTeam(1);
        EXPECT_EQ(IntToText(TeamBuffer().Defense), c.shown);
    }
}

TEST_F(TeamFileTest, RatingTextOutside16BitsOverflows) {
    for (const char* text : {"32767.5", "40000", "-32769"}) {
        EXPECT_EQ(ErrorOf([text] { RatingFromText(text); }), "Overflow") << text;
    }
}

TEST_F(TeamFileTest, NamesAreCutAndPaddedTo24AndComeBackWhole) {
    struct Case {
        std::string typed;
        std::string stored;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVWX"},
        {"Ohi", "Ohi" + std::string(21, ' ')},
        {"", std::string(24, ' ')},
        {"Exactly twenty-four char", "Exactly twenty-four char"},
    };
    OpenTeamFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TeamBuffer() = TeamRecord{};
        SetTeamName(TeamBuffer(), c.typed);
        WriteTeam(2);
        const Bytes file = ReadAll(File());
        EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 60), c.stored);
        TeamBuffer() = TeamRecord{};
        ReadTeam(2);
        EXPECT_EQ(TeamName(TeamBuffer()), c.stored);
    }
}

TEST_F(TeamFileTest, WritingRecordCountPlusOneAppendsExactly36Bytes) {
    for (const int records : {0, 1, 3, 195}) {
        SCOPED_TRACE(records);
        WriteAll(File(), MakeFile(records));
        const Bytes before = ReadAll(File());
        OpenTeamFile();
        const std::int16_t count = TeamRecordCount();
        ASSERT_EQ(count, records);
        TeamBuffer() = MakeTeam(500);
        WriteTeam(count + 1);
        EXPECT_EQ(TeamFileLength(), (records + 1) * 36);
        CloseTeamFile();
        Bytes expected = before;
        const TeamRecordBytes added = PackTeam(MakeTeam(500));
        expected.insert(expected.end(), added.begin(), added.end());
        EXPECT_EQ(ReadAll(File()), expected);
    }
}

TEST_F(TeamFileTest, OverwriteChangesOnlyThatRecord) {
    WriteAll(File(), MakeFile(5));
    Bytes expected = ReadAll(File());
    OpenTeamFile();
    TeamBuffer() = MakeTeam(77);
    WriteTeam(3);
    const TeamRecordBytes b = PackTeam(MakeTeam(77));
    std::copy(b.begin(), b.end(), expected.begin() + 72);
    EXPECT_EQ(ReadAll(File()), expected);
}

TEST_F(TeamFileTest, WriteStartingBeyondTheEndZeroFillsTheGap) {
    Bytes file = MakeFile(2);
    file.resize(54);
    WriteAll(File(), file);
    OpenTeamFile();
    const std::int16_t count = TeamRecordCount();  // 2, rounded up from 1.5
    TeamBuffer() = MakeTeam(3);
    WriteTeam(count + 1);
    Bytes expected = file;
    expected.resize(72, 0);
    const TeamRecordBytes b = PackTeam(MakeTeam(3));
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(ReadAll(File()), expected);
}

TEST_F(TeamFileTest, ReadOnlyFileReadsButRefusesWritesUnchanged) {
    WriteAll(File(), MakeFile(3));
    const Bytes before = ReadAll(File());
    FaultyFileSystem faulty;
    faulty.refuse_read_write = EACCES;
    faulty.refuse_write_only = EACCES;
    SetFileSystem(&faulty);
    OpenTeamFile();
    ASSERT_EQ(faulty.open_flags.size(), 3u);
    EXPECT_EQ(faulty.open_flags[1] & O_ACCMODE, O_WRONLY);
    EXPECT_EQ(faulty.open_flags[2] & O_ACCMODE, O_RDONLY);
    EXPECT_NE(faulty.open_flags[2] & O_CLOEXEC, 0);
    ReadTeam(2);
    EXPECT_EQ(TeamBuffer(), MakeTeam(2));
    EXPECT_EQ(TeamRecordCount(), 3);
    for (const std::int32_t n : {2, 4}) {
        TeamBuffer() = MakeTeam(99);
        const std::string message = ErrorOf([n] { WriteTeam(n); });
        EXPECT_TRUE(message == "Permission denied" || message == "Path/File access error")
            << message;
    }
    EXPECT_EQ(ReadAll(File()), before);
}

TEST_F(TeamFileTest, WriteOnlyFileWritesButRefusesReads) {
    WriteAll(File(), MakeFile(3));
    FaultyFileSystem faulty;
    faulty.refuse_read_write = EACCES;
    SetFileSystem(&faulty);
    OpenTeamFile();
    ASSERT_EQ(faulty.open_flags.size(), 2u);
    EXPECT_EQ(faulty.open_flags[1] & O_ACCMODE, O_WRONLY);
    TeamBuffer() = MakeTeam(4);
    WriteTeam(4);
    EXPECT_EQ(ReadAll(File()), MakeFile(4));
    TeamBuffer() = MakeTeam(8);
    EXPECT_EQ(ErrorOf([] { ReadTeam(1); }), "Path/File access error");
    EXPECT_EQ(TeamBuffer(), MakeTeam(8));
}

TEST_F(TeamFileTest, OpenFailuresReportTheReadWriteRefusal) {
    struct Case {
        int read_write, write_only, read_only;
        std::size_t attempts;
        const char* message;
    };
    const Case cases[] = {
        {EACCES, EACCES, EACCES, 3, "Permission denied"},
        {EROFS, ENOENT, ENOENT, 3, "Path/File access error"},
        {EMFILE, 0, 0, 1, "Too many files"},
        {ENOENT, 0, 0, 2, "Path not found"},  // the second open is the one that creates
        {EISDIR, 0, 0, 1, "Path/File access error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FaultyFileSystem faulty;
        faulty.refuse_read_write = c.read_write;
        faulty.refuse_write_only = c.write_only;
        faulty.refuse_read_only = c.read_only;
        SetFileSystem(&faulty);
        EXPECT_EQ(ErrorOf(OpenTeamFile), c.message);
        EXPECT_EQ(faulty.open_flags.size(), c.attempts);
        EXPECT_FALSE(TeamFileIsOpen());
    }
}

TEST_F(TeamFileTest, FailedReadLeavesTheBufferAlone) {
    WriteAll(File(), MakeFile(3));
    FaultyFileSystem faulty;
    SetFileSystem(&faulty);
    OpenTeamFile();
    faulty.read_errno = EIO;
    TeamBuffer() = MakeTeam(6);
    EXPECT_EQ(ErrorOf([] { ReadTeam(2); }), "Device I/O error");
    EXPECT_EQ(TeamBuffer(), MakeTeam(6));
}

using Step = FaultyFileSystem::WriteStep;

TEST_F(TeamFileTest, ShortWriteIsCompletedWithTheRemainder) {
    WriteAll(File(), MakeFile(3));
    FaultyFileSystem faulty;
    faulty.script = {{Step::Short, 10}, {Step::Short, 1}};
    SetFileSystem(&faulty);
    OpenTeamFile();
    TeamBuffer() = MakeTeam(4);
    WriteTeam(4);
    EXPECT_EQ(ReadAll(File()), MakeFile(4));
    ASSERT_EQ(faulty.writes.size(), 3u);
    EXPECT_EQ(faulty.writes[0].offset, 108);
    EXPECT_EQ(faulty.writes[0].count, 36u);
    EXPECT_EQ(faulty.writes[1].offset, 118);
    EXPECT_EQ(faulty.writes[1].count, 26u);
    EXPECT_EQ(faulty.writes[2].offset, 119);
    EXPECT_EQ(faulty.writes[2].count, 25u);
}

TEST_F(TeamFileTest, FailedWriteGivesItsMessageAndLeavesTheFileAsItWas) {
    struct Fault {
        const char* what;
        std::vector<Step> script;
        const char* message;
    };
    const Fault faults[] = {
        {"full disk", {{Step::Fail, ENOSPC}}, "Disk full"},
        {"quota", {{Step::Fail, EDQUOT}}, "Disk full"},
        {"refused access", {{Step::Fail, EACCES}}, "Permission denied"},
        {"I/O error", {{Step::Fail, EIO}}, "Device I/O error"},
        {"no progress", {{Step::Zero, 0}}, "Disk full"},
        {"short then full", {{Step::Short, 10}, {Step::Fail, ENOSPC}}, "Disk full"},
        {"short then no progress", {{Step::Short, 20}, {Step::Zero, 0}}, "Disk full"},
        {"shorts then I/O error",
         {{Step::Short, 5}, {Step::Short, 30}, {Step::Fail, EIO}},
         "Device I/O error"},
    };
    struct Target {
        const char* what;
        Bytes file;
        std::int32_t record;
    };
    Bytes partial = MakeFile(2);
    partial.resize(54);
    const Target targets[] = {
        {"overwrite", MakeFile(3), 2},
        {"overwrite last", MakeFile(3), 3},
        {"append", MakeFile(3), 4},
        {"append to empty", {}, 1},
        {"over the partial end", partial, 2},
        {"beyond the end", partial, 3},
        {"far beyond the end", MakeFile(1), 100},
    };
    for (const Target& t : targets) {
        for (const Fault& f : faults) {
            SCOPED_TRACE(std::string(t.what) + ", " + f.what);
            WriteAll(File(), t.file);
            FaultyFileSystem faulty;
            faulty.script = f.script;
            SetFileSystem(&faulty);
            OpenTeamFile();
            TeamBuffer() = MakeTeam(42);
            EXPECT_EQ(ErrorOf([&t] { WriteTeam(t.record); }), f.message);
            EXPECT_TRUE(faulty.script.empty());  // every scripted call was made
            CloseTeamFile();
            SetFileSystem(nullptr);
            EXPECT_EQ(ReadAll(File()), t.file);
        }
    }
}

// ---- Filling a screen's two team lists

class NoPrinter : public Printer {
  public:
    void PrintLine(std::string_view) override {}
};

const ScreenDef kListsScreen = {
    .name = "Lists",
    .module = "LISTS",
    .title = "Lists",
    .window = {0, 0, 25, 80},
    .controls =
        {
            {.name = "Home", .kind = ControlKind::ListBox, .rect = {0, 0, 10, 30}},
            {.name = "Away", .kind = ControlKind::ListBox, .rect = {0, 40, 10, 30}},
        },
};

class FillTeamListsTest : public TeamFileTest {
  protected:
    const std::vector<std::string>& Items(std::string_view list) {
        return forms_.FindControl("Lists", list)->items;
    }
    void Fill() { FillTeamLists(forms_, "Lists", "Home", "Away"); }

    HeadlessBackend backend_;
    NoPrinter printer_;
    Forms forms_{{&kListsScreen}, backend_, printer_};
};

TEST_F(FillTeamListsTest, BothListsHoldRecords1To195WhateverTheFileLength) {
    struct Case {
        const char* what;
        int records;  // whole records in the file
        bool create;  // false: no file at all
    };
    const Case cases[] = {
        {"exactly 195", 195, true}, {"more than 195", 200, true}, {"fewer than 195", 3, true},
        {"empty", 0, true},         {"missing", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(File());
        if (c.create) WriteAll(File(), MakeFile(c.records));
        Forms forms({&kListsScreen}, backend_, printer_);
        FillTeamLists(forms, "Lists", "Home", "Away");
        EXPECT_FALSE(TeamFileIsOpen());
        EXPECT_TRUE(fs::exists(File()));  // a missing file is created empty
        const auto& home = forms.FindControl("Lists", "Home")->items;
        const auto& away = forms.FindControl("Lists", "Away")->items;
        ASSERT_EQ(home.size(), 195u);
        EXPECT_EQ(away, home);
        for (int p = 0; p < TeamListSize; ++p) {
            const std::string expected =
                p < c.records ? TeamName(MakeTeam(p + 1)) : std::string(24, '\0');
            ASSERT_EQ(home[p], expected) << p;
        }
        // Item p is record p + 1, to the last item.
        OpenTeamFile();
        for (const int p : {0, 2, 3, 194}) {
            ReadTeam(p + 1);
            EXPECT_EQ(TeamName(TeamBuffer()), home[p]) << p;
        }
        CloseTeamFile();
    }
}

TEST_F(FillTeamListsTest, NamesAreListedWholeWithTheirPadding) {
    Bytes file = MakeFile(2);
    TeamRecord r;
    SetTeamName(r, "Ohi");
    const TeamRecordBytes b = PackTeam(r);
    file.insert(file.end(), b.begin(), b.end());
    file.resize(file.size() + 18, 'x');  // half a record 4: its name is 18 'x' then 6 NULs
    WriteAll(File(), file);
    Fill();
    EXPECT_EQ(Items("Home")[2], "Ohi" + std::string(21, ' '));
    EXPECT_EQ(Items("Home")[3], std::string(18, 'x') + std::string(6, '\0'));
    EXPECT_EQ(Items("Away")[3], Items("Home")[3]);
    EXPECT_EQ(Items("Home")[4], std::string(24, '\0'));
}

TEST_F(FillTeamListsTest, ReadsFromRecord1EvenAfterAnEarlierPosition) {
    WriteAll(File(), MakeFile(10));
    OpenTeamFile();
    ReadTeam(7);
    CloseTeamFile();
    Fill();
    EXPECT_EQ(Items("Home")[0], TeamName(MakeTeam(1)));
    EXPECT_EQ(Items("Away")[9], TeamName(MakeTeam(10)));
}

TEST_F(FillTeamListsTest, AFailedReadPropagatesAndLeavesTheFileClosed) {
    WriteAll(File(), MakeFile(5));
    FaultyFileSystem faulty;
    faulty.read_errno = EIO;
    SetFileSystem(&faulty);
    EXPECT_EQ(ErrorOf([this] { Fill(); }), "Device I/O error");
    EXPECT_FALSE(TeamFileIsOpen());
    EXPECT_EQ(faulty.closes, 1);
}

}  // namespace
}  // namespace gt
