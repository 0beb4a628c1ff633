# The web build (emcmake, from `make web`): the engine, the game and the web host, linked
# against the libraries scripts/web-setup.sh built for emscripten into OMB_WEB_DEPS. They are
# linked by path: emscripten's own -l ports would be downloaded. The assets, tools and tests
# come from the desktop build.
set(OMB_WEB_DEPS "${PROJECT_SOURCE_DIR}/build-web/deps" CACHE PATH
  "Libraries built for the web by scripts/web-setup.sh")
if(NOT EXISTS "${OMB_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in ${OMB_WEB_DEPS}: run scripts/web-setup.sh first")
endif()

# The targets the engine links on the desktop, standing for the web's archives.
function(omb_web_library target)
  add_library(${target} INTERFACE IMPORTED)
  set(archives)
  foreach(name ${ARGN})
    list(APPEND archives "${OMB_WEB_DEPS}/lib/${name}")
  endforeach()
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${OMB_WEB_DEPS}/include;${OMB_WEB_DEPS}/include/SDL2"
    INTERFACE_LINK_LIBRARIES "${archives}")
endfunction()
omb_web_library(PkgConfig::SDL2 libSDL2.a)
omb_web_library(PkgConfig::SDL2_IMAGE libSDL2_image.a libpng16.a libz.a)
omb_web_library(PkgConfig::LIBPNG libpng16.a libz.a)
omb_web_library(PkgConfig::ZLIB libz.a)
omb_web_library(PkgConfig::SDL2_TTF libSDL2_ttf.a libfreetype.a libpng16.a libz.a)
omb_web_library(PkgConfig::SDL2_MIXER libSDL2_mixer.a)
omb_web_library(PkgConfig::SQLITE3 libsqlite3.a)
omb_web_library(PkgConfig::TINYXML2 libtinyxml2.a)
# The page has the browser's fetch for HTTP and carries its fonts: no curl, no fontconfig,
# and no threads.
omb_web_library(PkgConfig::CURL)
omb_web_library(PkgConfig::FONTCONFIG)
omb_web_library(Threads::Threads)
# Debian's RapidJSON (1.1) declares its iterators' comparisons as members taking the const
# iterator, which C++20's reversed comparisons find ambiguous; clang says so at every
# `it != value.MemberEnd()` of ours although the meaning is plain. GCC keeps quiet.
add_compile_options(-Wno-ambiguous-reversed-operator)
# Header-only libraries, copied from Debian's packages by the set-up so that the host's
# /usr/include stays out of the web build.
set(RAPIDJSON_INCLUDE_DIR "${OMB_WEB_DEPS}/include")
set(STB_INCLUDE_DIR "${OMB_WEB_DEPS}/include/stb")

# The web build has no warnings, and `make web` keeps it so: the first one fails the build
# (the desktop's compiler and emscripten's clang warn about different things).
add_compile_options(-Werror)

add_subdirectory(engine)
add_subdirectory(game)
add_subdirectory(host/web)
add_subdirectory(tests/web ${CMAKE_BINARY_DIR}/tests-web)
