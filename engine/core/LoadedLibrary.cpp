/*
 * Thin wrappers over the system's dynamic loader, for builds other than the web one.
 */
#include "engine/core/LoadedLibrary.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>

namespace engine::loaded_library {

void* open(const char* file, std::string& error) {
    // RTLD_NOW makes an unresolved function fail here, with a reason, instead of at its first
    // call.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : std::string("cannot open ") + file;
    }
    return handle;
}

void close(void* handle) {
    if (handle != nullptr) {
        dlclose(handle);
    }
}

void* findSymbol(void* handle, const char* name) {
    return dlsym(handle, name);
}

}  // namespace engine::loaded_library
#endif
