# Installation and the Debian packages (`make package`), laid out as Debian ships its games:
# the program in games/ (package onemorebite, one per architecture) and everything it reads in
# share/games/onemorebite/ (package onemorebite-data, Architecture: all); the manual page, the
# desktop entry, the icons and the AppStream data go with the program.
include(GNUInstallDirs)

set(OMB_HOMEPAGE "" CACHE STRING "the game's web page, for the packages and the AppStream data")
set(OMB_BUG_TRACKER "" CACHE STRING "where players report bugs, for the AppStream data")
set(OMB_SCREENSHOT_BASE "" CACHE STRING
  "where the AppStream screenshots are published (default: the homepage's screenshots/)")
include(${PROJECT_SOURCE_DIR}/packaging/AppStream.cmake)

# Debian keeps games in /usr/games and their data in /usr/share/games.
install(TARGETS onemorebite RUNTIME DESTINATION games COMPONENT game)
# The generator's caches (artworks/.cache) only serve the next build; the fonts' licence goes
# to the documentation folder instead.
install(DIRECTORY ${OMB_ASSET_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/games/onemorebite/assets
  COMPONENT data
  PATTERN ".cache" EXCLUDE
  PATTERN "OFL.txt" EXCLUDE)
# Folders the build lays out empty (fonts/ when every font comes from the system) are left out.
install(CODE "
  file(GLOB_RECURSE dirs LIST_DIRECTORIES true
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/games/onemorebite/*\")
  list(SORT dirs ORDER DESCENDING)
  foreach(dir IN LISTS dirs)
    if(IS_DIRECTORY \"\${dir}\")
      file(GLOB inside \"\${dir}/*\")
      if(NOT inside)
        file(REMOVE_RECURSE \"\${dir}\")
      endif()
    endif()
  endforeach()" COMPONENT data)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/onemorebite.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
# The addresses and screenshots are there only when the build is given the game's page.
omb_screenshot_base(omb_screenshot_base "${OMB_HOMEPAGE}" "${OMB_SCREENSHOT_BASE}")
omb_write_metainfo(${PROJECT_SOURCE_DIR}/packaging/com.tallowind.onemorebite.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/com.tallowind.onemorebite.metainfo.xml ${PROJECT_VERSION}
  "${OMB_HOMEPAGE}" "${OMB_BUG_TRACKER}" "${omb_screenshot_base}")
install(FILES ${CMAKE_BINARY_DIR}/packaging/com.tallowind.onemorebite.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
# `make appstream-screenshots`: the pictures the metainfo lists, under the names it gives them,
# in build/appstream-screenshots/ for uploading to the screenshot address.
if(TARGET onemorebite-screenshots)
  add_custom_target(appstream_screenshots
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:onemorebite-screenshots>
      -DOUT=${CMAKE_BINARY_DIR}/appstream-screenshots
      -P ${PROJECT_SOURCE_DIR}/packaging/WriteScreenshots.cmake
    DEPENDS onemorebite-screenshots
    COMMENT "Writing the AppStream screenshots"
    VERBATIM)
endif()
foreach(size 16 32 48 64 128 256)
  install(FILES ${OMB_ASSET_DIR}/artworks/icons/onemorebite_${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME onemorebite.png COMPONENT game)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/onemorebite.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
# The one spelling lintian doubts is a diagnostic line of the catalogue check, kept as written.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME onemorebite COMPONENT game)

# The manual page, made by the program from the definitions its --help comes from.
set(OMB_MAN_PAGE ${CMAKE_BINARY_DIR}/packaging/onemorebite.6.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${OMB_MAN_PAGE}
  COMMAND $<TARGET_FILE:onemorebite> --manual-page > ${CMAKE_BINARY_DIR}/packaging/onemorebite.6
  COMMAND gzip -9 -n -f ${CMAKE_BINARY_DIR}/packaging/onemorebite.6
  DEPENDS onemorebite
  COMMENT "Writing the manual page")
add_custom_target(package_man_page ALL DEPENDS ${OMB_MAN_PAGE})
install(FILES ${OMB_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)

# Each package's documentation folder: the copyright file and a compressed changelog; the data
# package also carries the fonts' licence.
set(OMB_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
  @ONLY)
add_custom_command(OUTPUT ${OMB_CHANGELOG}
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${OMB_CHANGELOG}
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_target(package_changelog ALL DEPENDS ${OMB_CHANGELOG})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${OMB_CHANGELOG}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/onemorebite COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${OMB_CHANGELOG}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/onemorebite-data COMPONENT data)
install(FILES ${OMB_ASSET_DIR}/artworks/OFL.txt
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/onemorebite-data COMPONENT data)

# Stripped binaries keep the compilers' notes (.comment, .note); Debian's tools drop them.
install(CODE "
  execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/onemorebite\")" COMPONENT game)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game data)
set(CPACK_PACKAGE_NAME onemorebite)
set(CPACK_PACKAGE_VENDOR "The One More Bite developers")
set(CPACK_PACKAGE_CONTACT "The One More Bite developers <games@tallowind.invalid>")
# The addresses go to cpack as they were configured; `cpack -D CPACK_OMB_HOMEPAGE=...` (and
# CPACK_OMB_BUG_TRACKER, CPACK_OMB_SCREENSHOT_BASE) makes the packages with others. The control
# files' Homepage follows (CPackAddresses.cmake), and the packaged metainfo is written anew
# from them once the files are staged (CPackMetainfo.cmake).
set(CPACK_OMB_HOMEPAGE "${OMB_HOMEPAGE}")
set(CPACK_OMB_BUG_TRACKER "${OMB_BUG_TRACKER}")
set(CPACK_OMB_SCREENSHOT_BASE "${OMB_SCREENSHOT_BASE}")
set(CPACK_OMB_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_OMB_VERSION ${PROJECT_VERSION})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/CPackAddresses.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/CPackMetainfo.cmake)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_FILE_NAME_DIRECTORY ${CMAKE_BINARY_DIR})
# Each line of a long description starts with one space in the control file (CPack adds it);
# a line starting with two would be shown as it stands instead of wrapped.
set(OMB_DESCRIPTION
  "Each day a round little character is offered one food. Eat it and it may be\nyour last bite; skip it and hunger costs stamina. The day you die on is your\nscore. Lives are kept in a record book with a best-five ranking, every food\neaten fills a collection, and Turu power points swap a risky offer, lower\nits danger or bar a food for good.")

set(CPACK_DEBIAN_GAME_PACKAGE_NAME onemorebite)
set(CPACK_DEBIAN_GAME_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_GAME_DESCRIPTION
  "casual survival game: eat the day's food, or skip it\n${OMB_DESCRIPTION}")
# The game draws its text with the Noto fonts, found through fontconfig; libcurl, SDL_mixer and
# SDL_image are opened at run time (engine/net/CurlLibrary.h, engine/audio/MixerLibrary.h,
# engine/render/ImageLibrary.h), where the library scan cannot see them (7.85 for curl's
# protocols given by name, 2.6 for the mixer's functions the game calls).
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS
  "onemorebite-data (= ${PROJECT_VERSION}), libcurl4 (>= 7.85.0), libsdl2-mixer-2.0-0 (>= 2.6.0), libsdl2-image-2.0-0, fonts-noto-cjk, fonts-noto-color-emoji")

# A clipboard program keeps a share's text after the game has quit (DesktopBridge).
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "xclip | wl-clipboard")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME onemorebite-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_DATA_DESCRIPTION
  "casual survival game: eat the day's food, or skip it - data\n${OMB_DESCRIPTION}\n.\nThis package holds the game's pictures, sounds, food catalogue and texts.")
set(CPACK_DEBIAN_DATA_PACKAGE_RECOMMENDS onemorebite)
include(CPack)
