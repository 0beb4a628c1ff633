# Makes the .deb, unpacks it and plays a life with the unpacked program. Arguments: BUILD_DIR,
# CHECK (the stored-life checker of the end-to-end test), SCRIPT, WORK_DIR, HARDENED (ON when
# the program is built with Debian's hardening flags).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/root ${WORK_DIR}/data)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
endfunction()

run("cpack" cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/out)
file(GLOB debs ${WORK_DIR}/out/onemorebite*.deb)
file(GLOB game_deb ${WORK_DIR}/out/onemorebite_*.deb)
file(GLOB data_deb ${WORK_DIR}/out/onemorebite-data_*_all.deb)
list(LENGTH debs count)
if(NOT count EQUAL 2 OR NOT game_deb OR NOT data_deb)
  message(FATAL_ERROR "expected the game's and the data's packages in ${WORK_DIR}/out, found: ${debs}")
endif()
# `make package` leaves the packages in the build folder.
file(COPY ${debs} DESTINATION ${BUILD_DIR})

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

# Run from a folder with no assets of its own, so only the installed ones can be found.
set(program ${WORK_DIR}/root/usr/games/onemorebite)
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
