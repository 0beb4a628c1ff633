# A first session from a fresh data directory, then a second launch of the same directory, then
# the store dump; the checker reads what the scripts wrote. Arguments: HOST, CHECK, SCRIPT,
# SECOND_SCRIPT, WORK_DIR.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/data)

function(run_host name)
  execute_process(COMMAND ${HOST} ${ARGN}
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the ${name} failed (${result}):\n${out}\n${err}")
  endif()
  set(run_log "${run_log}\n${name}:\n${err}" PARENT_SCOPE)
endfunction()

# A German device, so the consent dialog comes first; it is answered yes on the command line.
# The game's clock is set, so the session is the same at any hour.
run_host("first session" --headless --data-dir ${WORK_DIR}/data --seed 7 --country DE
  --consent-answer yes --clock 2027-01-02T12:00:00+09:00 --script ${SCRIPT})
run_host("second launch" --headless --data-dir ${WORK_DIR}/data --country DE
  --clock 2027-01-02T12:10:00+09:00 --script ${SECOND_SCRIPT})

execute_process(COMMAND ${HOST} --headless --data-dir ${WORK_DIR}/data --dump-store
  RESULT_VARIABLE dump_result OUTPUT_FILE ${WORK_DIR}/store.json ERROR_VARIABLE dump_err)
if(NOT dump_result EQUAL 0)
  message(FATAL_ERROR "--dump-store failed (${dump_result}):\n${dump_err}")
endif()

# A stored 1 alone cannot tell an answered question from a silent grant: the desktop's Java
# part says on its log when it answered the dialog. The first session in Germany must be asked;
# the second launch, whose consent is known, must not be asked again.
string(FIND "${run_log}" "\nsecond launch:" second_at)
string(SUBSTRING "${run_log}" 0 ${second_at} first_log)
string(SUBSTRING "${run_log}" ${second_at} -1 second_log)
if(NOT first_log MATCHES "consent answered 1 without a dialog")
  message(FATAL_ERROR "the first session in Germany was never asked for its consent:${run_log}")
endif()
if(second_log MATCHES "consent answered")
  message(FATAL_ERROR "the second launch asked for the consent again:${run_log}")
endif()

execute_process(COMMAND ${CHECK} ${WORK_DIR}
  RESULT_VARIABLE check_result OUTPUT_VARIABLE check_out ERROR_VARIABLE check_err)
message("${check_out}")
if(NOT check_result EQUAL 0)
  message(FATAL_ERROR "the session went wrong:\n${check_err}\nrun log:${run_log}")
endif()
