#pragma once

// SDL_image, opened when the first JPEG is decoded rather than with the program: PNGs, all the
// game ships, are read with libpng. Linked in, it and the image libraries it brings (JPEG, TIFF,
// WebP and their compressors) made every start about 1.5 ms slower. The web build links it as
// before: there the function is SDL_image's own.

#include <SDL.h>

#include <memory>
#include <string>

namespace engine {

struct ImageLibrary {
    // SDL_image's name in the system's library path (its 2.0 ABI).
    static constexpr const char* kFile = "libSDL2_image-2.0.so.0";

    // Opens `file` and finds the function below. Null when it cannot, with why in `error`.
    static std::unique_ptr<ImageLibrary> open(const char* file, std::string& error);
    // The library the decoder uses, opened by the first call and kept for the life of the
    // process; null when it cannot be, with why in `error`. Any thread.
    static const ImageLibrary* shared(std::string& error);

    SDL_Surface* (*LoadJPG_RW)(SDL_RWops* source) = nullptr;

    ~ImageLibrary();
    ImageLibrary(const ImageLibrary&) = delete;
    ImageLibrary& operator=(const ImageLibrary&) = delete;

private:
    ImageLibrary() = default;
    [[maybe_unused]] void* handle_ = nullptr;  // the web build links the library instead
};

}  // namespace engine
