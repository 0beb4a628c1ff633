#include "engine/core/WorkerThreads.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace engine {

size_t usableCores() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // The cores this process may run on (taskset, a container's share), not all the machine
    // has: more threads than those only take turns.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return std::max(1, CPU_COUNT(&allowed));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

size_t helperThreads(size_t jobs, size_t most) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    (void)jobs;
    (void)most;
    return 0;
#else
    const size_t cores = usableCores();
    return cores <= 1 ? 0 : std::min<size_t>({jobs, cores, most});
#endif
}

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void* allocateLargeBlock(size_t bytes) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(MADV_HUGEPAGE)
    constexpr size_t kLargePage = size_t{2} << 20;
    if (bytes >= kLargePage) {
        void* block = nullptr;
        if (posix_memalign(&block, kLargePage, bytes) != 0) {
            return nullptr;
        }
        // Only advice: where it is refused, the block is backed as it would have been.
        const size_t whole = bytes & ~(kLargePage - 1);
        madvise(block, whole, MADV_HUGEPAGE);
        return block;
    }
#endif
    return std::malloc(bytes);
}

}  // namespace engine
