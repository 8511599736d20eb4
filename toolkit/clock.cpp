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

std::int64_t SystemNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::uint64_t Clock::TicksAt(std::int64_t ns) {
    // Always from the start, never accumulated, so rounding cannot drift.
    if (ns <= 0) return 0;
    return static_cast<std::uint64_t>(static_cast<Wide>(ns) * kTicksPerUnit / kNsPerUnit);
}

std::int64_t Clock::StartOfTick(std::uint64_t tick) {
    const Wide due = (Wide{tick} * kNsPerUnit + kTicksPerUnit - 1) / kTicksPerUnit;
    return due > static_cast<Wide>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(due);
}

SteadyClock::SteadyClock() : start_ns_(SystemNs()) {}

std::int64_t SteadyClock::Now() {
    return SystemNs() - start_ns_;
}

int SteadyClock::MillisecondsTo(std::int64_t when) {
    if (when == INT64_MAX) return INT_MAX;
    const std::int64_t left = when - Now();
    if (left <= 0) return 0;
    const std::int64_t ms = (left + 999999) / 1000000;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace gt
