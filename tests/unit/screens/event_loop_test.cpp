// The event loop and its frame scheduler on the headless backend, with a clock that moves as the
// loop waits: what each frame shows, when it reaches the screen and for how long, what input does
// to frames still queued, and which ticks may run late. No test sleeps.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "screens/screens.hpp"
#include "tests/unit/screens/harness.hpp"

namespace gt::test {
namespace {

constexpr std::int64_t kFrame = FrameScheduler::kFrameNs;
constexpr std::int64_t kMs = 1000000;
constexpr int kBetRow = 22;  // text row of Bet on Matchups
constexpr int kBetCol = 28;  // its first inner column
constexpr std::string_view kM = "Matchups";

// Notes when each frame reached it (on the test's clock) and how often the loop waited.
class TimedBackend : public HeadlessBackend {
  public:
    explicit TimedBackend(ManualClock& clock) : clock_(clock) {}
    void Present(const Grid& grid) override {
        HeadlessBackend::Present(grid);
        shown.emplace_back(clock_.now, grid);
    }
    bool Wait(int timeout_ms) override {
        ++waits;
        return HeadlessBackend::Wait(timeout_ms);
    }
    std::vector<std::pair<std::int64_t, Grid>> shown;
    int waits = 0;

  private:
    ManualClock& clock_;
};

// Every handler call, in order, by the handler's name.
std::vector<std::string_view> g_calls;

template <std::size_t N>
struct Logged {
    static inline HandlerFn fn = nullptr;
    static inline std::string_view name;
    static void Call(Forms& f, int index) {
        g_calls.push_back(name);
        fn(f, index);
    }
};

template <std::size_t... I>
void LogHandlers(ScreenDef& def, std::index_sequence<I...>) {
    auto wrap = [&def]<std::size_t N>() {
        if (N >= def.handlers.size()) return;
        HandlerDef& h = def.handlers[N];
        Logged<N>::fn = h.fn;
        Logged<N>::name = h.name;
        h.fn = &Logged<N>::Call;
    };
    (wrap.template operator()<I>(), ...);
}

// Matchups with every handler call logged; its timers declared as reading only controls, as the
// screen declares them, or not.
const ScreenDef& LoggedMatchups(bool reads_only_controls) {
    static ScreenDef defs[2] = {MatchupsScreen(), MatchupsScreen()};
    static bool wrapped = false;
    if (!wrapped) {
        for (ScreenDef& def : defs) {
            // Both copies call the same wrappers: the handlers and their order are the same.
            LogHandlers(def, std::make_index_sequence<16>{});
        }
        for (ControlDef& c : defs[0].controls) c.reads_only_controls = false;
        wrapped = true;
    }
    return defs[reads_only_controls ? 1 : 0];
}

std::vector<TeamRow> Teams(int n) {
    std::vector<TeamRow> rows{{"Auburn Tigers", 30, 10, 1, 0, 0, 0},
                              {"Baylor Bears", 15, 20, 0, 0, 1, 0}};
    for (int i = 2; i < n; ++i) {
        rows.push_back({"Team " + std::to_string(i), static_cast<std::int16_t>(i % 40), 12});
    }
    return rows;
}

std::string BetCells(const Grid& g) {
    std::string text;
    for (int c = kBetCol; c < kBetCol + 24; ++c) text += static_cast<char>(g.at(kBetRow, c).glyph);
    return text;
}

// The program on the timed backend, started on `first`.
struct Loop {
    explicit Loop(std::string_view first, std::vector<const ScreenDef*> catalogue = Catalogue(),
                  int teams = 2)
        : forms((WriteFileBytes(std::string(kTeamFileName), MakeTeamFile(Teams(teams))),
                 std::move(catalogue)),
                backend, printer) {
        WireProgram(forms);
        forms.Start(first);
    }
    // Matchups with Auburn at home, Baylor visiting and 7 points on Auburn: the bet is Baylor,
    // shown since a BetTimer tick, and List1 has the focus.
    void PickMatchup() {
        forms.Dispatch(MouseEvent{MouseButton::Left, 10, 10});
        forms.Dispatch(MouseEvent{MouseButton::Left, 11, 50});
        forms.Dispatch(MouseEvent{MouseButton::Left, 16, 11});
        forms.Dispatch(CharKey('7'));
        forms.FocusControl(kM, "List1");
        for (int i = 0; i < 9; ++i) forms.Tick();
    }
    void QuitAt(std::int64_t when) {
        clock.At(when, [this] { backend.Push(QuitEvent{}); });
    }
    void At(std::int64_t when, std::vector<Event> events) {
        clock.At(when, [this, events = std::move(events)] {
            for (const Event& e : events) backend.Push(e);
        });
    }
    // The frames presented from `since` on.
    std::vector<std::pair<std::int64_t, Grid>> FramesFrom(std::size_t since) const {
        return {backend.shown.begin() + static_cast<std::ptrdiff_t>(since), backend.shown.end()};
    }

    TempDir dir;
    ManualClock clock;
    TimedBackend backend{clock};
    MemoryPrinter printer;
    Forms forms;
};

std::vector<const ScreenDef*> CatalogueWith(const ScreenDef& matchups) {
    std::vector<const ScreenDef*> screens = Catalogue();
    for (const ScreenDef*& s : screens) {
        if (s->name == kM) s = &matchups;
    }
    return screens;
}

TEST(FrameScheduler, WithNoInputEveryBetFlashShowsTheBlankForOneFrameThenTheText) {
    Loop loop(kM);
    loop.PickMatchup();
    const std::size_t start = loop.backend.shown.size();
    loop.QuitAt(10 * 1000 * kMs);
    EXPECT_EQ(loop.forms.Run(loop.clock), 0);

    const auto frames = loop.FramesFrom(start);
    const std::string blank(24, ' ');
    const std::string bet = "Baylor Bears" + std::string(12, ' ');
    // Only the flashes change the screen: blank, text, blank, text...
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(frames.size() % 2, 0u);
    for (std::size_t i = 0; i < frames.size(); i += 2) {
        const std::int64_t tick = static_cast<std::int64_t>(i / 2 + 1) * 9;
        EXPECT_EQ(BetCells(frames[i].second), blank) << "frame " << i;
        EXPECT_EQ(BetCells(frames[i + 1].second), bet) << "frame " << i + 1;
        // The blank comes on the BetTimer tick and stays exactly one terminal frame.
        EXPECT_EQ(frames[i].first, Clock::StartOfTick(static_cast<std::uint64_t>(tick)));
        EXPECT_EQ(frames[i + 1].first - frames[i].first, kFrame) << "flash " << i / 2;
    }
    // Ten seconds are 182 ticks: 20 flashes.
    EXPECT_EQ(frames.size(), 2u * 20u);
}

// The number of red "UPDATED!" texts on a frame.
int RedUpdated(const Grid& g) {
    int n = 0;
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c + 8 <= kScreenCols; ++c) {
            bool match = true;
            for (int k = 0; k < 8 && match; ++k) {
                match = g.at(r, c + k).glyph == static_cast<char32_t>("UPDATED!"[k]) &&
                        g.at(r, c + k).fore == kRed;
            }
            n += match ? 1 : 0;
        }
    }
    return n;
}

TEST(FrameScheduler, TheUpdatedFlashIsHeldAsLongAsItsEighteenWrites) {
    Loop loop("Updates");
    loop.forms.FocusControl("Updates", "cmdUpdate");
    const std::size_t start = loop.backend.shown.size();
    const std::int64_t pressed = 1000 * kMs;
    loop.At(pressed, {KeyOf(Key::Enter)});
    loop.QuitAt(3000 * kMs);
    EXPECT_EQ(loop.forms.Run(loop.clock), 0);

    const auto frames = loop.FramesFrom(start);
    // The colours change first, a frame each; then each write holds the screen for a frame:
    // one with the first field alone, seventeen with both, then black again.
    std::int64_t first = -1, both = -1, gone = -1;
    for (const auto& [when, grid] : frames) {
        const int n = RedUpdated(grid);
        if (n >= 1 && first < 0) first = when;
        if (n == 2 && both < 0) both = when;
        if (n < 2 && both >= 0 && gone < 0) gone = when;
    }
    ASSERT_GE(first, 0);
    ASSERT_GE(both, 0);
    ASSERT_GE(gone, 0);
    EXPECT_EQ(first, pressed + 2 * kFrame);
    EXPECT_EQ(both - first, kFrame);
    EXPECT_EQ(gone - first, 18 * kFrame);
    // Every frame in order, none held for less than a frame.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_GE(frames[i].first - frames[i - 1].first, kFrame) << "frame " << i;
    }
    EXPECT_EQ(loop.backend.last, loop.forms.Render());
}

TEST(FrameScheduler, AKeyIsAnsweredAtOnceEvenWhileAFrameIsHeldAndTheNewestStateIsShown) {
    Loop loop(kM, Catalogue(), 40);
    loop.PickMatchup();
    // Down held at 30 a second across a flash, one press inside the blank's frame.
    const std::int64_t blank = Clock::StartOfTick(18);
    std::vector<std::int64_t> presses;
    for (int k = 0; k < 20; ++k) presses.push_back(blank - 300 * kMs + k * 1000 * kMs / 30);
    presses.push_back(blank + 5 * kMs);
    std::sort(presses.begin(), presses.end());
    for (std::int64_t t : presses) loop.At(t, {KeyOf(Key::Down)});
    loop.QuitAt(blank + 900 * kMs);  // between two flashes
    const std::size_t start = loop.backend.shown.size();
    EXPECT_EQ(loop.forms.Run(loop.clock), 0);

    const auto frames = loop.FramesFrom(start);
    for (std::int64_t t : presses) {
        auto answer =
            std::find_if(frames.begin(), frames.end(), [t](const auto& f) { return f.first >= t; });
        ASSERT_NE(answer, frames.end());
        EXPECT_EQ(answer->first, t) << "the answer to the press at " << t << " ns waited";
    }
    // The press in the blank's frame overtook the text queued behind it: its answer shows the
    // text again with the new selection.
    auto in_blank = std::find_if(frames.begin(), frames.end(),
                                 [&](const auto& f) { return f.first == blank + 5 * kMs; });
    ASSERT_NE(in_blank, frames.end());
    EXPECT_EQ(BetCells(in_blank->second).substr(0, 12), "Baylor Bears");
    EXPECT_EQ(loop.forms.ListSelection(kM, "List1"), 21);
    EXPECT_EQ(loop.backend.last, loop.forms.Render());
}

TEST(FrameScheduler, InputAtHandIsAllHandledBeforeOneFrameShowsIt) {
    Loop loop(kM, Catalogue(), 195);
    loop.PickMatchup();
    const std::int64_t sent = 100 * kMs;  // between two ticks, far from a flash
    loop.At(sent, std::vector<Event>(150, KeyOf(Key::Down)));
    loop.QuitAt(sent + kMs);
    const std::size_t start = loop.backend.shown.size();
    EXPECT_EQ(loop.forms.Run(loop.clock), 0);

    const auto frames = loop.FramesFrom(start);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, sent);
    EXPECT_EQ(loop.forms.ListSelection(kM, "List1"), 150);
    EXPECT_EQ(frames[0].second, loop.forms.Render());
}

TEST(FrameScheduler, AQuitRequestGoesAheadOfQueuedFramesAndInput) {
    struct Case {
        const char* what;
        std::int64_t when;  // after the Update button is pressed
        std::vector<Event> events;
    };
    const std::vector<Event> paste(5000, CharKey('x'));
    std::vector<Event> paste_then_ctrl_c = paste;
    paste_then_ctrl_c.push_back(KeyOf(Key::CtrlC));
    const std::vector<Case> cases = {
        {"Ctrl+C in the middle of the flash", 5 * kFrame, {KeyOf(Key::CtrlC)}},
        {"a termination signal in the middle of the flash", 5 * kFrame, {QuitEvent{}}},
        {"5,000 characters pasted, then Ctrl+C, in the same read", 5 * kFrame, paste_then_ctrl_c},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loop loop("Updates");
        loop.forms.FocusControl("Updates", "cmdUpdate");
        const std::int64_t pressed = 1000 * kMs;
        loop.At(pressed, {KeyOf(Key::Enter)});
        loop.At(pressed + c.when, c.events);
        EXPECT_EQ(loop.forms.Run(loop.clock), 0);
        EXPECT_TRUE(loop.forms.Ended());
        // It ended as the request came, with the frames of the flash still queued unshown.
        EXPECT_EQ(loop.clock.now, pressed + c.when);
        EXPECT_LT(loop.backend.shown.back().first, pressed + c.when);
        EXPECT_EQ(RedUpdated(loop.backend.last), 2);
    }
}

TEST(FrameScheduler, APasteIntoATextFieldIsOneFrameAndEveryCharacterArrives) {
    Loop loop("Updates");
    loop.forms.FocusControl("Updates", "actScore1");
    std::vector<Event> paste;
    for (int i = 0; i < 200; ++i) paste.push_back(CharKey(static_cast<char32_t>('0' + i % 10)));
    loop.At(500 * kMs, paste);
    loop.QuitAt(600 * kMs);
    const std::size_t start = loop.backend.shown.size();
    EXPECT_EQ(loop.forms.Run(loop.clock), 0);
    ASSERT_EQ(loop.FramesFrom(start).size(), 1u);
    EXPECT_EQ(loop.backend.shown.back().first, 500 * kMs);
    EXPECT_EQ(loop.forms.ReadText("Updates", "actScore1").size(), 200u);
}

// ---- Ticks that change nothing run late -------------------------------------------------------

struct Trace {
    std::vector<std::string_view> calls;
    std::vector<std::pair<std::int64_t, std::string>> frames;  // when, and what they showed
    int waits = 0;
};

// Matchups picked, idle for `idle`, then Down and Tab, then idle again: the handler calls and
// the frames, with the timers declared as reading only controls or not.
Trace IdleThenKeys(bool reads_only_controls, std::int64_t idle) {
    Loop loop(kM, CatalogueWith(LoggedMatchups(reads_only_controls)), 40);
    loop.PickMatchup();
    g_calls.clear();
    const std::size_t start = loop.backend.shown.size();
    loop.At(idle, {KeyOf(Key::Down)});
    loop.At(idle + 2 * kFrame + kMs, {KeyOf(Key::Down), KeyOf(Key::Tab)});
    loop.QuitAt(idle + 3000 * kMs);
    EXPECT_EQ(loop.forms.Run(loop.clock), 0);
    Trace t;
    t.calls = g_calls;
    for (const auto& [when, grid] : loop.FramesFrom(start)) {
        t.frames.emplace_back(when, grid.ToText() + grid.ColoursToText());
    }
    t.waits = loop.backend.waits;
    return t;
}

TEST(LateTicks, TicksThatChangeNothingRunLateWithEveryCallAndFrameAsIfOnTime) {
    const std::int64_t idle = 20 * 1000 * kMs + 7 * kMs;
    const Trace on_time = IdleThenKeys(false, idle);
    const Trace late = IdleThenKeys(true, idle);
    EXPECT_TRUE(late.calls == on_time.calls)
        << late.calls.size() << " calls late, " << on_time.calls.size() << " on time";
    ASSERT_EQ(late.frames.size(), on_time.frames.size());
    for (std::size_t i = 0; i < late.frames.size(); ++i) {
        EXPECT_EQ(late.frames[i].first, on_time.frames[i].first) << "frame " << i;
        EXPECT_TRUE(late.frames[i].second == on_time.frames[i].second) << "frame " << i;
    }
    // On time, the loop wakes at every tick; late, only for the flashes (the tick and its
    // second frame) and the keys.
    const std::uint64_t ticks = Clock::TicksAt(idle + 3000 * kMs);
    EXPECT_GE(static_cast<std::uint64_t>(on_time.waits), ticks);
    EXPECT_LE(static_cast<std::uint64_t>(late.waits), ticks / 9 * 2 + 10);
}

// Matchups picked, then hidden behind StepForm for ten seconds: its timers keep ticking, the bet
// blanked and written back each ninth tick, but nothing is drawn.
Trace HiddenMatchups(bool reads_only_controls) {
    Loop loop(kM, CatalogueWith(LoggedMatchups(reads_only_controls)), 40);
    loop.PickMatchup();
    for (const Event& e : std::vector<Event>{AltKey('m'), CharKey('i'), CharKey('s')}) {
        loop.forms.Dispatch(e);
    }
    EXPECT_EQ(loop.forms.VisibleScreen(), "StepForm");
    g_calls.clear();
    const std::size_t start = loop.backend.shown.size();
    loop.QuitAt(10 * 1000 * kMs);
    EXPECT_EQ(loop.forms.Run(loop.clock), 0);
    Trace t;
    t.calls = g_calls;
    for (const auto& [when, grid] : loop.FramesFrom(start)) {
        t.frames.emplace_back(when, grid.ToText());
    }
    t.waits = loop.backend.waits;
    return t;
}

TEST(LateTicks, TheTimersOfAHiddenScreenWhoseTicksChangeNothingInTheEndRunLate) {
    const Trace on_time = HiddenMatchups(false);
    const Trace late = HiddenMatchups(true);
    EXPECT_TRUE(late.calls == on_time.calls)
        << late.calls.size() << " calls late, " << on_time.calls.size() << " on time";
    EXPECT_TRUE(late.frames.empty());
    EXPECT_TRUE(on_time.frames.empty());
    // The bet's blank and its rewrite are two changes, but the tick leaves it as it found it:
    // once each timer has ticked and been found quiet, nothing wakes the loop.
    EXPECT_GE(on_time.waits, 182);
    EXPECT_LE(late.waits, 5);
}

TEST(LateTicks, AKeyAfterALongIdleRunsEveryMissedTickBeforeItsOwnHandler) {
    // An hour with no flash to wake for: the ratings back a home team that is not selected, so
    // the bet stays empty (BetTimer finds nothing to blank) and neither timer changes anything.
    Loop loop(kM, CatalogueWith(LoggedMatchups(true)), 40);
    loop.forms.WriteText(kM, "homeOff", " 5");
    loop.forms.WriteText(kM, "homeHD", " 1");
    loop.forms.FocusControl(kM, "List1");
    g_calls.clear();
    const std::int64_t hour = 3600LL * 1000 * kMs;
    loop.At(hour, {KeyOf(Key::Down)});
    loop.QuitAt(hour + kMs);
    EXPECT_EQ(loop.forms.Run(loop.clock), 0);

    const std::uint64_t ticks = Clock::TicksAt(hour);
    std::vector<std::string_view> expected;
    for (std::uint64_t t = 1; t <= ticks; ++t) {
        expected.push_back("WinTimer_Timer");
        if (t % 9 == 0) expected.push_back("BetTimer_Timer");
    }
    expected.push_back("List1_Click");
    EXPECT_EQ(g_calls, expected);
    // Waking for nothing: a few waits, not one a tick.
    EXPECT_LE(loop.backend.waits, 5);
}

}  // namespace
}  // namespace gt::test
