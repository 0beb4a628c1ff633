#ifndef __EMSCRIPTEN__

#include "engine/net/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace engine {

namespace {

// The function `name` of the library, as the pointer type of `slot`.
template <typename Function>
bool find(void* handle, const char* name, Function& slot, std::string& error) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        error = std::string("the library has no ") + name;
        return false;
    }
    slot = reinterpret_cast<Function>(symbol);
    return true;
}

}  // namespace

std::unique_ptr<CurlLibrary> CurlLibrary::open(const char* file, std::string& error) {
    std::unique_ptr<CurlLibrary> library(new CurlLibrary());
    library->handle_ = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library->handle_ == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : std::string("cannot open ") + file;
        return nullptr;
    }
    void* h = library->handle_;
    CurlLibrary& l = *library;
    void (*globalCleanup)() = nullptr;
    if (!find(h, "curl_global_init", l.global_init, error) ||
        !find(h, "curl_global_cleanup", globalCleanup, error) ||
        !find(h, "curl_easy_init", l.easy_init, error) ||
        !find(h, "curl_easy_setopt", l.easy_setopt, error) ||
        !find(h, "curl_easy_perform", l.easy_perform, error) ||
        !find(h, "curl_easy_getinfo", l.easy_getinfo, error) ||
        !find(h, "curl_easy_cleanup", l.easy_cleanup, error) ||
        !find(h, "curl_easy_strerror", l.easy_strerror, error) ||
        !find(h, "curl_slist_append", l.slist_append, error) ||
        !find(h, "curl_slist_free_all", l.slist_free_all, error)) {
        error = std::string(file) + ": " + error;
        return nullptr;
    }
    const CURLcode started = l.global_init(CURL_GLOBAL_DEFAULT);
    if (started != CURLE_OK) {
        error = std::string(file) + " does not start: " + l.easy_strerror(started);
        return nullptr;
    }
    l.global_cleanup_ = globalCleanup;
    return library;
}

const CurlLibrary* CurlLibrary::shared(std::string& error) {
    // Kept to the end of the process: its functions may be called up to the last moment.
    static std::once_flag once;
    static CurlLibrary* library = nullptr;
    static std::string why;
    std::call_once(once, [] { library = open(kFile, why).release(); });
    if (library == nullptr) {
        error = why;
    }
    return library;
}

CurlLibrary::~CurlLibrary() {
    if (global_cleanup_ != nullptr) {
        global_cleanup_();
    }
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

}  // namespace engine

#endif  // __EMSCRIPTEN__
