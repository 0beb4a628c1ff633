# Makes the .deb, unpacks it and plays a life with the unpacked program. Arguments: BUILD_DIR,
# CHECK (the stored-life checker of the end-to-end test), SCRIPT, WORK_DIR, HARDENED (ON when
# the program is built with Debian's hardening flags), SOURCE_DIR, SCREENSHOT_TOOL
# (onemorebite-screenshots), HOMEPAGE, BUG_TRACKER and SCREENSHOT_BASE (the addresses the
# packages must carry), and ADDRESSES: ON makes the packages with those addresses instead of
# the configured ones and leaves the life out (the program is the same), OFF (the configured
# packages, which `make package` leaves in BUILD_DIR) plays it.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/root ${WORK_DIR}/data)
include(${SOURCE_DIR}/packaging/AppStream.cmake)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
endfunction()

set(addresses)
if(ADDRESSES)
  set(addresses -D "CPACK_OMB_HOMEPAGE=${HOMEPAGE}" -D "CPACK_OMB_BUG_TRACKER=${BUG_TRACKER}"
    -D "CPACK_OMB_SCREENSHOT_BASE=${SCREENSHOT_BASE}")
endif()
run("cpack" cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/out ${addresses})
file(GLOB debs ${WORK_DIR}/out/onemorebite*.deb)
file(GLOB game_deb ${WORK_DIR}/out/onemorebite_*.deb)
file(GLOB data_deb ${WORK_DIR}/out/onemorebite-data_*_all.deb)
list(LENGTH debs count)
if(NOT count EQUAL 2 OR NOT game_deb OR NOT data_deb)
  message(FATAL_ERROR "expected the game's and the data's packages in ${WORK_DIR}/out, found: ${debs}")
endif()
# `make package` leaves the packages in the build folder.
if(NOT ADDRESSES)
  file(COPY ${debs} DESTINATION ${BUILD_DIR})
endif()

foreach(deb IN LISTS debs)
  run("dpkg-deb -x" dpkg-deb -x ${deb} ${WORK_DIR}/root)
endforeach()
foreach(installed
    usr/games/onemorebite
    usr/share/man/man6/onemorebite.6.gz
    usr/share/applications/onemorebite.desktop
    usr/share/metainfo/com.tallowind.onemorebite.metainfo.xml
    usr/share/icons/hicolor/256x256/apps/onemorebite.png
    usr/share/icons/hicolor/16x16/apps/onemorebite.png
    usr/share/icons/hicolor/scalable/apps/onemorebite.svg
    usr/share/games/onemorebite/assets/artworks/Home.plist
    usr/share/games/onemorebite/assets/data/food_data.xml
    usr/share/doc/onemorebite/copyright
    usr/share/doc/onemorebite-data/copyright
    usr/share/doc/onemorebite-data/OFL.txt)
  if(NOT EXISTS ${WORK_DIR}/root/${installed})
    message(FATAL_ERROR "the packages lack ${installed}")
  endif()
endforeach()
if(EXISTS ${WORK_DIR}/root/usr/share/games/onemorebite/assets/artworks/.cache)
  message(FATAL_ERROR "the package carries the art generator's cache")
endif()
# The data package is the same on every architecture: nothing in it may be a program.
run("dpkg-deb -f" dpkg-deb -f ${data_deb} Architecture)
if(NOT run_out MATCHES "^all")
  message(FATAL_ERROR "the data package is not Architecture: all (${run_out})")
endif()
run("dpkg-deb -f" dpkg-deb -f ${game_deb} Depends)
if(NOT run_out MATCHES "onemorebite-data \\(= ")
  message(FATAL_ERROR "the game does not depend on its data of the same version: ${run_out}")
endif()
# The manual page lists the options --help lists.
run("zcat" gzip -dc ${WORK_DIR}/root/usr/share/man/man6/onemorebite.6.gz)
# troff writes each hyphen as "\-".
string(REPLACE "\\-" "-" page "${run_out}")
foreach(option headless script record data-dir clock scene)
  if(NOT page MATCHES "fB--${option}")
    message(FATAL_ERROR "the manual page does not list --${option}")
  endif()
endforeach()

# The game's page in both control files, and the page and the bug tracker in the AppStream
# data, exactly when the packages are made with them.
foreach(deb IN LISTS debs)
  run("dpkg-deb -f" dpkg-deb -f ${deb} Homepage)
  string(STRIP "${run_out}" homepage_field)
  if(NOT homepage_field STREQUAL HOMEPAGE)
    message(FATAL_ERROR "${deb}: Homepage is '${homepage_field}', not '${HOMEPAGE}'")
  endif()
endforeach()
set(metainfo_file ${WORK_DIR}/root/usr/share/metainfo/com.tallowind.onemorebite.metainfo.xml)
file(READ ${metainfo_file} metainfo)
foreach(kind_address "homepage|${HOMEPAGE}" "bugtracker|${BUG_TRACKER}")
  string(REPLACE "|" ";" kind_address "${kind_address}")
  list(GET kind_address 0 kind)
  list(LENGTH kind_address parts)
  set(address "")
  if(parts GREATER 1)
    list(GET kind_address 1 address)
  endif()
  string(FIND "${metainfo}" "<url type=\"${kind}\">" at)
  if(address)
    string(FIND "${metainfo}" "<url type=\"${kind}\">${address}</url>" at)
    if(at LESS 0)
      message(FATAL_ERROR "the AppStream data does not give ${address} as the ${kind}")
    endif()
  elseif(NOT at LESS 0)
    message(FATAL_ERROR "the AppStream data names a ${kind} the packages were not made with")
  endif()
endforeach()

# With a screenshot address, every picture the metainfo lists is one the screenshot target
# writes, under the name and of the size it gives; without one it lists none.
omb_screenshot_base(base "${HOMEPAGE}" "${SCREENSHOT_BASE}")
string(REGEX MATCHALL "<image [^>]*>[^<]*</image>" images "${metainfo}")
if(NOT base)
  if(images OR metainfo MATCHES "<screenshots>")
    message(FATAL_ERROR "the AppStream data lists screenshots with no address to find them at")
  endif()
else()
  run("the screenshot target" ${CMAKE_COMMAND} -DTOOL=${SCREENSHOT_TOOL}
    -DOUT=${WORK_DIR}/screenshots -P ${SOURCE_DIR}/packaging/WriteScreenshots.cmake)
  file(GLOB written RELATIVE ${WORK_DIR}/screenshots ${WORK_DIR}/screenshots/*)
  set(listed)
  foreach(image IN LISTS images)
    if(NOT image MATCHES "width=\"([0-9]+)\" height=\"([0-9]+)\"[^>]*>([^<]*)<")
      message(FATAL_ERROR "a screenshot without its size: ${image}")
    endif()
    set(width ${CMAKE_MATCH_1})
    set(height ${CMAKE_MATCH_2})
    set(address ${CMAKE_MATCH_3})
    get_filename_component(name "${address}" NAME)
    if(NOT address STREQUAL "${base}/${name}")
      message(FATAL_ERROR "the screenshot ${address} is not under ${base}/")
    endif()
    if(NOT EXISTS ${WORK_DIR}/screenshots/${name})
      message(FATAL_ERROR "the screenshot target wrote no ${name} (listed as ${address})")
    endif()
    file(READ ${WORK_DIR}/screenshots/${name} size HEX OFFSET 16 LIMIT 8)
    string(SUBSTRING "${size}" 0 8 png_width)
    string(SUBSTRING "${size}" 8 8 png_height)
    math(EXPR png_width "0x${png_width}")
    math(EXPR png_height "0x${png_height}")
    if(NOT png_width EQUAL width OR NOT png_height EQUAL height)
      message(FATAL_ERROR "${name} is ${png_width} x ${png_height}; the metainfo says ${width} x ${height}")
    endif()
    list(APPEND listed ${name})
  endforeach()
  list(SORT listed)
  list(SORT written)
  if(NOT listed STREQUAL written)
    message(FATAL_ERROR "the metainfo lists ${listed}\nthe target wrote ${written}")
  endif()
  string(FIND "${metainfo}" "<screenshot type=\"default\">" at)
  if(at LESS 0)
    message(FATAL_ERROR "no screenshot is the default")
  endif()
endif()

# Run from a folder with no assets of its own, so only the installed ones can be found.
set(program ${WORK_DIR}/root/usr/games/onemorebite)
if(NOT ADDRESSES)
  execute_process(
    COMMAND ${program} --headless --data-dir ${WORK_DIR}/data --seed 7 --scene game
            --clock 2027-01-02T12:00:00+09:00 --script ${SCRIPT}
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the unpacked program failed (${result}):\n${out}\n${err}")
  endif()
  run("--dump-store" ${program} --headless --data-dir ${WORK_DIR}/data --dump-store)
  file(WRITE ${WORK_DIR}/store.json "${run_out}")
  run("the stored-life check" ${CHECK} ${WORK_DIR}/store.json)
endif()

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is not installed (scripts/setup.sh installs it)")
endif()
# Pedantic, and every tag counts: errors, warnings, notes and pedantic remarks. A sanitizer
# build (make sanitize) is not built with the hardening flags, so there only errors count.
set(fail_on error,warning,info,pedantic)
if(NOT HARDENED)
  set(fail_on error)
endif()
execute_process(COMMAND ${LINTIAN} --pedantic --display-info --fail-on ${fail_on} ${debs}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("lintian:\n${out}${err}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian found something to mend in the packages")
endif()

find_program(APPSTREAMCLI appstreamcli)
if(NOT APPSTREAMCLI)
  message(FATAL_ERROR "appstreamcli is not installed (scripts/setup.sh installs it)")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --pedantic --no-net
    ${WORK_DIR}/root/usr/share/metainfo/com.tallowind.onemorebite.metainfo.xml
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("appstreamcli:\n${out}${err}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the AppStream data does not validate")
endif()
