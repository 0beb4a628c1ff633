#include "engine/render/ImageLibrary.h"

#include <SDL_image.h>

#include <type_traits>

#include "engine/core/LoadedLibrary.h"

namespace engine {

// The slot has the type of SDL_image's own function (checked without linking it).
static_assert(std::is_same_v<decltype(&IMG_LoadJPG_RW), decltype(ImageLibrary::LoadJPG_RW)>);

std::unique_ptr<ImageLibrary> ImageLibrary::open(const char* file, std::string& error) {
    std::unique_ptr<ImageLibrary> library(new ImageLibrary());
#ifdef __EMSCRIPTEN__
    (void)file;
    (void)error;
    library->LoadJPG_RW = IMG_LoadJPG_RW;
#else
    library->handle_ = loaded_library::open(file, error);
    if (library->handle_ == nullptr) {
        return nullptr;
    }
    if (!loaded_library::find(library->handle_, "IMG_LoadJPG_RW", library->LoadJPG_RW, error)) {
        error = std::string(file) + ": " + error;
        return nullptr;
    }
#endif
    return library;
}

const ImageLibrary* ImageLibrary::shared(std::string& error) {
    // The surfaces it made may outlive any use of it.
    return loaded_library::openedOnce<ImageLibrary>(kFile, error);
}

ImageLibrary::~ImageLibrary() {
#ifndef __EMSCRIPTEN__
    loaded_library::close(handle_);
#endif
}

}  // namespace engine
