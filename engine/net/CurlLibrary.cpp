/*
 * Fills a table of libcurl function pointers at run time: open() loads the file, resolves the
 * slots and starts libcurl, and the destructor undoes whichever of these steps succeeded.
 */
#ifndef __EMSCRIPTEN__

#include "engine/net/CurlLibrary.h"

#include "engine/core/LoadedLibrary.h"

namespace engine {

using loaded_library::find;

std::unique_ptr<CurlLibrary> CurlLibrary::open(const char* file, std::string& error) {
    std::unique_ptr<CurlLibrary> library(new CurlLibrary());
    library->handle_ = loaded_library::open(file, error);
    if (library->handle_ == nullptr) {
        return nullptr;
    }
    void* h = library->handle_;
    CurlLibrary& l = *library;
    // Kept in a local until curl_global_init succeeds: an early return destroys library, whose
    // destructor would otherwise clean up a start that never happened.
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
        // find() names only the function, so the file goes in front: "libcurl.so.4: the library
        // has no curl_easy_init".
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
    return loaded_library::openedOnce<CurlLibrary>(kFile, error);
}

CurlLibrary::~CurlLibrary() {
    if (global_cleanup_ != nullptr) {
        global_cleanup_();
    }
    // Closed last, because the cleanup function's code lives in this library; the handle is null
    // when loading failed.
    loaded_library::close(handle_);
}

}  // namespace engine

#endif  // __EMSCRIPTEN__
