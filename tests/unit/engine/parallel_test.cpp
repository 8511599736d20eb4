// Work spread over threads: under an address-space limit, no more threads than leave half of it
// for the work.
#include "engine/parallel.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace gt {
namespace {

// The process's soft address-space limit set for the life of the object, then put back.
class AddressSpaceLimit {
  public:
    explicit AddressSpaceLimit(rlim_t bytes) {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_AS, &lower) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool set() const { return set_; }

  private:
    rlimit saved_{};
    bool set_ = false;
};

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
        unsigned threads = 0;
        bool set = false;
        {
            const AddressSpaceLimit limit(c.limit);
            set = limit.set();
            threads = ThreadsWithinAddressSpace(c.asked);
        }
        ASSERT_TRUE(set);
        EXPECT_EQ(threads, c.expected) << c.limit << " bytes, " << c.asked << " asked";
    }
}

}  // namespace
}  // namespace gt
