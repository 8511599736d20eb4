// The timer schedule: the ticks owed after a wait, which timers are quiet and for how long, and,
// on the manual clock, that a quiet timer's ticks run late with every call and frame as if on
// time, and that a change to what it reads, or its screen loaded anew, brings it back on time.
#include "toolkit/timer_schedule.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/unit/screens/harness.hpp"

namespace gt::test {
namespace {

// ---- The schedule alone -----------------------------------------------------------------------

TEST(TimerSchedule, TicksOwedAfterAWait) {
    struct Case {
        const char* what;
        std::uint64_t done, now, on_time;
        std::uint64_t run;
    };
    const std::vector<Case> cases = {
        {"woken for the tick that must run on time", 5, 6, 6, 1},
        {"woken early by input: nothing is owed", 5, 5, 6, 0},
        {"input after quiet ticks: all of them run late", 5, 40, kNoTick, 35},
        {"input after quiet ticks, before the next on-time one", 5, 40, 41, 35},
        {"a stall past the on-time tick: at most a second's worth more", 5, 1000, 6, 1 + 18},
        {"a short stall past it: the ticks up to now", 5, 10, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimerSchedule schedule;
        schedule.StartAt(c.done);
        EXPECT_EQ(schedule.CatchUp(c.now, c.on_time), c.run);
        // Nothing before now is owed afterwards.
        EXPECT_EQ(schedule.CatchUp(c.now, c.on_time), 0u);
    }
}

// A loaded screen of three timers (every tick, every ninth, every eighteenth) and a field.
struct Timers {
    Timers() {
        for (int i = 0; i < 4; ++i) {
            Control c;
            c.def = &defs[i];
            c.interval_ticks = TimerSchedule::IntervalTicks(defs[i].interval_ms);
            if (defs[i].kind == ControlKind::Timer)
                screen->timers.push_back(screen->controls.size());
            screen->controls.push_back(c);
        }
        screen->controls[3].text = "abc";
        screen->serial = 7;
        screens.emplace("S", std::move(screen));
    }
    LoadedScreen& S() { return *screens.at("S"); }
    ControlId Id(std::size_t i) { return ControlId{S().serial, i}; }
    // A tick of timer i whose handler reads the field, then does `body`.
    void TickOf(std::size_t i, const std::function<void(Timers&)>& body = {}) {
        const auto watch = schedule.BeginTick(Id(i), defs[i], done);
        schedule.Touched(Id(3));
        if (body) body(*this);
        schedule.EndTick(watch, done, screens);
    }
    // The field written, as Forms does it: counted, then changed.
    void Write(const std::string& text) {
        schedule.ControlChanging(Id(3), S().controls[3]);
        S().controls[3].text = text;
    }

    const ControlDef defs[4] = {
        {.name = "Every",
         .kind = ControlKind::Timer,
         .interval_ms = 1,
         .reads_only_controls = true},
        {.name = "Ninth",
         .kind = ControlKind::Timer,
         .interval_ms = 500,
         .reads_only_controls = true},
        {.name = "Second", .kind = ControlKind::Timer, .interval_ms = 1000},
        {.name = "Field", .kind = ControlKind::TextField},
    };
    std::unique_ptr<LoadedScreen> screen = std::make_unique<LoadedScreen>();
    LoadedScreens screens;
    TimerSchedule schedule;
    Effects done;
};

TEST(TimerSchedule, OnlyTimersThatAreNotQuietWakeTheLoop) {
    Timers t;
    t.schedule.StartAt(100);
    t.S().ticks = 4;
    EXPECT_EQ(t.schedule.NextOnTime(t.screens), 101u);  // Every, at its next tick
    t.TickOf(0);
    ASSERT_TRUE(t.schedule.IsQuiet(t.Id(0)));
    EXPECT_EQ(t.schedule.NextOnTime(t.screens), 105u);  // Ninth, when the screen's ticks reach 9
    t.TickOf(1);
    // Second never promised to read only controls: it ticks on time.
    EXPECT_EQ(t.schedule.NextOnTime(t.screens), 114u);
    t.S().controls[2].enabled = false;
    EXPECT_EQ(t.schedule.NextOnTime(t.screens), kNoTick);
}

TEST(TimerSchedule, ATimerIsQuietAfterATickThatLeftEverythingAsItWasUntilWhatItUsedChanges) {
    using Step = std::function<void(Timers&)>;
    const Step nothing = [](Timers&) {};
    struct Case {
        const char* what;
        Step tick;  // what Every's tick does besides reading the field
        Step then;  // what happens after it
        bool quiet;
    };
    const std::vector<Case> cases = {
        {"a tick that changed nothing", nothing, nothing, true},
        {"a tick that blanked the field and wrote it back",
         [](Timers& t) {
             t.Write("");
             t.Write("abc");
         },
         nothing, true},
        {"a tick that changed the field", [](Timers& t) { t.Write("new"); }, nothing, false},
        {"a tick that beeped", [](Timers& t) { ++t.done.beeps; }, nothing, false},
        {"a tick that drew a moment", [](Timers& t) { ++t.done.moments; }, nothing, false},
        {"a tick that loaded a screen", [](Timers& t) { t.schedule.ForgetQuiet(); }, nothing,
         false},
        {"then a control it did not use changed", nothing,
         [](Timers& t) { t.schedule.ControlChanging(t.Id(1), t.S().controls[1]); }, true},
        {"then the same control of another load of the screen changed", nothing,
         [](Timers& t) {
             t.schedule.ControlChanging(ControlId{8, 3}, t.S().controls[3]);
         },
         true},
        {"then the field it read changed", nothing, [](Timers& t) { t.Write("new"); }, false},
        {"then another timer blanked the field and wrote it back", nothing,
         [](Timers& t) {
             t.TickOf(2, [](Timers& u) {
                 u.Write("");
                 u.Write("abc");
             });
         },
         true},
        {"then another timer changed the field", nothing,
         [](Timers& t) { t.TickOf(2, [](Timers& u) { u.Write("new"); }); }, false},
        {"then input, or a change any handler may see", nothing,
         [](Timers& t) { t.schedule.ForgetQuiet(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Timers t;
        t.TickOf(0, c.tick);
        c.then(t);
        EXPECT_EQ(t.schedule.IsQuiet(t.Id(0)), c.quiet);
    }
}

TEST(TimerSchedule, AQuietTickIsNotWatchedAgainButOneThatDoesSomethingEndsTheQuiet) {
    Timers t;
    t.TickOf(0);
    const auto again = t.schedule.BeginTick(t.Id(0), t.defs[0], t.done);
    EXPECT_TRUE(again.was_quiet);
    EXPECT_FALSE(again.watched);
    t.schedule.EndTick(again, t.done, t.screens);
    EXPECT_TRUE(t.schedule.IsQuiet(t.Id(0)));
    // What it touched at its watched tick still counts: the field changing ends the quiet.
    t.Write("new");
    EXPECT_FALSE(t.schedule.IsQuiet(t.Id(0)));
    // A quiet timer that broke its promise and drew something is watched from then on.
    t.TickOf(0);
    ASSERT_TRUE(t.schedule.IsQuiet(t.Id(0)));
    t.TickOf(0, [](Timers& u) { ++u.done.moments; });
    EXPECT_FALSE(t.schedule.IsQuiet(t.Id(0)));
    // A timer without the promise is never quiet.
    t.TickOf(2);
    EXPECT_FALSE(t.schedule.IsQuiet(t.Id(2)));
}

// ---- On the manual clock ----------------------------------------------------------------------

// Copy shows what Source holds at every tick; Other flashes every ninth tick; Edit appends to
// Source at the tick given in g_edit_at; Reload unloads the screen Guest and shows it anew at the
// tick given in g_reload_at. Edit and Reload tick every eighteenth tick and count their calls to
// know which tick it is. Every handler call is logged.
std::vector<std::string> g_calls;
std::uint64_t g_edit_at = 0, g_edit_calls = 0;
std::uint64_t g_reload_at = 0, g_reload_calls = 0;
int g_loads = 0;

void Copy_Timer(Forms& f, int) {
    g_calls.push_back("Copy");
    f.WriteText("Guest", "Copy", f.ReadText("Guest", "Source"));
}
void Flash_Timer(Forms& f, int) {
    g_calls.push_back("Flash");
    f.WriteText("Guest", "Other", "");
    f.WriteText("Guest", "Other", "flash");
}
void Guest_Load(Forms& f, int) {
    g_calls.push_back("Load");
    f.WriteText("Guest", "Source", g_loads++ == 0 ? "first" : "again");
}
void Edit_Timer(Forms& f, int) {
    g_calls.push_back("Edit");
    if (++g_edit_calls * 18 == g_edit_at) {
        f.WriteText("Guest", "Source", f.ReadText("Guest", "Source") + "+");
    }
}
void Reload_Timer(Forms& f, int) {
    g_calls.push_back("Reload");
    if (++g_reload_calls * 18 == g_reload_at) {
        f.UnloadScreen("Guest");
        f.ShowScreen("Guest");
    }
}

ScreenDef GuestScreen(bool promise) {
    return ScreenDef{
        .name = "Guest",
        .module = "GUEST",
        .title = "Guest",
        .window = {0, 0, 25, 80},
        .controls =
            {
                {.name = "Source", .kind = ControlKind::TextField, .rect = {0, 0, 1, 20}},
                {.name = "Copy", .rect = {1, 0, 1, 20}},
                {.name = "Other", .rect = {2, 0, 1, 20}, .text = "flash"},
                {.name = "CopyTimer",
                 .kind = ControlKind::Timer,
                 .interval_ms = 1,
                 .reads_only_controls = promise},
                {.name = "FlashTimer",
                 .kind = ControlKind::Timer,
                 .interval_ms = 500,
                 .reads_only_controls = promise},
            },
        .handlers =
            {
                {On::Load, "", "Form_Load", Guest_Load},
                {On::Timer, "CopyTimer", "CopyTimer_Timer", Copy_Timer},
                {On::Timer, "FlashTimer", "FlashTimer_Timer", Flash_Timer},
            },
    };
}

// Hidden behind Guest, and after it in the catalogue, so that its timers tick after Guest's.
const ScreenDef& HostScreen() {
    static const ScreenDef def{
        .name = "Host",
        .module = "HOST",
        .title = "Host",
        .window = {0, 0, 25, 80},
        .controls =
            {
                {.name = "Edit", .kind = ControlKind::Timer, .interval_ms = 1000},
                {.name = "Reload", .kind = ControlKind::Timer, .interval_ms = 1000},
            },
        .handlers =
            {
                {On::Timer, "Edit", "Edit_Timer", Edit_Timer},
                {On::Timer, "Reload", "Reload_Timer", Reload_Timer},
            },
    };
    return def;
}

class TimedBackend : public HeadlessBackend {
  public:
    explicit TimedBackend(ManualClock& clock) : clock_(clock) {}
    void Present(const Grid& grid) override {
        HeadlessBackend::Present(grid);
        shown.emplace_back(clock_.now, grid.ToText());
    }
    bool Wait(int timeout_ms) override {
        ++waits;
        return HeadlessBackend::Wait(timeout_ms);
    }
    std::vector<std::pair<std::int64_t, std::string>> shown;
    int waits = 0;

  private:
    ManualClock& clock_;
};

struct Trace {
    std::vector<std::string> calls;
    std::vector<std::pair<std::int64_t, std::string>> frames;
    int waits = 0;
};

// Guest shown, Host loaded behind it, then the loop for five seconds on the manual clock.
Trace RunFor(bool promise, std::uint64_t edit_at, std::uint64_t reload_at) {
    const ScreenDef guest = GuestScreen(promise);
    ManualClock clock;
    TimedBackend backend(clock);
    MemoryPrinter printer;
    Forms forms({&guest, &HostScreen()}, backend, printer);
    g_calls.clear();
    g_edit_at = edit_at;
    g_reload_at = reload_at;
    g_edit_calls = g_reload_calls = 0;
    g_loads = 0;
    forms.Start("Host");
    forms.ShowScreen("Guest");
    const std::size_t start = backend.shown.size();
    const std::int64_t end = 5LL * 1000 * 1000 * 1000;
    clock.At(end, [&] { backend.Push(QuitEvent{}); });
    EXPECT_EQ(forms.Run(clock), 0);
    return Trace{g_calls,
                 {backend.shown.begin() + static_cast<std::ptrdiff_t>(start), backend.shown.end()},
                 backend.waits};
}

// When the first frame whose row `row` starts with `text` was presented, or -1.
std::int64_t FirstShowing(const Trace& run, int row, std::string_view text) {
    for (const auto& [when, screen] : run.frames) {
        std::size_t pos = 0;
        for (int r = 0; r < row; ++r) pos = screen.find('\n', pos) + 1;
        if (screen.compare(pos + 1, text.size(), text) == 0) return when;
    }
    return -1;
}

TEST(TimerSchedule, QuietTicksRunLateWithEveryCallAndFrameAsIfOnTime) {
    struct Case {
        const char* what;
        std::uint64_t edit_at, reload_at;
    };
    const std::vector<Case> cases = {
        {"nothing but the flash", 0, 0},
        {"Source changed by another timer at tick 36", 36, 0},
        {"Guest unloaded and loaded again at tick 54", 0, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Trace on_time = RunFor(false, c.edit_at, c.reload_at);
        const Trace late = RunFor(true, c.edit_at, c.reload_at);
        EXPECT_EQ(late.calls, on_time.calls);
        EXPECT_EQ(late.frames, on_time.frames);
        // On time the loop wakes at every tick; late, Copy stays quiet through the flashes of a
        // control it does not use and wakes it only for those and the host's second timers.
        const std::uint64_t ticks = Clock::TicksAt(5LL * 1000 * 1000 * 1000);
        EXPECT_GE(static_cast<std::uint64_t>(on_time.waits), ticks);
        EXPECT_LE(static_cast<std::uint64_t>(late.waits), ticks / 9 * 2 + ticks / 18 + 6);
    }
}

TEST(TimerSchedule, AChangeToWhatAQuietTimerReadsBringsItsNextTickBackOnTime) {
    // Tick 36: Edit appends to Source after Copy has run; Copy shows it at tick 37, on time.
    const Trace edited = RunFor(true, 36, 0);
    EXPECT_EQ(FirstShowing(edited, 2, "first+"), Clock::StartOfTick(37));
    // Tick 54: Guest is loaded anew with Source "again"; Copy shows it at tick 55, on time.
    const Trace reloaded = RunFor(true, 0, 54);
    EXPECT_EQ(FirstShowing(reloaded, 2, "again"), Clock::StartOfTick(55));
}

TEST(TimerIntervals, RoundToTheNearestClockTickAndAtLeastOne) {
    // n ms is n x 18.2 / 1000 ticks; 2500 ms is 45.5 exactly, which rounds up.
    const std::vector<std::pair<int, int>> cases = {
        {1, 1},     {27, 1},    {82, 1},
        {83, 2},    {500, 9},   {1000, 18},
        {2000, 36}, {2500, 46}, {2147483647, 39084202},
    };
    std::vector<std::string> names;
    for (const auto& c : cases) names.push_back("T" + std::to_string(c.first));
    ScreenDef def{.name = "Timers", .module = "TIMERS", .title = "Timers", .window = {0, 0, 5, 20}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        def.controls.push_back(ControlDef{
            .name = names[i], .kind = ControlKind::Timer, .interval_ms = cases[i].first});
    }
    HeadlessBackend backend;
    MemoryPrinter printer;
    Forms forms({&def}, backend, printer);
    forms.Start("Timers");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(forms.FindControl("Timers", names[i])->interval_ticks, cases[i].second)
            << cases[i].first << " ms";
    }
}

}  // namespace
}  // namespace gt::test
