#include "engine/core/WorkerThreads.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <thread>

namespace engine {

size_t helperThreads(size_t jobs, size_t most) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    (void)jobs;
    (void)most;
    return 0;
#else
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return cores <= 1 ? 0 : std::min<size_t>({jobs, cores, most});
#endif
}

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace engine
