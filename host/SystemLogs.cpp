#include "host/SystemLogs.h"

#include <dlfcn.h>

#include <cstdarg>

namespace {

// The signature of ALSA's error handler (alsa/error.h), declared here so that the program
// needs neither ALSA's headers nor the library: it is only adjusted when SDL will load it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quietSystemLibraries(bool verbose) {
    if (verbose) {
        return;
    }
    // RTLD_NOLOAD would miss it (SDL opens it later); opening it here keeps it loaded with the
    // handler set, and SDL's own dlopen then gets the same library.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) {
        return;
    }
    auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr) {
        set(&ignoreAlsaError);
    }
}
