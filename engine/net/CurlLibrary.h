#pragma once

// libcurl, opened when the HTTP client first needs it rather than with the program. Linked in,
// it and what it brings (TLS, Kerberos, LDAP, SSH, IDN: some twenty-five libraries, whose set-up
// runs before main) made every start about 15 ms slower, and a session makes its first request
// late, if at all. Only the desktop client uses it.
#ifndef __EMSCRIPTEN__

#include <curl/curl.h>

#include <memory>
#include <string>

namespace engine {

struct CurlLibrary {
    // libcurl's name in the system's library path: its ABI has kept this number since 2006.
    static constexpr const char* kFile = "libcurl.so.4";

    // Opens `file` and finds every function below, then starts libcurl (curl_global_init).
    // Null when it cannot, with why in `error`: the file, or the function it lacks.
    static std::unique_ptr<CurlLibrary> open(const char* file, std::string& error);
    // The library the client uses, opened by the first call (on the client's thread) and kept
    // for the life of the process; null when it cannot be, with why in `error`.
    static const CurlLibrary* shared(std::string& error);

    CURLcode (*global_init)(long flags) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...) = nullptr;
    CURLcode (*easy_perform)(CURL* curl) = nullptr;
    CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...) = nullptr;
    void (*easy_cleanup)(CURL* curl) = nullptr;
    const char* (*easy_strerror)(CURLcode code) = nullptr;
    curl_slist* (*slist_append)(curl_slist* list, const char* text) = nullptr;
    void (*slist_free_all)(curl_slist* list) = nullptr;

    ~CurlLibrary();
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

private:
    CurlLibrary() = default;
    void* handle_ = nullptr;
    void (*global_cleanup_)() = nullptr;  // set once curl_global_init succeeded
};

}  // namespace engine

#endif  // __EMSCRIPTEN__
