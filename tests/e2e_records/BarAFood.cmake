# Plays lives, then bars a food in the collection. Arguments: HOST, CHECK, ASSETS, SCRIPT,
# WORK_DIR, CLOCK (the game's local time at the start, as --clock takes it).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/data)

function(run_host what)
  execute_process(
    COMMAND ${HOST} --headless --data-dir ${WORK_DIR}/data --clock ${CLOCK} ${ARGN}
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
endfunction()

function(dump_store file)
  execute_process(
    COMMAND ${HOST} --headless --data-dir ${WORK_DIR}/data --dump-store
    RESULT_VARIABLE result
    OUTPUT_FILE ${file}
    ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "--dump-store failed (${result}):\n${err}")
  endif()
endfunction()

function(run_check)
  execute_process(
    COMMAND ${CHECK} ${ARGN}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  message("${out}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${err}")
  endif()
endfunction()

# The lives, the records, the collection and its bonus.
run_host("playing the lives" --seed 7 --scene game --script ${SCRIPT})
dump_store(${WORK_DIR}/played.json)
# A script that finds an affordable food in the grid and bars it.
run_check(plan ${WORK_DIR}/played.json ${ASSETS} ${WORK_DIR}/bar.script)
run_host("barring the food" --scene collection --script ${WORK_DIR}/bar.script)
dump_store(${WORK_DIR}/barred.json)
run_check(verify ${WORK_DIR}/played.json ${WORK_DIR}/barred.json ${ASSETS}
          ${WORK_DIR}/bar.script)
