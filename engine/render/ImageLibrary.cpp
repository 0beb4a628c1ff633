#include "engine/render/ImageLibrary.h"

#include <SDL_image.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <mutex>
#include <type_traits>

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
    library->handle_ = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library->handle_ == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : std::string("cannot open ") + file;
        return nullptr;
    }
    void* symbol = dlsym(library->handle_, "IMG_LoadJPG_RW");
    if (symbol == nullptr) {
        error = std::string(file) + ": the library has no IMG_LoadJPG_RW";
        return nullptr;
    }
    library->LoadJPG_RW = reinterpret_cast<decltype(library->LoadJPG_RW)>(symbol);
#endif
    return library;
}

const ImageLibrary* ImageLibrary::shared(std::string& error) {
    // Kept to the end of the process, as the surfaces it made may be.
    static std::once_flag once;
    static ImageLibrary* library = nullptr;
    static std::string why;
    std::call_once(once, [] { library = open(kFile, why).release(); });
    if (library == nullptr) {
        error = why;
    }
    return library;
}

ImageLibrary::~ImageLibrary() {
#ifndef __EMSCRIPTEN__
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
#endif
}

}  // namespace engine
