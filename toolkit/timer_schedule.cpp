#include "toolkit/timer_schedule.hpp"

#include <algorithm>

namespace gt {

int TimerSchedule::IntervalTicks(int ms) {
    if (ms <= 0) return 0;
    // round(ms x 18.2 / 1000), halves up, in whole numbers: 18.2 / 1000 is 91 / 5000.
    const long long ticks = (ms * 91LL + 2500) / 5000;
    return static_cast<int>(std::max(1LL, ticks));
}

bool TimerSchedule::Runs(const Control& c) {
    return c.def->kind == ControlKind::Timer && c.enabled && c.interval_ticks > 0;
}

bool TimerSchedule::Due(const LoadedScreen& screen, const Control& c) {
    return Runs(c) && screen.ticks % static_cast<std::uint64_t>(c.interval_ticks) == 0;
}

bool TimerSchedule::AnyRunning(const LoadedScreens& screens) {
    for (const auto& [name, s] : screens) {
        const LoadedScreen& screen = *s;
        if (std::any_of(screen.timers.begin(), screen.timers.end(),
                        [&](std::size_t i) { return Runs(screen.controls[i]); })) {
            return true;
        }
    }
    return false;
}

std::uint64_t TimerSchedule::NextOnTime(const LoadedScreens& screens) const {
    std::uint64_t next = kNoTick;
    for (const auto& [name, s] : screens) {
        for (const std::size_t i : s->timers) {
            const Control& c = s->controls[i];
            if (!Runs(c) || IsQuiet({s->serial, i})) continue;
            const auto n = static_cast<std::uint64_t>(c.interval_ticks);
            next = std::min(next, done_ + (n - s->ticks % n));
        }
    }
    return next;
}

std::uint64_t TimerSchedule::CatchUp(std::uint64_t now, std::uint64_t on_time) {
    const std::uint64_t up_to = std::min(now, on_time);
    const std::uint64_t late = up_to > done_ ? up_to - done_ : 0;
    const std::uint64_t from = std::max(done_, up_to);
    const std::uint64_t behind = std::min<std::uint64_t>(now > from ? now - from : 0, 18);
    done_ = std::max(done_, now);
    return late + behind;
}

TimerSchedule::Watch TimerSchedule::BeginTick(ControlId timer, const ControlDef& def,
                                              const Effects& now) {
    Watch watch{timer, now, IsQuiet(timer), false};
    // A quiet tick with nothing since stays quiet by the timer's own promise; any other tick of
    // a timer that made the promise is watched for a change.
    watch.watched = def.reads_only_controls && !watch.was_quiet;
    in_tick_ = true;
    watching_ = watch.watched;
    touched_.clear();
    changing_.clear();
    changed_more_ = false;
    return watch;
}

void TimerSchedule::Touched(ControlId control) {
    if (watching_ && std::find(touched_.begin(), touched_.end(), control) == touched_.end()) {
        touched_.push_back(control);
    }
}

void TimerSchedule::ControlChanging(ControlId control, const Control& was) {
    if (!in_tick_) {
        // Only unit tests and callers that change controls between ticks directly get here with
        // a timer quiet: in the program such a change comes with an event, which has already
        // forgotten every quiet timer.
        Changed(control);
        return;
    }
    const bool known = std::any_of(changing_.begin(), changing_.end(),
                                   [&](const auto& c) { return c.first == control; });
    if (!known) changing_.emplace_back(control, was);
}

void TimerSchedule::EndTick(const Watch& watch, const Effects& now, const LoadedScreens& screens) {
    in_tick_ = false;
    watching_ = false;
    // The tick is judged by what it left: each control it changed and left changed ends the
    // quiet of the timers that use it.
    bool left = changed_more_;
    for (const auto& [id, was] : changing_) {
        const std::uint64_t serial = id.screen;
        const auto screen = std::find_if(screens.begin(), screens.end(), [serial](const auto& s) {
            return s.second->serial == serial;
        });
        if (screen == screens.end() || !(screen->second->controls[id.control] == was)) {
            Changed(id);
            left = true;
        }
    }
    changing_.clear();
    const bool nothing =
        !left && now.moments == watch.before.moments && now.beeps == watch.before.beeps;
    if (!nothing) {
        // The tick did something after all: its next one is watched again.
        std::erase_if(quiet_, [&](const Quiet& q) { return q.timer == watch.timer; });
        return;
    }
    // A watched tick began with its timer not quiet, and nothing makes a timer quiet meanwhile.
    if (watch.watched) quiet_.push_back(Quiet{watch.timer, std::move(touched_)});
    touched_.clear();
}

void TimerSchedule::Changed(ControlId control) {
    std::erase_if(quiet_, [&](const Quiet& q) {
        return std::find(q.touched.begin(), q.touched.end(), control) != q.touched.end();
    });
}

void TimerSchedule::ForgetQuiet() {
    quiet_.clear();
    watching_ = false;
    touched_.clear();
    changed_more_ = in_tick_;
}

void TimerSchedule::Abandon() {
    ForgetQuiet();
    in_tick_ = false;
    changing_.clear();
    changed_more_ = false;
}

bool TimerSchedule::IsQuiet(ControlId timer) const {
    return std::any_of(quiet_.begin(), quiet_.end(),
                       [&](const Quiet& q) { return q.timer == timer; });
}

}  // namespace gt
