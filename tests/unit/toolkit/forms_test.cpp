// The forms toolkit on a small screen of its own: timers, errors, focus, painting, wrapping.
#include <gtest/gtest.h>

#include "tests/unit/screens/harness.hpp"
#include "toolkit/layout.hpp"

namespace gt::test {
namespace {

int g_fast = 0;
int g_slow = 0;
std::vector<std::string> g_order;

void Fast_Timer(Forms&, int) {
    ++g_fast;
    g_order.push_back("Fast");
}
void Slow_Timer(Forms&, int) {
    ++g_slow;
    g_order.push_back("Slow");
}
void Boom_Click(Forms&, int) {
    Raise(ErrorCode::Overflow);
}
void Hidden_Focus(Forms& f, int) {
    f.FocusControl("Test", "Hidden");
}
void Field_Write(Forms& f, int) {
    f.WriteText("Test", "Field", "");
    f.WriteText("Test", "Field", "again");
}

const ScreenDef& TestScreen() {
    static const ScreenDef def{
        .name = "Test",
        .module = "TESTMOD",
        .title = "Test",
        .window = {0, 0, 25, 80},
        .controls =
            {
                {.name = "Slow", .kind = ControlKind::Timer, .interval_ms = 500},
                {.name = "Fast", .kind = ControlKind::Timer, .interval_ms = 1},
                {.name = "Boom",
                 .kind = ControlKind::Button,
                 .rect = {0, 0, 3, 10},
                 .tab_stop = true,
                 .tab_index = 2,
                 .text = "&Boom"},
                {.name = "Field",
                 .kind = ControlKind::TextField,
                 .rect = {3, 0, 3, 10},
                 .border = Border::Single,
                 .tab_stop = true,
                 .tab_index = 1},
                {.name = "Hidden",
                 .kind = ControlKind::TextField,
                 .rect = {6, 0, 3, 10},
                 .tab_stop = true,
                 .tab_index = 0,
                 .visible = false},
                {.name = "Bad",
                 .kind = ControlKind::Button,
                 .rect = {9, 0, 3, 10},
                 .tab_index = 3,
                 .text = "B&ad"},
                {.name = "Write",
                 .kind = ControlKind::Button,
                 .rect = {12, 0, 3, 10},
                 .tab_index = 4,
                 .text = "&Write"},
            },
        .handlers =
            {
                {On::Timer, "Fast", "Fast_Timer", Fast_Timer},
                {On::Timer, "Slow", "Slow_Timer", Slow_Timer},
                {On::Click, "Boom", "Boom_Click", Boom_Click},
                {On::Click, "Bad", "Bad_Click", Hidden_Focus},
                {On::Click, "Write", "Write_Click", Field_Write},
            },
    };
    return def;
}

struct Rig {
    Rig() : forms({&TestScreen()}, backend, printer) {
        g_fast = g_slow = 0;
        g_order.clear();
        forms.Start("Test");
    }
    HeadlessBackend backend;
    MemoryPrinter printer;
    Forms forms;
};

TEST(Timers, IntervalsAreRoundedToClockTicksAndFireInLayoutOrder) {
    Rig r;
    for (int i = 0; i < 18; ++i) r.forms.Tick();
    EXPECT_EQ(g_fast, 18);  // 1 ms rounds to 0 ticks, and a timer ticks at least every tick
    EXPECT_EQ(g_slow, 2);   // 500 ms is 9.1 ticks: every ninth
    // On ticks 9 and 18 both are due: Slow stands first in the layout.
    ASSERT_GE(g_order.size(), 10u);
    EXPECT_EQ(g_order[8], "Slow");
    EXPECT_EQ(g_order[9], "Fast");
}

TEST(Timers, TheRealClockRunsAtTheSystemRate) {
    SteadyClock clock;
    const std::uint64_t start = clock.Ticks();
    const int wait = clock.MillisecondsTo(Clock::StartOfTick(start + 1));
    EXPECT_GE(wait, 0);
    EXPECT_LE(wait, 56);  // one tick is 65536 / 1193182 s, about 54.9 ms
}

TEST(Errors, AnUntrappedErrorShowsTheReportThenOneKeyEndsWithStatusOne) {
    Rig r;
    r.forms.Dispatch(AltKey('b'));
    ASSERT_TRUE(r.forms.Error().has_value());
    EXPECT_EQ(r.forms.Error()->Text(), "Overflow in module TESTMOD at address Boom_Click");
    const std::string screen = r.forms.Render().ToText();
    EXPECT_EQ(screen.substr(0, screen.find('\n')),
              "Overflow in module TESTMOD at address Boom_Click" + std::string(32, ' '));
    EXPECT_NE(screen.find("Press any key to return to system"), std::string::npos);
    EXPECT_FALSE(r.forms.Ended());
    r.forms.Tick();  // timers stop once the report is up
    EXPECT_EQ(g_fast, 0);
    r.forms.Dispatch(MouseEvent{MouseButton::Left, 0, 0});  // a click is not a key
    EXPECT_FALSE(r.forms.Ended());
    r.forms.Dispatch(CharKey('x'));
    EXPECT_TRUE(r.forms.Ended());
    EXPECT_EQ(r.forms.ExitStatus(), 1);
}

TEST(Errors, FocusOnAHiddenControlIsAnIllegalFunctionCall) {
    Rig r;
    r.forms.Dispatch(AltKey('a'));
    ASSERT_TRUE(r.forms.Error().has_value());
    EXPECT_EQ(r.forms.Error()->Text(),
              "Illegal function call in module TESTMOD at address Bad_Click");
}

// A screen whose loading puts up a box; what runs after the box has closed fails.
void Ask_Load(Forms& f, int) {
    f.MessageBox("Go on?", "ASK", [] { Raise(ErrorCode::Overflow); });
}

const ScreenDef& AskScreen() {
    static const ScreenDef def{
        .name = "Ask",
        .module = "ASKMOD",
        .title = "Ask",
        .window = {0, 0, 25, 80},
        .handlers = {{On::Load, "", "Form_Load", Ask_Load}},
    };
    return def;
}

TEST(Errors, AnErrorAfterABoxClosedWithNoScreenOnShowIsReportedForTheScreenThatOpenedIt) {
    HeadlessBackend backend;
    MemoryPrinter printer;
    Forms forms({&AskScreen()}, backend, printer);
    forms.Start("Ask");
    ASSERT_TRUE(forms.MessageBoxOpen());
    forms.HideScreen("Ask");
    ASSERT_EQ(forms.VisibleScreen(), "");
    forms.Dispatch(KeyOf(Key::Enter));
    ASSERT_TRUE(forms.Error().has_value());
    EXPECT_EQ(forms.Error()->Text(), "Overflow in module ASKMOD at address MessageBox");
    EXPECT_FALSE(forms.MessageBoxOpen());
    EXPECT_FALSE(forms.Ended());
    forms.Dispatch(CharKey('x'));
    EXPECT_TRUE(forms.Ended());
    EXPECT_EQ(forms.ExitStatus(), 1);
}

TEST(Focus, TabSkipsHiddenControlsAndWrapsBothWays) {
    Rig r;
    EXPECT_EQ(r.forms.FocusedControl("Test"), "Field");  // Hidden (tab index 0) is not visible
    r.forms.Dispatch(KeyOf(Key::Tab));
    EXPECT_EQ(r.forms.FocusedControl("Test"), "Boom");
    r.forms.Dispatch(KeyOf(Key::Tab));
    EXPECT_EQ(r.forms.FocusedControl("Test"), "Field");
    r.forms.Dispatch(KeyOf(Key::BackTab));
    EXPECT_EQ(r.forms.FocusedControl("Test"), "Boom");
}

TEST(Painting, EveryWriteToTheVisibleScreenIsAFrameAndUnchangedStatesSendNothing) {
    Rig r;
    r.backend.record_history = true;
    r.forms.WriteText("Test", "Field", "first");
    const auto changed = r.backend.changed_frames;
    r.forms.Dispatch(AltKey('w'));  // blanks the field, then writes it again
    ASSERT_GE(r.backend.history.size(), 2u);
    const std::string blank = r.backend.history[r.backend.history.size() - 2].ToText();
    const std::string full = r.backend.history.back().ToText();
    EXPECT_EQ(blank.find("first"), std::string::npos);
    EXPECT_EQ(blank.find("again"), std::string::npos);
    EXPECT_NE(full.find("again"), std::string::npos);
    EXPECT_EQ(r.backend.changed_frames, changed + 2);
    // Writing the same text again presents a frame equal to the last: nothing changes.
    const auto before = r.backend.changed_frames;
    r.forms.WriteText("Test", "Field", "again");
    EXPECT_EQ(r.backend.changed_frames, before);
}

TEST(Painting, TheGridNeverHoldsAControlCharacter) {
    Rig r;
    std::string hostile = "\x1b[2J\x07\x9b\x00\xff\r\n";
    hostile.push_back('\0');
    r.forms.WriteText("Test", "Field", hostile);
    const Grid& g = r.forms.Render();
    for (int row = 0; row < kScreenRows; ++row) {
        for (int col = 0; col < kScreenCols; ++col) {
            const char32_t ch = g.at(row, col).glyph;
            EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) << row << "," << col;
        }
    }
    // ESC shows as its picture, NUL as a blank.
    EXPECT_EQ(g.at(5, 2).glyph, U'←');  // the field's first inner cell
}

TEST(Layout, WrapBreaksAfterTheLastBlankThatFits) {
    struct Case {
        std::string_view text;
        int width;
        std::vector<std::string_view> lines;
    };
    const std::vector<Case> cases = {
        {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
        {"aaa bbb ccc", 8, {"aaa bbb", "ccc"}},
        {"aaaaaaaaaa", 4, {"aaaa", "aaaa", "aa"}},
        {"one\r\n\r\ntwo", 10, {"one", "", "two"}},
        {"", 5, {""}},
        {"ab  cd", 3, {"ab", "cd"}},
    };
    for (const Case& c : cases) {
        const std::vector<LineSpan> spans = WrapText(c.text, c.width);
        std::vector<std::string_view> got;
        for (const LineSpan& s : spans) got.push_back(c.text.substr(s.start, s.length));
        EXPECT_EQ(got, c.lines) << c.text << " at " << c.width;
    }
}

TEST(Layout, CaptionsShowTheirAccessKey) {
    EXPECT_EQ(ParseCaption("E&xit").text, "Exit");
    EXPECT_EQ(ParseCaption("E&xit").access_pos, 1);
    EXPECT_EQ(AccessKey("Nex&t ->"), 't');
    EXPECT_EQ(AccessKey("OK"), 0);
    EXPECT_EQ(ParseCaption("Fish && Chips").text, "Fish & Chips");
}

TEST(Printer, AnUnopenablePrinterIsDeviceUnavailable) {
    TempDir dir;
    DevicePrinter missing("no-such-dir/lp0");
    try {
        missing.PrintLine("x");
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), ErrorCode::DeviceUnavailable);
    }
    // A device that is not there is unavailable; nothing is created in its place.
    const char* absent = "/dev/gridtip-test-no-such-printer";
    try {
        DevicePrinter(absent).PrintLine("x");
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), ErrorCode::DeviceUnavailable);
    }
    EXPECT_FALSE(std::filesystem::exists(absent));
    DevicePrinter file("printer.txt");
    file.PrintLine("MaxRecord is: 2 ");
    file.PrintLine("two");
    EXPECT_EQ(ReadFileBytes("printer.txt"), "MaxRecord is: 2 \r\ntwo\r\n");
}

}  // namespace
}  // namespace gt::test
