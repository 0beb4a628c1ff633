/*
 * Checks loading libcurl at run time: a failed open gives null and a message, while the shared
 * instance stays one object whose functions work on a real easy handle.
 */
#include "engine/net/CurlLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// A library that cannot be opened, or is not libcurl, says which and why; nothing is half
// loaded.
TEST(CurlLibrary, WhatCannotBeOpenedSaysWhy) {
    struct Case {
        const char* file;
        const char* said;
    };
    // The C library itself does open, so the second case gets past loading and fails at the symbol
    // lookup.
    for (const Case c : {Case{"libomb-no-such-library.so.1", "libomb-no-such-library.so.1"},
                         Case{"libc.so.6", "libc.so.6: the library has no curl_global_init"}}) {
        std::string error;
        EXPECT_EQ(CurlLibrary::open(c.file, error), nullptr) << c.file;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.file << ": " << error;
    }
}

TEST(CurlLibrary, TheSystemsLibraryOpensOnceWithEveryFunction) {
    std::string error;
    const CurlLibrary* shared = CurlLibrary::shared(error);
    ASSERT_NE(shared, nullptr) << error;
    EXPECT_EQ(CurlLibrary::shared(error), shared) << "opened once";

    CURL* curl = shared->easy_init();
    ASSERT_NE(curl, nullptr);
    // Setting the URL only stores it; with no perform call, nothing connects.
    EXPECT_EQ(shared->easy_setopt(curl, CURLOPT_URL, "http://127.0.0.1:9/"), CURLE_OK);
    // Appending to null starts a new list, which the caller must free separately from the handle.
    curl_slist* headers = shared->slist_append(nullptr, "X-Test: 1");
    EXPECT_NE(headers, nullptr);
    shared->slist_free_all(headers);
    shared->easy_cleanup(curl);
    EXPECT_STRNE(shared->easy_strerror(CURLE_COULDNT_CONNECT), "");
}

}  // namespace
}  // namespace engine
