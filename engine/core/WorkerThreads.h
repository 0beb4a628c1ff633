#pragma once

#include <cstddef>

namespace engine {

// How many threads beside the calling one may share `jobs` pieces of work: at most `most`, and
// none where there is one core or no threads (the web build without them).
size_t helperThreads(size_t jobs, size_t most);
// The cores this process may run on (at least 1).
size_t usableCores();

// Gives the system back the memory freed since on every thread's heap. The allocator keeps what
// a thread freed for that thread's next allocations, and a thread that parsed or decoded files
// once leaves its whole working set behind; called after such work.
void releaseFreeMemory();

}  // namespace engine
