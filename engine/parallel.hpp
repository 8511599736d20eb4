// Independent pieces of work spread over threads: the solves of a cross-validation, the
// settings of a tuning grid.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#endif

namespace gt {

// The cores this process may run on: those of its affinity mask where the system says (a
// `taskset -c 0,1` gives 2), else every core of the machine.
inline unsigned UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// Each thread takes address space whether it uses it or not: its stack, and the arena the
// allocator reserves for it (64 MiB on a 64-bit system).
inline constexpr std::size_t kThreadAddressSpace = std::size_t{72} << 20;

// The threads that fit in half of the address space the process may have, when it is limited
// (ulimit -v); the other half is left for the work. Without the bound, the last threads' arenas
// would take what the others' work needs, and an allocation fail with most of it unused.
inline unsigned ThreadsWithinAddressSpace(unsigned threads) {
#if defined(__linux__)
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::size_t fit = static_cast<std::size_t>(limit.rlim_cur) / 2 / kThreadAddressSpace;
        return static_cast<unsigned>(std::clamp<std::size_t>(fit, 1, threads));
    }
#endif
    return threads;
}

// Calls work(i) for every i below count, on up to threads threads (0: one per usable core), and
// returns when all are done; the first exception thrown is thrown again here. The work is the
// same whatever the number of threads, so the results are too.
template <typename Work>
void ParallelFor(std::size_t count, unsigned threads, Work&& work) {
    if (threads == 0) threads = UsableCores();
    threads =
        ThreadsWithinAddressSpace(static_cast<unsigned>(std::min<std::size_t>(threads, count)));
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    const auto run = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failure_lock);
                if (!failure) failure = std::current_exception();
                next = count;
            }
        }
    };
    std::vector<std::thread> pool;
    try {
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(run);
    } catch (const std::system_error&) {
        // No more threads to be had (a process limit, an address-space limit): the threads
        // started and this one share the work.
    }
    run();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace gt
