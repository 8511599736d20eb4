// Size, duration and hostile data: a ratings file at the most records it can number and one
// byte past what the record count can hold; 65,536 clock ticks on the Matchups screen; team
// names full of terminal control bytes, drawn as their code page 437 glyphs.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/cp437.hpp"
#include "base/numconv.hpp"
#include "screens/screens.hpp"
#include "tests/support/fault_fs.hpp"
#include "tests/unit/screens/harness.hpp"

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GRIDTIP_ASAN 1
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

namespace gt::test {
namespace {

constexpr std::string_view kFile = "GTPSCF93.DAT";
constexpr std::string_view kTeams = "frmTeams";
constexpr std::string_view kMatchups = "Matchups";
constexpr std::string_view kUpdates = "Updates";
constexpr int kMostRecords = 32767;

// Bytes the heap holds now.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(GRIDTIP_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

std::string Padded(std::string name) {
    name.resize(kTeamNameLength, ' ');
    return name;
}

std::string ManyRecords(int count) {
    std::vector<TeamRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        rows.push_back(
            {"Team " + std::to_string(i), static_cast<std::int16_t>(i % 100), 7, 1, 0, 0, 1});
    }
    return MakeTeamFile(rows);
}

// A file of `length` bytes: records 1..195 written, the rest a hole that reads as zeros.
void SparseFile(off_t length) {
    WriteFileBytes(kFile, ManyRecords(195));
    ASSERT_EQ(::truncate(std::string(kFile).c_str(), length), 0);
}

void ToMatchups(Program& p) {
    p.Key(Key::Enter);
    p.Menu("mp");
    ASSERT_EQ(p.forms.VisibleScreen(), kMatchups);
}

void ExpectLists(Program& p, std::string_view screen) {
    for (const char* list : {"List1", "List2"}) {
        const Control* c = p.forms.FindControl(screen, list);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->items.size(), 195u) << screen << " " << list;
        EXPECT_EQ(c->items.front(), Padded("Team 1"));
        EXPECT_EQ(c->items.back(), Padded("Team 195"));
    }
}

TEST(Limits, AFileOfTheMostRecordsLoadsEveryScreenAndTeamsReachesItsLastRecordAtOnce) {
    TempDir dir;
    const std::string bytes = ManyRecords(kMostRecords);
    ASSERT_EQ(bytes.size(), 1179612u);
    WriteFileBytes(kFile, bytes);
    {
        Program p;
        ToMatchups(p);
        ExpectLists(p, kMatchups);
        p.Menu("mu");
        ASSERT_EQ(p.forms.VisibleScreen(), kUpdates);
        ExpectLists(p, kUpdates);
        EXPECT_FALSE(p.forms.Error().has_value());
    }
    FaultyFileSystem counting;
    InstalledFileSystem installed(&counting);
    Program p(kTeams);
    ASSERT_FALSE(p.forms.Error().has_value()) << p.forms.Error()->Text();
    EXPECT_EQ(p.printer.output, "MaxRecord is: 32767 \r\nLength of team stat record is: 36 \r\n");
    p.Alt('l');
    // One read, at the last record's offset: reached directly, not stepped to.
    ASSERT_EQ(counting.reads, 1);
    EXPECT_EQ(counting.read_offsets[0], off_t{kMostRecords - 1} * off_t{kTeamRecordLength});
    EXPECT_EQ(p.Text(kTeams, "txtTeam"), Padded("Team 32767"));
    EXPECT_EQ(p.Text(kTeams, "txtOffense"), IntToText(32767 % 100));
    const int beeps = p.forms.BeepCount();
    p.Alt('t');  // nothing after the last record
    EXPECT_EQ(p.forms.BeepCount(), beeps + 1);
    p.Alt('b');
    EXPECT_EQ(p.Text(kTeams, "txtTeam"), Padded("Team 32766"));
    EXPECT_FALSE(p.forms.Error().has_value());
    EXPECT_EQ(ReadFileBytes(kFile), bytes);
}

// The record count rounds half to even: 32767.5 records round to 32768, which no record number
// can hold. Only the Teams screen counts records; the lists read just the first 195.
TEST(Limits, ALengthPastTheLastRecordNumberEndsTheTeamsLoadingWithOverflow) {
    struct Case {
        off_t length;
        bool overflow;
    };
    const std::vector<Case> cases = {
        {1179612, false},  // 32767 records
        {1179629, false},  // 32767.47 records
        {1179630, true},   // 32767.5 records
        {1179648, true},   // 32768 records
    };
    for (const Case& c : cases) {
        TempDir dir;
        SparseFile(c.length);
        {
            Program p(kTeams);
            if (c.overflow) {
                ASSERT_TRUE(p.forms.Error().has_value()) << c.length;
                EXPECT_EQ(p.forms.Error()->Text(), "Overflow in module TEAMS at address Form_Load");
                EXPECT_NE(p.Screen().find("Overflow in module TEAMS"), std::string::npos);
                p.Char(' ');
                EXPECT_TRUE(p.forms.Ended());
                EXPECT_EQ(p.forms.ExitStatus(), 1);
                EXPECT_FALSE(TeamFileIsOpen());
            } else {
                EXPECT_FALSE(p.forms.Error().has_value()) << c.length;
                EXPECT_EQ(p.printer.output,
                          "MaxRecord is: 32767 \r\nLength of team stat record is: 36 \r\n");
            }
        }
        Program p;
        ToMatchups(p);
        ExpectLists(p, kMatchups);
        EXPECT_FALSE(p.forms.Error().has_value()) << c.length;
        EXPECT_EQ(std::filesystem::file_size(kFile), static_cast<std::uintmax_t>(c.length));
    }
}

// ---- Quit requests --------------------------------------------------------------------------

// Ctrl+C and the quit request that SIGINT, SIGTERM and SIGHUP become end the program as its quit
// command does, in any state: the file closed, status 0 (1 once an error report is on show), and
// the file holding what was saved, never what was only typed.
TEST(QuitRequests, EndAsEndProgramDoesInEveryState) {
    struct Case {
        std::string what;
        std::function<void(Program&)> arrive;
        int status;
    };
    const std::vector<Case> cases = {
        {"Teams, a record on show and the file open", [](Program& p) { p.Alt('f'); }, 0},
        {"Teams, a rating typed and not saved",
         [](Program& p) {
             p.Alt('f');
             p.Key(Key::Tab);
             p.Type("99");
         },
         0},
        {"Teams, a refused save's message box open",
         [](Program& p) {
             p.Key(Key::Tab);
             p.Type("1e400");
             p.Alt('s');
             ASSERT_TRUE(p.forms.MessageBoxOpen());
         },
         0},
        {"Teams, an error report on show",
         [](Program& p) {
             p.Alt('f');
             FaultyFileSystem failing;
             failing.read_errno = EIO;
             {
                 InstalledFileSystem installed(&failing);
                 p.Alt('t');
             }
             ASSERT_TRUE(p.forms.Error().has_value());
         },
         1},
    };
    for (const Case& c : cases) {
        for (const bool key : {true, false}) {
            TempDir dir;
            const std::string bytes = ManyRecords(3);
            WriteFileBytes(kFile, bytes);
            Program p(kTeams);
            c.arrive(p);
            ASSERT_FALSE(p.forms.Ended()) << c.what;
            if (key) {
                p.Key(Key::CtrlC);
            } else {
                p.forms.Dispatch(QuitEvent{});
            }
            EXPECT_TRUE(p.forms.Ended()) << c.what;
            EXPECT_EQ(p.forms.ExitStatus(), c.status) << c.what;
            EXPECT_FALSE(TeamFileIsOpen()) << c.what;
            EXPECT_EQ(ReadFileBytes(kFile), bytes) << c.what;
        }
    }
}

// ---- 65,536 ticks --------------------------------------------------------------------------

int win_fired = 0;
int bet_fired = 0;
HandlerFn win_timer = nullptr;
HandlerFn bet_timer = nullptr;

void CountWin(Forms& f, int index) {
    ++win_fired;
    win_timer(f, index);
}
void CountBet(Forms& f, int index) {
    ++bet_fired;
    bet_timer(f, index);
}

// The program's screens, with the Matchups timers counted as they fire.
std::vector<const ScreenDef*> CountedCatalogue() {
    static const ScreenDef matchups = [] {
        ScreenDef def = MatchupsScreen();
        for (HandlerDef& h : def.handlers) {
            if (h.event != On::Timer) continue;
            if (h.control == "WinTimer") {
                win_timer = h.fn;
                h.fn = CountWin;
            } else if (h.control == "BetTimer") {
                bet_timer = h.fn;
                h.fn = CountBet;
            }
        }
        return def;
    }();
    std::vector<const ScreenDef*> screens = Catalogue();
    for (const ScreenDef*& s : screens) {
        if (s->name == kMatchups) s = &matchups;
    }
    return screens;
}

TEST(Limits, SixtyFiveThousandTicksOnMatchupsKeepMemoryFlatAndCountEveryTick) {
    TempDir dir;
    WriteFileBytes(kFile, MakeTeamFile({{"Auburn Tigers", 30, 10, 1, 0, 0, 0},
                                        {"Baylor Bears", 15, 20, 0, 0, 1, 0}}));
    HeadlessBackend backend;
    MemoryPrinter printer;
    Forms forms(CountedCatalogue(), backend, printer);
    WireProgram(forms);
    forms.Start(kMatchups);
    ASSERT_NE(win_timer, nullptr);
    ASSERT_NE(bet_timer, nullptr);
    win_fired = 0;
    bet_fired = 0;
    forms.Dispatch(MouseEvent{MouseButton::Left, 10, 10});  // home: Auburn
    forms.Dispatch(MouseEvent{MouseButton::Left, 11, 50});  // visitor: Baylor
    ASSERT_EQ(forms.ReadText(kMatchups, "homeOff"), " 30");
    ASSERT_EQ(forms.ReadText(kMatchups, "visOff"), " 15");

    constexpr int kWarmUp = 1024;
    constexpr int kTicks = 65536;
    for (int i = 0; i < kWarmUp; ++i) forms.Tick();
    const std::size_t heap_before = HeapInUse();
    const std::uint64_t frames_before = backend.presents;
    for (int i = kWarmUp; i < kTicks; ++i) forms.Tick();
    const std::size_t heap_after = HeapInUse();

    // WinTimer ticks every clock tick; BetTimer every round(500 * 18.2 / 1000) = 9th.
    EXPECT_EQ(win_fired, kTicks);
    EXPECT_EQ(bet_fired, kTicks / 9);
    EXPECT_GT(backend.presents - frames_before, static_cast<std::uint64_t>(kTicks - kWarmUp));
    const long grown = static_cast<long>(heap_after) - static_cast<long>(heap_before);
    EXPECT_LT(grown, 16 * 1024) << "heap in use grew from " << heap_before << " to " << heap_after;
    EXPECT_EQ(forms.ReadText(kMatchups, "Winner"), Padded("Auburn Tigers"));
    EXPECT_FALSE(forms.Error().has_value());
    EXPECT_EQ(forms.VisibleScreen(), kMatchups);
}

// ---- Hostile names ---------------------------------------------------------------------------

// Names that would clear the screen, set the title, move the cursor and reset the terminal if
// their bytes reached it, with BEL, C1 bytes, NULs and 0xFF.
const std::vector<std::string> kHostile = {
    std::string("\x1b]0;PWNED\x07\x1b[2J\x1b[99;99H\x9b\xff", 24),
    std::string("N\0U\0L\x9b"
                "31m\x9d"
                "0;X\x9c\x90q\x9c\x85\x07\x07\xff\x1b"
                "c!",
                24),
};

// A byte string as the screen shows it: each byte's code page 437 glyph, NUL a blank.
std::string Glyphs(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) AppendUtf8(out, b == 0 ? U' ' : Cp437ToUnicode(b));
    return out;
}

TEST(HostileNames, ShowAsTheirGlyphsInTheListsTheFieldsAndTheTeamsScreen) {
    TempDir dir;
    std::vector<TeamRow> rows;
    for (const std::string& name : kHostile) rows.push_back({name, 10, 5, 1, 0, 0, 1});
    WriteFileBytes(kFile, MakeTeamFile(rows));
    const std::string first = Glyphs(kHostile[0]);
    const std::string second = Glyphs(kHostile[1]);
    ASSERT_EQ(first, "←]0;PWNED•←[2J←[99;99H¢\u00a0");
    ASSERT_EQ(second, "N U L¢31m¥0;X£Éq£à••\u00a0←c!");
    {
        Program p;
        ToMatchups(p);
        // Both lists, side by side on the same rows.
        auto count = [](const std::string& row, const std::string& text) {
            int n = 0;
            for (auto at = row.find(text); at != std::string::npos; at = row.find(text, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count(p.Row(10), first), 2) << p.Screen();
        EXPECT_EQ(count(p.Row(11), second), 2) << p.Screen();
        p.Click(10, 10);  // home: the first
        p.Click(11, 50);  // visitor: the second
        p.Ticks(9);
        // The predicted winner's name goes into Winner unchanged, and shows as its glyphs.
        const std::string winner = p.Text(kMatchups, "Winner");
        EXPECT_TRUE(winner == kHostile[0] || winner == kHostile[1]);
        const std::string screen = p.Screen();
        EXPECT_NE(screen.find("│" + Glyphs(winner) + "│"), std::string::npos) << screen;
        const Grid& g = p.forms.Render();
        for (int r = 0; r < kScreenRows; ++r) {
            for (int c = 0; c < kScreenCols; ++c) {
                const char32_t glyph = g.at(r, c).glyph;
                ASSERT_FALSE(glyph < 0x20 || (glyph >= 0x7f && glyph < 0xa0))
                    << "control code at " << r << "," << c;
            }
        }
    }
    Program p(kTeams);
    p.Alt('f');
    EXPECT_EQ(p.Text(kTeams, "txtTeam"), kHostile[0]);
    EXPECT_NE(p.Screen().find("│" + first + "          │"), std::string::npos) << p.Screen();
    p.Alt('t');
    EXPECT_NE(p.Screen().find("│" + second + "          │"), std::string::npos) << p.Screen();
}

}  // namespace
}  // namespace gt::test
