# Runs `ardenlume-demo passport --verbose` and checks that standard output is
# the one JSON document of the delegate call, describing a read passport
# whose chip passed passive authentication, however much is logged.
# The demo runs with a temporary folder of its own, which it must leave empty.
file(REMOVE_RECURSE ${TMP_DIR})
file(MAKE_DIRECTORY ${TMP_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${TMP_DIR} ${DEMO} passport --verbose --out ${WORK_DIR}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ardenlume-demo exited with ${rc}\n${err}")
endif()
string(JSON code ERROR_VARIABLE json_error GET "${out}" finalResult errorCode)
if(json_error)
  message(FATAL_ERROR "standard output is not JSON (${json_error}):\n${out}")
endif()
string(JSON text GET "${out}" finalResult message)
string(JSON match GET "${out}" forgeryResult mrzMatch)
string(JSON passive GET "${out}" forgeryResult passiveAuthentication)
string(JSON check GET "${out}" electronicResult verification chipCheckResult)
string(JSON chip_face GET "${out}" savedImages chipFace)
if(NOT code EQUAL 1 OR NOT text STREQUAL "Document scanned successfully" OR NOT match EQUAL 1
   OR NOT passive STREQUAL "passed" OR NOT check STREQUAL "Verified" OR NOT EXISTS "${chip_face}")
  message(FATAL_ERROR "unexpected outcome:\n${out}")
endif()
# The log went to standard error, at every level.
string(FIND "${err}" "Verifying Document Reader status" logged)
if(logged EQUAL -1)
  message(FATAL_ERROR "no log lines on standard error:\n${err}")
endif()
file(GLOB left_behind ${TMP_DIR}/*)
if(left_behind)
  message(FATAL_ERROR "the demo left scratch files behind: ${left_behind}")
endif()
