// When the timers tick. A timer of n ms ticks every max(1, round(n x 18.2 / 1000)) clock ticks
// while its screen is loaded, hidden or not; timers due on the same tick fire in layout order.
//
// A tick that cannot change anything need not wake the program. A timer whose handler reads
// only controls and writes only them (ControlDef::reads_only_controls) is watched as it ticks: if
// the tick left every control as it found it (a field blanked and written back is as it was),
// drew nothing and beeped at no one, the timer is quiet, and it stays quiet for as long as
// nothing it read or wrote changes and no input or other change comes that any handler might
// see. Its next tick would do exactly the same, so it may run late: ticks owed run all of them
// and in order just before the next event or the next tick that must run on time, and every
// handler call, its order and every frame stay as if each had run on time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/model.hpp"

namespace gt {

inline constexpr std::uint64_t kNoTick = UINT64_MAX;

// A control of one load of a screen: no other load, before or after, has the same serial.
struct ControlId {
    std::uint64_t screen = 0;  // LoadedScreen::serial
    std::size_t control = 0;
    bool operator==(const ControlId&) const = default;
};

// What the program has shown and sounded so far, counted: a tick that moves neither, and left
// every control it changed as it found it, did nothing.
struct Effects {
    std::uint64_t moments = 0;  // moments drawn on the visible screen
    int beeps = 0;
};

class TimerSchedule {
  public:
    // The clock ticks between two ticks of a timer of `ms` milliseconds.
    static int IntervalTicks(int ms);
    // Whether a control is a timer that ticks, and whether it is due at its screen's tick count.
    static bool Runs(const Control& c);
    static bool Due(const LoadedScreen& screen, const Control& c);
    // Whether any loaded screen has a timer that ticks.
    static bool AnyRunning(const LoadedScreens& screens);

    // ---- Ticks owed
    // The loop starts at clock tick `now`: no tick before it is owed.
    void StartAt(std::uint64_t now) { done_ = now; }
    // The first clock tick after those already run at which a timer that is not quiet ticks:
    // the loop must be awake then. kNoTick when every timer is quiet.
    std::uint64_t NextOnTime(const LoadedScreens& screens) const;
    // The clock has reached `now`, and `on_time` is the tick NextOnTime gave: the number of
    // ticks to run at once, in order. Those up to `on_time` run late; after a stall (a
    // suspended process) past a tick that was to run on time, at most a second's worth more.
    std::uint64_t CatchUp(std::uint64_t now, std::uint64_t on_time);
    // No timer ticks: nothing is owed up to `now`.
    void NothingOwed(std::uint64_t now) { done_ = now; }

    // ---- Quiet timers
    // A timer's tick is about to run; `now` is what has been done so far.
    struct Watch {
        ControlId timer;
        Effects before;
        bool was_quiet = false;
        bool watched = false;
    };
    Watch BeginTick(ControlId timer, const ControlDef& def, const Effects& now);
    // The handler of the tick being watched read or wrote a control.
    void Touched(ControlId control);
    // A control is about to change from `was`: every change to a control is counted through
    // here, and any other change through ForgetQuiet. Within a tick the change is judged when
    // the tick ends, by what the control holds then; outside one, the timers that read or wrote
    // the control are quiet no longer.
    void ControlChanging(ControlId control, const Control& was);
    // The tick has run; `now` is what has been done so far, `screens` hold the controls as the
    // tick left them.
    void EndTick(const Watch& watch, const Effects& now, const LoadedScreens& screens);
    // Something that any handler may see happened (input, a screen loaded, shown, hidden or
    // unloaded, the focus moved, a menu or a box): no timer is quiet any more.
    void ForgetQuiet();
    // The work in hand was cut short (the program ended, or a run-time error is on the screen):
    // no tick runs any more, and no timer is quiet.
    void Abandon();
    bool IsQuiet(ControlId timer) const;

  private:
    struct Quiet {
        ControlId timer;
        std::vector<ControlId> touched;  // what its last tick read or wrote
    };
    // A control changed: the timers that read or wrote it are quiet no longer.
    void Changed(ControlId control);

    std::uint64_t done_ = 0;  // the clock ticks run so far
    std::vector<Quiet> quiet_;
    // The tick running, if any: what its handler used, each control it changed as it was
    // before, and whether it changed anything else. Forms reports uses and changes without the
    // Watch in hand, so the schedule keeps whether a tick runs and whether its uses are noted;
    // the latter stops when something any handler may see ends the watch early.
    bool in_tick_ = false;
    bool watching_ = false;
    std::vector<ControlId> touched_;
    std::vector<std::pair<ControlId, Control>> changing_;
    bool changed_more_ = false;
};

}  // namespace gt
