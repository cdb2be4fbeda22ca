# Runs `ardenlume-demo ${ARGS}` with a temporary folder of its own and checks
# that the run, however it ended, left nothing behind there.
file(REMOVE_RECURSE ${TMP_DIR})
file(MAKE_DIRECTORY ${TMP_DIR})
separate_arguments(arguments UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${TMP_DIR} ${DEMO} ${arguments}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 240)
if(NOT rc EQUAL ${EXPECTED_STATUS})
  message(FATAL_ERROR "ardenlume-demo exited with ${rc}, not ${EXPECTED_STATUS}\n${err}")
endif()
file(GLOB_RECURSE left_behind LIST_DIRECTORIES true ${TMP_DIR}/*)
if(left_behind)
  message(FATAL_ERROR "the demo left scratch files behind: ${left_behind}")
endif()
