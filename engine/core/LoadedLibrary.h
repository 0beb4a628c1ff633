#pragma once

#include <mutex>
#include <string>

// The libraries the engine opens when first needed instead of linking them (libcurl,
// SDL_mixer, SDL_image): each a type with a static `open(file, error)` that fills its
// function slots. The web build links them instead and opens nothing.
namespace engine::loaded_library {

#ifndef __EMSCRIPTEN__
// The address of the symbol `name` in the library; null when it has none.
void* findSymbol(void* handle, const char* name);

// Opens a shared library by its file name, its symbols kept to itself; null with the system's
// reason in `error` when it cannot be.
void* open(const char* file, std::string& error);
void close(void* handle);

// Puts the function `name` of the library into `slot`, as the slot's pointer type; false, with
// what is missing in `error`, when the library has no such function.
template <typename Function>
bool find(void* handle, const char* name, Function& slot, std::string& error) {
    void* symbol = findSymbol(handle, name);
    if (symbol == nullptr) {
        error = std::string("the library has no ") + name;
        return false;
    }
    slot = reinterpret_cast<Function>(symbol);
    return true;
}
#endif

// The one Library of the process, opened by the first call (Library::open(file, ...)) and kept
// to the end of the process: its functions, and what they made, may be used up to the last
// moment. Null on every call, with why in `error`, when it could not be opened. Any thread.
template <typename Library>
const Library* openedOnce(const char* file, std::string& error) {
    static std::once_flag once;
    static Library* library = nullptr;
    static std::string why;
    std::call_once(once, [file] { library = Library::open(file, why).release(); });
    if (library == nullptr) {
        error = why;
    }
    return library;
}

}  // namespace engine::loaded_library
