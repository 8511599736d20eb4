#include <chrono>
#include <climits>
#include <cstdint>

#include "toolkit/backend.hpp"

namespace gt {

namespace {

// 1193182 / 65536 ticks a second is 596591 ticks every 32768 * 10^9 ns. Products of these with
// a nanosecond count outgrow 64 bits within hours, so they are formed in 128 bits.
__extension__ using Wide = unsigned __int128;
constexpr Wide kTicksPerUnit = 596591;
constexpr Wide kNsPerUnit = Wide{32768} * 1000000000;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SteadyClock::SteadyClock() : start_ns_(NowNs()) {}

std::uint64_t SteadyClock::Ticks() {
    // Always from the start, never accumulated, so rounding cannot drift.
    Wide elapsed = static_cast<Wide>(NowNs() - start_ns_);
    return static_cast<std::uint64_t>(elapsed * kTicksPerUnit / kNsPerUnit);
}

int SteadyClock::MillisecondsUntil(std::uint64_t tick) {
    // The first nanosecond at which Ticks() reaches `tick`, and whole milliseconds rounded up,
    // so that a wait of this length never ends before the tick.
    Wide due = (Wide{tick} * kNsPerUnit + kTicksPerUnit - 1) / kTicksPerUnit;
    Wide elapsed = static_cast<Wide>(NowNs() - start_ns_);
    if (elapsed >= due) return 0;
    Wide ms = (due - elapsed + 999999) / 1000000;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace gt
