// The Teams screen: loading and its printer lines, browsing, saving and appending records, the
// saves it refuses, the errors it reports, and the two ways out.
#include <fcntl.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "base/numconv.hpp"
#include "screens/screens.hpp"
#include "tests/support/fault_fs.hpp"
#include "tests/unit/screens/harness.hpp"
#include "toolkit/layout.hpp"

namespace gt::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTeams = "frmTeams";
constexpr std::string_view kFile = "GTPSCF93.DAT";
// In record order.
constexpr std::array<std::string_view, 7> kRecordFields{
    "txtTeam", "txtOffense", "txtDefense", "txtHF", "txtHD", "txtRD", "txtRF"};

TeamRow Row(int i) {
    return {"Team " + std::to_string(i),
            static_cast<std::int16_t>(i),
            static_cast<std::int16_t>(-i),
            static_cast<std::int16_t>(i % 2),
            static_cast<std::int16_t>((i + 1) % 2),
            static_cast<std::int16_t>(i % 3),
            static_cast<std::int16_t>(i * 100)};
}

std::string TeamsFile(int n) {
    std::vector<TeamRow> rows;
    for (int i = 1; i <= n; ++i) rows.push_back(Row(i));
    return MakeTeamFile(rows);
}

using FieldTexts = std::array<std::string, 7>;

// The seven fields of a screen showing record i of TeamsFile.
FieldTexts Expected(int i) {
    const TeamRow r = Row(i);
    std::string name = r.name;
    name.resize(kTeamNameLength, ' ');
    return {name,
            IntToText(r.off),
            IntToText(r.def),
            IntToText(r.hf),
            IntToText(r.hd),
            IntToText(r.rd),
            IntToText(r.rf)};
}

const FieldTexts kEmpty{};

FieldTexts Fields(Program& p) {
    FieldTexts s;
    for (std::size_t i = 0; i < kRecordFields.size(); ++i) s[i] = p.Text(kTeams, kRecordFields[i]);
    return s;
}

Rect RectOf(std::string_view control, int index = kNoIndex) {
    const ScreenDef& def = TeamsScreen();
    for (const ControlDef& c : def.controls) {
        if (c.name == control && c.index == index) return ScreenRect(def, c);
    }
    ADD_FAILURE() << "no control " << control;
    return {};
}

// Replaces a field's text as a user does: click into it, clear it, type.
void Fill(Program& p, std::string_view field, std::string_view text) {
    const Rect r = RectOf(field);
    p.Click(r.row + 1, r.col + 1);
    p.Key(Key::End);
    for (std::size_t n = p.Text(kTeams, field).size(); n > 0; --n) p.Key(Key::Backspace);
    p.Type(text);
}

void FillRecord(Program& p, const FieldTexts& texts) {
    for (std::size_t i = 0; i < kRecordFields.size(); ++i) Fill(p, kRecordFields[i], texts[i]);
}

// The buttons by their access keys.
void Next(Program& p) {
    p.Alt('t');
}
void Back(Program& p) {
    p.Alt('b');
}
void New(Program& p) {
    p.Alt('n');
}
void Save(Program& p) {
    p.Alt('s');
}
void Exit(Program& p) {
    p.Alt('x');
}
void Delete(Program& p) {
    p.Alt('d');
}
void First(Program& p) {
    p.Alt('f');
}
void Last(Program& p) {
    p.Alt('l');
}

std::string Record(const std::string& file, int n) {
    return file.substr(static_cast<std::size_t>(n - 1) * kTeamRecordLength, kTeamRecordLength);
}

class Teams : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(Teams, LoadingPrintsTwoLinesAndOpensOnTheNewRecord) {
    WriteFileBytes(kFile, TeamsFile(195));
    Program p(kTeams);
    EXPECT_EQ(p.printer.output, "MaxRecord is: 195 \r\nLength of team stat record is: 36 \r\n");
    EXPECT_EQ(p.forms.VisibleScreen(), kTeams);
    EXPECT_EQ(Fields(p), kEmpty);
    EXPECT_EQ(p.forms.FocusedControl(kTeams), "txtTeam");
    EXPECT_TRUE(TeamFileIsOpen());

    Next(p);  // nothing after the new record
    EXPECT_EQ(p.forms.BeepCount(), 1);
    EXPECT_EQ(Fields(p), kEmpty);
    Back(p);
    EXPECT_EQ(Fields(p), Expected(195));
    EXPECT_EQ(p.forms.BeepCount(), 1);
}

TEST_F(Teams, FirstThenNextWalksEveryRecordAndBeepsAfterTheLast) {
    WriteFileBytes(kFile, TeamsFile(195));
    Program p(kTeams);
    First(p);
    ASSERT_EQ(Fields(p), Expected(1));
    for (int k = 2; k <= 195; ++k) {
        Next(p);
        ASSERT_EQ(Fields(p), Expected(k)) << "after " << k - 1 << " nexts";
    }
    EXPECT_EQ(p.forms.BeepCount(), 0);
    Next(p);
    EXPECT_EQ(p.forms.BeepCount(), 1);
    EXPECT_EQ(Fields(p), Expected(195));
    Back(p);
    EXPECT_EQ(Fields(p), Expected(194));
}

TEST_F(Teams, TheStateTableOfBrowsing) {
    // A file of three records; each row reaches a state, presses one button and names what is
    // on show afterwards (0: the new record with empty fields) and whether it beeped.
    struct Case {
        std::string_view name;
        std::vector<void (*)(Program&)> reach;
        void (*press)(Program&);
        int shows;
        bool beeps;
    };
    const std::vector<Case> cases = {
        {"showing 2, next", {First, Next}, Next, 3, false},
        {"showing 2, back", {First, Next}, Back, 1, false},
        {"showing 2, new", {First, Next}, New, 0, false},
        {"showing 2, first", {First, Next}, First, 1, false},
        {"showing 2, last", {First, Next}, Last, 3, false},
        {"showing 2, delete", {First, Next}, Delete, 2, false},
        {"showing 1, back", {First}, Back, 1, true},
        {"showing 3, next", {Last}, Next, 3, true},
        {"showing 3, back", {Last}, Back, 2, false},
        {"new, next", {}, Next, 0, true},
        {"new, back", {}, Back, 3, false},
        {"new, new", {}, New, 0, false},
        {"new, first", {}, First, 1, false},
        {"new, last", {}, Last, 3, false},
        {"new, delete", {}, Delete, 0, false},
        {"new after showing, back", {First, New}, Back, 3, false},
    };
    for (const Case& c : cases) {
        TempDir d;
        const std::string bytes = TeamsFile(3);
        WriteFileBytes(kFile, bytes);
        Program p(kTeams);
        for (auto step : c.reach) step(p);
        const int beeps = p.forms.BeepCount();
        c.press(p);
        EXPECT_EQ(Fields(p), c.shows == 0 ? kEmpty : Expected(c.shows)) << c.name;
        EXPECT_EQ(p.forms.BeepCount() - beeps, c.beeps ? 1 : 0) << c.name;
        EXPECT_EQ(ReadFileBytes(kFile), bytes) << c.name;
        if (c.shows == 0) {
            // Still the new record: back shows the last one.
            Back(p);
            EXPECT_EQ(Fields(p), Expected(3)) << c.name;
        }
    }
}

TEST_F(Teams, SavingTheNewRecordAppendsIt) {
    const std::string bytes = TeamsFile(195);
    WriteFileBytes(kFile, bytes);
    Program p(kTeams);
    FillRecord(p, {"Mossgate State", "31", "-4", "1", "0", "0", "1"});
    Save(p);
    const std::string after = ReadFileBytes(kFile);
    ASSERT_EQ(after.size(), bytes.size() + 36);
    EXPECT_EQ(after.substr(0, bytes.size()), bytes);
    EXPECT_EQ(after.substr(bytes.size()), MakeTeamFile({{"Mossgate State", 31, -4, 1, 0, 0, 1}}));
    EXPECT_EQ(Fields(p), kEmpty);
    EXPECT_EQ(p.forms.FocusedControl(kTeams), "txtTeam");

    // MaxRecord is now 196: the screen is on record 197, the new one.
    Next(p);
    EXPECT_EQ(p.forms.BeepCount(), 1);
    Back(p);
    EXPECT_EQ(Fields(p),
              (FieldTexts{"Mossgate State          ", " 31", "-4", " 1", " 0", " 0", " 1"}));
    Next(p);
    EXPECT_EQ(p.forms.BeepCount(), 2);
    Back(p);
    EXPECT_EQ(Fields(p), Expected(195));
}

TEST_F(Teams, SavingAShownRecordOverwritesItAndLeavesTheNewRecord) {
    const std::string bytes = TeamsFile(195);
    WriteFileBytes(kFile, bytes);
    Program p(kTeams);
    First(p);
    for (int i = 0; i < 4; ++i) Next(p);
    ASSERT_EQ(Fields(p), Expected(5));
    Fill(p, "txtDefense", "12");
    Save(p);
    const std::string after = ReadFileBytes(kFile);
    ASSERT_EQ(after.size(), bytes.size());
    TeamRow changed = Row(5);
    changed.def = 12;
    EXPECT_EQ(Record(after, 5), MakeTeamFile({changed}));
    EXPECT_EQ(after.substr(0, 4 * 36), bytes.substr(0, 4 * 36));
    EXPECT_EQ(after.substr(5 * 36), bytes.substr(5 * 36));
    EXPECT_EQ(Fields(p), kEmpty);
    EXPECT_EQ(p.forms.FocusedControl(kTeams), "txtTeam");
    Back(p);  // the new record follows 195, not 5
    EXPECT_EQ(Fields(p), Expected(195));
}

TEST_F(Teams, AnEditIsDiscardedByMovingOn) {
    const std::string bytes = TeamsFile(195);
    WriteFileBytes(kFile, bytes);
    Program p(kTeams);
    First(p);
    for (int i = 0; i < 9; ++i) Next(p);
    ASSERT_EQ(Fields(p), Expected(10));
    Fill(p, "txtDefense", "99");
    ASSERT_EQ(p.Text(kTeams, "txtDefense"), "99");
    Next(p);
    EXPECT_EQ(Fields(p), Expected(11));
    Back(p);
    EXPECT_EQ(Fields(p), Expected(10));
    EXPECT_EQ(ReadFileBytes(kFile), bytes);
}

TEST_F(Teams, RatingTextsAreStoredThroughTheConversions) {
    struct Case {
        std::string_view field;
        std::string_view text;
        std::int16_t stored;
    };
    const std::vector<Case> cases = {
        {"txtOffense", "2.5", 2},    {"txtOffense", "3.5", 4},  {"txtOffense", "7abc", 7},
        {"txtOffense", "", 0},       {"txtOffense", "abc", 0},  {"txtDefense", "-3", -3},
        {"txtHF", "&HFFFF", -1},     {"txtHD", "7%", 7},        {"txtRD", "-32768.5", -32768},
        {"txtRF", "32767.4", 32767}, {"txtRF", " 1 000", 1000},
    };
    for (const Case& c : cases) {
        TempDir d;
        Program p(kTeams);  // an empty file: the save appends record 1
        Fill(p, "txtTeam", "X");
        Fill(p, c.field, c.text);
        Save(p);
        ASSERT_FALSE(p.forms.MessageBoxOpen()) << c.text;
        const std::string file = ReadFileBytes(kFile);
        ASSERT_EQ(file.size(), 36u) << c.text;
        TeamRecordBytes b{};
        std::copy(file.begin(), file.end(), b.begin());
        const TeamRecord r = UnpackTeam(b);
        const std::int16_t values[] = {r.Offense, r.Defense, r.HF, r.HD, r.RD, r.RF};
        for (std::size_t i = 0; i < 6; ++i) {
            const bool mine = kRecordFields[i + 1] == c.field;
            EXPECT_EQ(values[i], mine ? c.stored : 0) << c.field << " " << c.text;
        }
    }
}

TEST_F(Teams, NamesAreCutTo24AndPaddedWithBlanks) {
    Program p(kTeams);
    Fill(p, "txtTeam", "Northern Mossgate Polytechnic");
    Save(p);
    Fill(p, "txtTeam", "Rio");
    Save(p);
    const std::string file = ReadFileBytes(kFile);
    ASSERT_EQ(file.size(), 72u);
    EXPECT_EQ(file.substr(0, 24), "Northern Mossgate Polyte");
    EXPECT_EQ(file.substr(36, 24), "Rio                     ");
    First(p);
    EXPECT_EQ(p.Text(kTeams, "txtTeam"), "Northern Mossgate Polyte");
    Last(p);
    EXPECT_EQ(p.Text(kTeams, "txtTeam"), "Rio                     ");
}

TEST_F(Teams, DeleteChangesNothing) {
    const std::string bytes = TeamsFile(10);
    WriteFileBytes(kFile, bytes);
    Program p(kTeams);
    First(p);
    Next(p);
    Fill(p, "txtOffense", "55");  // an unsaved edit stays too
    FieldTexts before = Fields(p);
    Delete(p);
    EXPECT_EQ(Fields(p), before);
    EXPECT_EQ(ReadFileBytes(kFile), bytes);
    EXPECT_EQ(p.forms.BeepCount(), 0);
    // Pressed again, now that it holds the focus as a pressed button does: not a cell changes.
    const std::string screen = p.Screen();
    const Rect button = RectOf("cmdArray", 5);
    p.Click(button.row + 1, button.col + 3);
    EXPECT_EQ(p.Screen(), screen);
    Next(p);  // still on record 2
    EXPECT_EQ(Fields(p), Expected(3));

    New(p);
    before = Fields(p);
    Delete(p);
    EXPECT_EQ(Fields(p), before);
    Back(p);  // still the new record
    EXPECT_EQ(Fields(p), Expected(10));
    EXPECT_EQ(ReadFileBytes(kFile), bytes);
    EXPECT_EQ(p.forms.BeepCount(), 0);
}

TEST_F(Teams, AnEmptyFile) {
    Program p(kTeams);  // no file: created empty
    ASSERT_TRUE(fs::exists(kFile));
    EXPECT_EQ(fs::file_size(kFile), 0u);
    EXPECT_EQ(p.printer.output, "MaxRecord is: 0 \r\nLength of team stat record is: 36 \r\n");
    Next(p);
    Back(p);
    Last(p);  // there is no record 0
    EXPECT_EQ(p.forms.BeepCount(), 3);
    EXPECT_EQ(Fields(p), kEmpty);
    EXPECT_FALSE(p.forms.Error().has_value());

    First(p);  // record 1 lies beyond the end: a name of NULs and zeros; still the new record
    EXPECT_EQ(Fields(p), (FieldTexts{std::string(24, '\0'), " 0", " 0", " 0", " 0", " 0", " 0"}));
    Next(p);
    EXPECT_EQ(p.forms.BeepCount(), 4);
    EXPECT_EQ(fs::file_size(kFile), 0u);

    Fill(p, "txtTeam", "Alpha");
    Fill(p, "txtRF", "1");
    Save(p);  // appends record 1
    EXPECT_EQ(ReadFileBytes(kFile), MakeTeamFile({{"Alpha", 0, 0, 0, 0, 0, 1}}));
    Last(p);
    EXPECT_EQ(Fields(p),
              (FieldTexts{"Alpha                   ", " 0", " 0", " 0", " 0", " 0", " 1"}));
    Back(p);
    EXPECT_EQ(p.forms.BeepCount(), 5);
}

TEST_F(Teams, RefusedRatingsWriteNothingAndNameTheField) {
    struct Case {
        std::string_view field;
        std::string_view label;
        std::string_view text;
        std::string_view advice;  // the box's second line
    };
    constexpr std::string_view kRange = "Enter a number from -32768 to 32767.";
    const std::vector<Case> cases = {
        {"txtDefense", "Defensive Strength", "1E400", kRange},  // past a double: Overflow
        {"txtHF", "Home Favorite", "40000", kRange},            // past 16 bits: Overflow
        {"txtOffense", "Offensive Strength", "32767.5", kRange},
        // The suffix does not fit: Type mismatch, though the number itself is in range.
        {"txtRF", "Road Favorite", "7.5%",
         "With % at its end a number must be whole, from -32768 to 32767."},
        {"txtHD", "Home Dog", " 40000 %",
         "With % at its end a number must be whole, from -32768 to 32767."},
        {"txtRD", "Road Dog", "3000000000&",
         "With & at its end a number must be whole, from -2147483648 to 2147483647."},
        {"txtHF", "Home Favorite", "&HFFFFF%",  // a radix form, then its suffix
         "With % at its end a number must be whole"},
        {"txtOffense", "Offensive Strength", "1.23456@",
         "With @ at its end a number may have no exponent and at most four decimals."},
    };
    for (const Case& c : cases) {
        for (bool existing : {false, true}) {
            TempDir d;
            const std::string bytes = TeamsFile(3);
            WriteFileBytes(kFile, bytes);
            Program p(kTeams);
            if (existing) First(p);
            FillRecord(p, {"Bravo", "1", "2", "3", "4", "5", "6"});
            Fill(p, c.field, c.text);
            const FieldTexts typed = Fields(p);
            Save(p);
            ASSERT_TRUE(p.forms.MessageBoxOpen()) << c.text;
            const std::string screen = p.Screen();
            // The box's own title, below the window's.
            EXPECT_NE(screen.find(" Teams ", screen.find('\n')), std::string::npos) << screen;
            EXPECT_NE(screen.find(std::string(c.label) + ": this value cannot be stored."),
                      std::string::npos)
                << screen;
            EXPECT_NE(screen.find(c.advice), std::string::npos) << screen;
            if (c.advice != kRange) {
                EXPECT_EQ(screen.find(kRange), std::string::npos) << screen;
            }
            EXPECT_FALSE(p.forms.Error().has_value());
            EXPECT_EQ(ReadFileBytes(kFile), bytes) << c.text;
            p.Key(Key::Enter);
            EXPECT_FALSE(p.forms.MessageBoxOpen());
            EXPECT_EQ(p.forms.FocusedControl(kTeams), c.field);
            EXPECT_EQ(Fields(p), typed);  // nothing cleared: the user corrects the field
            // Corrected, the same record saves.
            Fill(p, c.field, "9");
            Save(p);
            const std::string after = ReadFileBytes(kFile);
            EXPECT_EQ(after.size(), existing ? bytes.size() : bytes.size() + 36) << c.text;
            EXPECT_FALSE(p.forms.MessageBoxOpen());
        }
    }
}

TEST_F(Teams, AFileThatCannotBeWrittenEndsTheSaveInTheErrorReport) {
    // Opens for writing refused, as for a file without write permission: the layer falls back
    // to reading only, and a real write on that handle then fails.
    FaultyFileSystem read_only;
    read_only.refuse_read_write = read_only.refuse_write_only = EACCES;
    FaultyFileSystem bad_handle;
    bad_handle.write_errno = EBADF;
    FaultyFileSystem refused;
    refused.write_errno = EACCES;
    struct Case {
        FileSystem* fs;
        std::string_view report;
    };
    const std::vector<Case> cases = {
        {&read_only, "Path/File access error in module TEAMS at address cmdArray_Click"},
        {&bad_handle, "Path/File access error in module TEAMS at address cmdArray_Click"},
        {&refused, "Permission denied in module TEAMS at address cmdArray_Click"},
    };
    for (const Case& c : cases) {
        TempDir d;
        const std::string bytes = TeamsFile(3);
        WriteFileBytes(kFile, bytes);
        InstalledFileSystem installed(c.fs);
        Program p(kTeams);
        EXPECT_EQ(p.printer.output, "MaxRecord is: 3 \r\nLength of team stat record is: 36 \r\n");
        First(p);  // reading works
        EXPECT_EQ(Fields(p), Expected(1));
        Fill(p, "txtOffense", "80");
        Save(p);
        ASSERT_TRUE(p.forms.Error().has_value()) << c.report;
        EXPECT_EQ(p.forms.Error()->Text(), c.report);
        EXPECT_NE(p.Screen().find("Press any key to return to system"), std::string::npos);
        EXPECT_EQ(ReadFileBytes(kFile), bytes);
        EXPECT_FALSE(p.forms.Ended());
        p.Char('q');
        EXPECT_TRUE(p.forms.Ended());
        EXPECT_EQ(p.forms.ExitStatus(), 1);
        EXPECT_FALSE(TeamFileIsOpen());
    }
}

TEST_F(Teams, APrinterThatFailsEndsTheLoadingInTheErrorReport) {
    struct Case {
        ErrorCode code;
        std::string_view report;
    };
    const std::vector<Case> cases = {
        {ErrorCode::DeviceUnavailable, "Device unavailable in module TEAMS at address Form_Load"},
        {ErrorCode::DeviceTimeout, "Device timeout in module TEAMS at address Form_Load"},
        {ErrorCode::OutOfPaper, "Out of paper in module TEAMS at address Form_Load"},
    };
    for (const Case& c : cases) {
        TempDir d;
        HeadlessBackend backend;
        MemoryPrinter printer;
        printer.fail = c.code;
        Forms forms(Catalogue(), backend, printer);
        WireProgram(forms);
        forms.Start(kTeams);
        ASSERT_TRUE(forms.Error().has_value());
        EXPECT_EQ(forms.Error()->Text(), c.report);
        EXPECT_EQ(forms.VisibleScreen(), "");
        EXPECT_TRUE(TeamFileIsOpen());  // opened before the printer failed; the end closes it
        forms.Dispatch(CharKey(' '));
        EXPECT_TRUE(forms.Ended());
        EXPECT_EQ(forms.ExitStatus(), 1);
        EXPECT_FALSE(TeamFileIsOpen());
    }
}

// A length that is not a multiple of 36 counts its records rounded to nearest; past 32767.5
// records the count itself overflows.
TEST_F(Teams, TheRecordCountOfAnyFileLength) {
    struct Case {
        std::size_t bytes;
        std::string_view printed;  // empty: the loading fails with the report
    };
    const std::vector<Case> cases = {
        {17, "MaxRecord is: 0 "},  {19, "MaxRecord is: 1 "},          {54, "MaxRecord is: 2 "},
        {126, "MaxRecord is: 4 "}, {1179629, "MaxRecord is: 32767 "}, {1179630, ""},
    };
    for (const Case& c : cases) {
        TempDir d;
        WriteFileBytes(kFile, std::string(c.bytes, 'x'));
        Program p(kTeams);
        if (c.printed.empty()) {
            ASSERT_TRUE(p.forms.Error().has_value()) << c.bytes;
            EXPECT_EQ(p.forms.Error()->Text(), "Overflow in module TEAMS at address Form_Load");
            EXPECT_EQ(p.printer.output, "");
            continue;
        }
        EXPECT_EQ(p.printer.output,
                  std::string(c.printed) + "\r\nLength of team stat record is: 36 \r\n")
            << c.bytes;
    }
}

TEST_F(Teams, ARoundedUpCountAppendsAfterTheLastWholeRecord) {
    // 54 bytes count as 2 records: record 2 is its last 18 bytes and zeros, and a new record
    // goes to record 3, past a gap of zeros.
    const std::string bytes = MakeTeamFile({Row(1)}) + std::string(18, 'y');
    WriteFileBytes(kFile, bytes);
    Program p(kTeams);
    Back(p);
    EXPECT_EQ(p.Text(kTeams, "txtTeam"), std::string(18, 'y') + std::string(6, '\0'));
    New(p);
    Fill(p, "txtTeam", "Three");
    Save(p);
    const std::string after = ReadFileBytes(kFile);
    ASSERT_EQ(after.size(), 108u);
    EXPECT_EQ(after.substr(0, 54), bytes);
    EXPECT_EQ(after.substr(54, 18), std::string(18, '\0'));
    EXPECT_EQ(after.substr(72), MakeTeamFile({{"Three"}}));
}

TEST_F(Teams, TheDevicePrinterAppendsToItsFileOrIsUnavailable) {
    {
        HeadlessBackend backend;
        DevicePrinter printer((dir.path() / "no-such-dir" / "lp0").string());
        Forms forms(Catalogue(), backend, printer);
        WireProgram(forms);
        forms.Start(kTeams);
        ASSERT_TRUE(forms.Error().has_value());
        EXPECT_EQ(forms.Error()->Text(), "Device unavailable in module TEAMS at address Form_Load");
        forms.Dispatch(CharKey(' '));
        EXPECT_TRUE(forms.Ended());
    }
    WriteFileBytes(kFile, TeamsFile(195));
    const fs::path out = dir.path() / "printer.txt";
    WriteFileBytes(out, "earlier\r\n");
    for (int run = 0; run < 2; ++run) {
        HeadlessBackend backend;
        DevicePrinter printer(out.string());
        Forms forms(Catalogue(), backend, printer);
        WireProgram(forms);
        forms.Start(kTeams);
        ASSERT_FALSE(forms.Error().has_value());
        forms.Dispatch(AltKey('x'));
        EXPECT_TRUE(forms.Ended());
    }
    const std::string lines = "MaxRecord is: 195 \r\nLength of team stat record is: 36 \r\n";
    EXPECT_EQ(ReadFileBytes(out), "earlier\r\n" + lines + lines);
}

TEST_F(Teams, ExitClosesTheFileAndEndsTheProgram) {
    const std::string bytes = TeamsFile(5);
    WriteFileBytes(kFile, bytes);
    Program p(kTeams);
    First(p);
    Fill(p, "txtTeam", "unsaved");
    Exit(p);
    EXPECT_EQ(p.forms.StateOf(kTeams), ScreenState::NotLoaded);
    EXPECT_FALSE(TeamFileIsOpen());
    EXPECT_TRUE(p.forms.Ended());
    EXPECT_EQ(p.forms.ExitStatus(), 0);
    EXPECT_EQ(ReadFileBytes(kFile), bytes);
}

TEST_F(Teams, TheControlMenuCloseEndsLikeExit) {
    const std::string bytes = TeamsFile(5);
    WriteFileBytes(kFile, bytes);
    Program p(kTeams);
    Last(p);
    p.Click(0, 2);  // the control-menu box
    ASSERT_TRUE(p.forms.MenuOpen());
    EXPECT_NE(p.Row(2).find("Close"), std::string::npos) << p.Screen();
    const Rect menu = ControlMenuRect(TeamsScreen());
    p.Click(menu.row + 1, menu.col + 2);
    EXPECT_EQ(p.forms.StateOf(kTeams), ScreenState::NotLoaded);
    EXPECT_FALSE(TeamFileIsOpen());
    EXPECT_TRUE(p.forms.Ended());
    EXPECT_EQ(p.forms.ExitStatus(), 0);
    EXPECT_EQ(ReadFileBytes(kFile), bytes);
}

TEST_F(Teams, EachLoadingStartsAfreshFromTheFile) {
    WriteFileBytes(kFile, TeamsFile(195));
    {
        Program p(kTeams);
        Fill(p, "txtTeam", "Extra");
        Save(p);
        First(p);
        Exit(p);
    }
    WriteFileBytes(kFile, TeamsFile(2));
    Program p(kTeams);
    EXPECT_EQ(p.printer.output, "MaxRecord is: 2 \r\nLength of team stat record is: 36 \r\n");
    EXPECT_EQ(Fields(p), kEmpty);
    Next(p);
    EXPECT_EQ(p.forms.BeepCount(), 1);
    Back(p);
    EXPECT_EQ(Fields(p), Expected(2));
}

// Record numbers end at 32767: a file that holds that many takes no more, and the counters never
// step past it.
TEST_F(Teams, AFullFileTakesNoMoreRecords) {
    for (int records : {32766, 32767}) {
        TempDir d;
        // Records of zeros, then the last one or two with names.
        std::string bytes(std::size_t{32765} * 36, '\0');
        bytes += MakeTeamFile({Row(32766)});
        if (records == 32767) bytes += MakeTeamFile({Row(32767)});
        WriteFileBytes(kFile, bytes);
        const std::uintmax_t size = fs::file_size(kFile);
        ASSERT_EQ(size, static_cast<std::uintmax_t>(records) * 36);
        Program p(kTeams);
        EXPECT_EQ(p.printer.output,
                  "MaxRecord is:" + IntToText(static_cast<std::int16_t>(records)) +
                      " \r\nLength of team stat record is: 36 \r\n");
        if (records == 32766) {
            Fill(p, "txtTeam", "Last one in");
            Save(p);  // appends record 32767
            ASSERT_FALSE(p.forms.MessageBoxOpen());
            EXPECT_EQ(fs::file_size(kFile), size + 36);
            EXPECT_EQ(Fields(p), kEmpty);
        }
        const std::uintmax_t full = fs::file_size(kFile);
        ASSERT_EQ(full, 32767u * 36);
        Next(p);  // the new record has nothing after it
        EXPECT_EQ(p.forms.BeepCount(), 1);

        Fill(p, "txtTeam", "One too many");
        Save(p);
        ASSERT_TRUE(p.forms.MessageBoxOpen());
        EXPECT_NE(p.Screen().find("The ratings file holds 32767 records"), std::string::npos);
        p.Key(Key::Enter);
        EXPECT_EQ(fs::file_size(kFile), full);
        EXPECT_EQ(p.Text(kTeams, "txtTeam"), "One too many");
        New(p);
        Save(p);
        EXPECT_TRUE(p.forms.MessageBoxOpen());
        p.Key(Key::Enter);
        EXPECT_EQ(fs::file_size(kFile), full);

        Back(p);  // the new record follows the last one
        const std::string last = records == 32766 ? "Last one in" : "Team 32767";
        std::string padded = last;
        padded.resize(24, ' ');
        EXPECT_EQ(p.Text(kTeams, "txtTeam"), padded);
        Next(p);  // at the last record: no overflow past 32767, a beep
        EXPECT_EQ(p.forms.BeepCount(), 2);
        EXPECT_EQ(p.Text(kTeams, "txtTeam"), padded);
        First(p);
        Last(p);
        EXPECT_EQ(p.Text(kTeams, "txtTeam"), padded);
        Fill(p, "txtOffense", "5");
        Save(p);  // overwriting the last record is still fine
        EXPECT_FALSE(p.forms.MessageBoxOpen());
        EXPECT_EQ(fs::file_size(kFile), full);
        EXPECT_FALSE(p.forms.Error().has_value());
    }
}

TEST_F(Teams, TabVisitsTheSevenFieldsAndSave) {
    Program p(kTeams);
    std::vector<std::string> seen{p.forms.FocusedControl(kTeams)};
    for (int i = 0; i < 8; ++i) {
        p.Key(Key::Tab);
        seen.push_back(p.forms.FocusedControl(kTeams));
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"txtTeam", "txtOffense", "txtDefense", "txtHF", "txtHD",
                                        "txtRD", "txtRF", "cmdArray(3)", "txtTeam"}));
}

TEST_F(Teams, FirstShowingMatchesTheGoldenScreen) {
    WriteFileBytes(kFile, TeamsFile(195));
    Program p(kTeams);
    ExpectGolden("teams_first", p.Screen());
}

TEST_F(Teams, ARecordOnShowMatchesTheGoldenScreen) {
    WriteFileBytes(kFile, TeamsFile(195));
    Program p(kTeams);
    Back(p);
    ExpectGolden("teams_record", p.Screen());
}

}  // namespace
}  // namespace gt::test
