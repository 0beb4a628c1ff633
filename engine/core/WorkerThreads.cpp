#include "engine/core/WorkerThreads.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

#include <algorithm>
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

}  // namespace engine
