#include "engine/audio/MixerLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// A library that cannot be opened, or is not SDL_mixer, says which and why; nothing is half
// loaded.
TEST(MixerLibrary, WhatCannotBeOpenedSaysWhy) {
    struct Case {
        const char* file;
        const char* said;
    };
    for (const Case c : {Case{"libomb-no-such-library.so.1", "libomb-no-such-library.so.1"},
                         Case{"libc.so.6", "libc.so.6: the library has no Mix_Init"}}) {
        std::string error;
        EXPECT_EQ(MixerLibrary::open(c.file, error), nullptr) << c.file;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.file << ": " << error;
    }
}

TEST(MixerLibrary, TheSystemsLibraryOpensOnceAndStarts) {
    std::string error;
    const MixerLibrary* shared = MixerLibrary::shared(error);
    ASSERT_NE(shared, nullptr) << error;
    EXPECT_EQ(MixerLibrary::shared(error), shared) << "opened once";
    // Asked for no decoder, the mixer starts and stops without a device.
    EXPECT_EQ(shared->Init(0), 0);
    shared->Quit();
}

}  // namespace
}  // namespace engine
