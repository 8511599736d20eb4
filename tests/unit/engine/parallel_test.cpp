// Work spread over threads: under an address-space limit, no more threads than leave half of it
// for the work.
#include "engine/parallel.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace gt {
namespace {

// The threads ThreadsWithinAddressSpace gives for asked under a soft address-space limit of
// bytes, found in a child process, so that the limit never touches this one; nothing when the
// limit cannot be set (a hard limit below it).
std::optional<unsigned> ThreadsUnderLimit(rlim_t bytes, unsigned asked) {
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = bytes;
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(255);
        _exit(static_cast<int>(ThreadsWithinAddressSpace(asked)));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 255) {
        return std::nullopt;
    }
    return static_cast<unsigned>(WEXITSTATUS(status));
}

TEST(Parallel, ThreadsUnderAnAddressSpaceLimitLeaveHalfOfItForTheWork) {
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &now), 0);
    if (now.rlim_cur == RLIM_INFINITY) {
        EXPECT_EQ(ThreadsWithinAddressSpace(15), 15u);
    }
    struct Case {
        rlim_t limit;
        unsigned asked, expected;
    };
    // 1 GiB holds seven threads' stacks and arenas in its half; a small limit still leaves one.
    const Case cases[] = {{rlim_t{1} << 30, 15, 7},
                          {rlim_t{1} << 30, 4, 4},
                          {rlim_t{100} << 20, 15, 1},
                          {rlim_t{16} << 30, 15, 15}};
    for (const Case& c : cases) {
        if (now.rlim_max != RLIM_INFINITY && now.rlim_max < c.limit) continue;
        EXPECT_EQ(ThreadsUnderLimit(c.limit, c.asked), c.expected)
            << c.limit << " bytes, " << c.asked << " asked";
    }
}

}  // namespace
}  // namespace gt
