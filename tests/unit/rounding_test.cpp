// The two roundings done without libm: RoundToInt's ties to even and the timer intervals'
// half away from zero, each held to the libm function it replaces over its whole range.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "toolkit/errors.hpp"
#include "toolkit/forms.hpp"
#include "toolkit/headless.hpp"
#include "toolkit/numconv.hpp"

namespace gt {
namespace {

TEST(RoundToIntExact, EveryQuarterAgreesWithNearbyInt) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    for (double v = -32768.5; v < 32767.5; v += 0.25) {
        ASSERT_EQ(RoundToInt(v), static_cast<std::int16_t>(std::nearbyint(v))) << v;
    }
    for (double v : {-32768.75, 32767.5, 32767.75}) {
        EXPECT_THROW(RoundToInt(v), RuntimeError) << v;
    }
}

class NoPrinter : public Printer {
  public:
    void PrintLine(std::string_view) override {}
};

// Timers of every interval up to 3 s, then of every 97th up to 400 s, and the longest, on one
// screen.
TEST(TimerTicks, EveryIntervalRoundsAsLround) {
    std::vector<int> intervals;
    for (int ms = 1; ms <= 3000; ++ms) intervals.push_back(ms);
    for (int ms = 3001; ms <= 400000; ms += 97) intervals.push_back(ms);
    intervals.push_back(2147483647);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < intervals.size(); ++i) names.push_back(std::to_string(i));
    ScreenDef def{.name = "Timers", .module = "TIMERS", .title = "Timers", .window = {0, 0, 5, 20}};
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        def.controls.push_back(
            ControlDef{.name = names[i], .kind = ControlKind::Timer, .intervalMs = intervals[i]});
    }
    HeadlessBackend backend;
    NoPrinter printer;
    Forms forms({&def}, backend, printer);
    forms.Start("Timers");
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        const long want = std::max(1L, std::lround(intervals[i] * 18.2 / 1000.0));
        ASSERT_EQ(forms.FindControl("Timers", names[i])->intervalTicks, want) << intervals[i];
    }
}

}  // namespace
}  // namespace gt
