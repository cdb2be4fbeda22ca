# Runs `ardenlume-demo idcard --country ${COUNTRY}` and checks that the whole
# two-sided flow ends in one successful delegate call with the crops saved and,
# for Qatar, the face check against the embedded sandbox.
# The demo runs with a temporary folder of its own, which it must leave empty.
file(REMOVE_RECURSE ${TMP_DIR})
file(MAKE_DIRECTORY ${TMP_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${TMP_DIR} ${DEMO} idcard --country ${COUNTRY} --out ${WORK_DIR}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ardenlume-demo exited with ${rc}\n${err}")
endif()
string(JSON code GET "${out}" finalResult errorCode)
string(JSON text GET "${out}" finalResult message)
string(JSON front GET "${out}" savedImages front)
string(JSON back GET "${out}" savedImages back)
if(NOT code EQUAL 1 OR NOT text STREQUAL "Document scanned successfully" OR NOT EXISTS "${front}"
   OR NOT EXISTS "${back}")
  message(FATAL_ERROR "unexpected outcome:\n${out}")
endif()
string(FIND "${err}" "POST /MatchImageImage -> 200" matched)
if(COUNTRY STREQUAL "QAT" AND matched EQUAL -1)
  message(FATAL_ERROR "no face check for a Qatar card:\n${err}")
endif()
if(NOT COUNTRY STREQUAL "QAT" AND NOT matched EQUAL -1)
  message(FATAL_ERROR "a face check for another country:\n${err}")
endif()
file(GLOB left_behind ${TMP_DIR}/*)
if(left_behind)
  message(FATAL_ERROR "the demo left scratch files behind: ${left_behind}")
endif()
