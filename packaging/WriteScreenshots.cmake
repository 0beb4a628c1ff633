# Writes the AppStream data's screenshots (AppStream.cmake) into OUT under the names the
# metainfo lists, ready to be uploaded to the screenshot address. onemorebite-screenshots plays
# every state of the phone frame in each language (a state shows what the ones before it left,
# so all of them are played) and the listed ones are copied out; each is checked to have the
# size the metainfo gives. Arguments: TOOL (onemorebite-screenshots), OUT.
include(${CMAKE_CURRENT_LIST_DIR}/AppStream.cmake)
if(NOT TOOL OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DTOOL=onemorebite-screenshots -DOUT=DIR -P WriteScreenshots.cmake")
endif()
file(REMOVE_RECURSE ${OUT})
set(scratch ${OUT}/.states)
set(count 0)
foreach(lang IN LISTS OMB_SCREENSHOT_LANGS)
  execute_process(
    COMMAND ${TOOL} --frame ${OMB_SCREENSHOT_FRAME} --lang ${lang} --out ${scratch}
            --data-dir ${scratch}/store-${lang}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "onemorebite-screenshots failed in ${lang} (${result}):\n${out}\n${err}")
  endif()
  foreach(name IN LISTS OMB_SCREENSHOTS)
    set(state ${OMB_SCREENSHOT_${name}_STATE})
    set(picture ${scratch}/${OMB_SCREENSHOT_FRAME}_${lang}/${state}.png)
    if(NOT EXISTS ${picture})
      message(FATAL_ERROR "onemorebite-screenshots wrote no ${state} in ${lang} (${picture})")
    endif()
    # A PNG's width and height are the two big-endian numbers after its signature and the
    # header chunk's length and type.
    file(READ ${picture} size HEX OFFSET 16 LIMIT 8)
    string(SUBSTRING "${size}" 0 8 width)
    string(SUBSTRING "${size}" 8 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT width EQUAL OMB_SCREENSHOT_WIDTH OR NOT height EQUAL OMB_SCREENSHOT_HEIGHT)
      message(FATAL_ERROR "${picture} is ${width} x ${height}, not the "
        "${OMB_SCREENSHOT_WIDTH} x ${OMB_SCREENSHOT_HEIGHT} the metainfo says")
    endif()
    omb_screenshot_file(file ${name} ${lang})
    file(COPY_FILE ${picture} ${OUT}/${file})
    math(EXPR count "${count} + 1")
  endforeach()
endforeach()
file(REMOVE_RECURSE ${scratch})
message(STATUS "${count} screenshots in ${OUT}")
