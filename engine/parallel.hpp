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

// Calls work(i) for every i below count, on up to threads threads (0: one per usable core), and
// returns when all are done; the first exception thrown is thrown again here. The work is the
// same whatever the number of threads, so the results are too.
template <typename Work>
void ParallelFor(std::size_t count, unsigned threads, Work&& work) {
    if (threads == 0) threads = UsableCores();
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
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
