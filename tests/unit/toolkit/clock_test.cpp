// The real clock: 1193182 / 65536 ticks a second, and waits that never end before a tick is due.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

#include "toolkit/backend.hpp"

namespace gt {
namespace {

// Milliseconds from now until tick `tick` is reached (0 if it has been).
int MillisecondsUntil(Clock& clock, std::uint64_t tick) {
    return clock.MillisecondsTo(Clock::StartOfTick(tick));
}

TEST(SteadyClockTest, StartsAtTickZeroAndPastTicksAreDueNow) {
    SteadyClock clock;
    EXPECT_LE(clock.Ticks(), 1u);
    EXPECT_EQ(MillisecondsUntil(clock, 0), 0);
}

TEST(SteadyClockTest, DistantTicksAreAtTheRateOfTheSystemClock) {
    SteadyClock clock;
    // Tick n is due n * 65536 / 1193182 s after the start: 1000 ticks are 54925.4 ms, 18 ticks
    // 988.7 ms, a million ticks 54925416.9 ms. Allow for the time this test itself takes.
    struct Case {
        std::uint64_t tick;
        int due_ms;
    };
    for (Case c : {Case{1, 55}, Case{18, 989}, Case{1000, 54926}, Case{1000000, 54925417}}) {
        int ms = MillisecondsUntil(clock, c.tick);
        EXPECT_LE(ms, c.due_ms) << c.tick;
        EXPECT_GE(ms, c.due_ms - 200) << c.tick;
    }
}

TEST(SteadyClockTest, FarTicksDoNotOverflow) {
    SteadyClock clock;
    EXPECT_EQ(MillisecondsUntil(clock, std::uint64_t{1} << 62), INT_MAX);
    EXPECT_EQ(MillisecondsUntil(clock, UINT64_MAX), INT_MAX);
}

TEST(SteadyClockTest, AWaitOfTheGivenLengthReachesTheTick) {
    SteadyClock clock;
    for (int i = 0; i < 3; ++i) {
        std::uint64_t next = clock.Ticks() + 1;
        int ms = MillisecondsUntil(clock, next);
        EXPECT_GT(ms, 0);
        EXPECT_LE(ms, 55);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        EXPECT_GE(clock.Ticks(), next);
    }
}

}  // namespace
}  // namespace gt
