# Makes the .deb, unpacks it and plays a life with the unpacked program. Arguments: BUILD_DIR,
# CHECK (the stored-life checker of the end-to-end test), SCRIPT, WORK_DIR.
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
file(GLOB debs ${WORK_DIR}/out/onemorebite_*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${WORK_DIR}/out, found: ${debs}")
endif()
# `make package` leaves the package in the build folder.
file(COPY ${debs} DESTINATION ${BUILD_DIR})

run("dpkg-deb -x" dpkg-deb -x ${debs} ${WORK_DIR}/root)
foreach(installed
    usr/games/onemorebite
    usr/share/applications/onemorebite.desktop
    usr/share/metainfo/com.tallowind.onemorebite.metainfo.xml
    usr/share/icons/hicolor/256x256/apps/onemorebite.png
    usr/share/icons/hicolor/16x16/apps/onemorebite.png
    usr/share/onemorebite/assets/artworks/Home.plist
    usr/share/onemorebite/assets/data/food_data.xml
    usr/share/doc/onemorebite/copyright)
  if(NOT EXISTS ${WORK_DIR}/root/${installed})
    message(FATAL_ERROR "the package lacks ${installed}")
  endif()
endforeach()
if(EXISTS ${WORK_DIR}/root/usr/share/onemorebite/assets/artworks/.cache)
  message(FATAL_ERROR "the package carries the art generator's cache")
endif()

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
execute_process(COMMAND ${LINTIAN} --fail-on error ${debs}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("lintian:\n${out}${err}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian found errors in the package")
endif()
