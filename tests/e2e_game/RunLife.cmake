# Plays a life with the host and checks the stored record. Arguments: HOST, CHECK, SCRIPT,
# WORK_DIR, and optionally DEVICE_LANGUAGE (the device's language) with LANGUAGE_CODE (the
# language the life must have been played in).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/data)
set(language_args)
if(DEVICE_LANGUAGE)
  set(language_args --device-language ${DEVICE_LANGUAGE})
endif()

execute_process(
  COMMAND ${HOST} --headless --data-dir ${WORK_DIR}/data --seed 7 --scene game
          --clock 2027-01-02T12:00:00+09:00 --script ${SCRIPT} ${language_args}
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE run_result
  OUTPUT_VARIABLE run_out
  ERROR_VARIABLE run_err)
if(NOT run_result EQUAL 0)
  message(FATAL_ERROR "the run failed (${run_result}):\n${run_out}\n${run_err}")
endif()

execute_process(
  COMMAND ${HOST} --headless --data-dir ${WORK_DIR}/data --dump-store
  RESULT_VARIABLE dump_result
  OUTPUT_FILE ${WORK_DIR}/store.json
  ERROR_VARIABLE dump_err)
if(NOT dump_result EQUAL 0)
  message(FATAL_ERROR "--dump-store failed (${dump_result}):\n${dump_err}")
endif()

execute_process(
  COMMAND ${CHECK} ${WORK_DIR}/store.json ${LANGUAGE_CODE}
  RESULT_VARIABLE check_result
  OUTPUT_VARIABLE check_out
  ERROR_VARIABLE check_err)
message("${check_out}")
if(NOT check_result EQUAL 0)
  message(FATAL_ERROR "the stored life is wrong:\n${check_err}\nrun log:\n${run_err}")
endif()
