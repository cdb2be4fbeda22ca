# Installs the built kit into a scratch prefix, then configures, builds and
# runs a tiny host project that finds it with find_package(ardenlume). With
# MOVE set the install folder is moved elsewhere first: the package and the
# kit's resources must be found from wherever the install now is.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
set(prefix ${WORK_DIR}/prefix)
if(MOVE)
  file(RENAME ${WORK_DIR}/prefix ${WORK_DIR}/moved-elsewhere)
  set(prefix ${WORK_DIR}/moved-elsewhere)
endif()
set(flags "")
# A sanitized kit needs its runtime in the host program too.
if(SANITIZE)
  set(flags "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined")
elseif(TSAN)
  set(flags "-DCMAKE_CXX_FLAGS=-fsanitize=thread" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer/project -B ${WORK_DIR}/build
  -DCMAKE_PREFIX_PATH=${prefix} ${flags} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "build failed: ${rc}")
endif()
# Without ARDENLUME_RESOURCES, so only the library's own location can lead
# to the resources.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=ARDENLUME_RESOURCES ${WORK_DIR}/build/consumer
  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "ardenlume 1.3.1 -1 .* half 4 resources found")
  message(FATAL_ERROR "consumer run failed: ${rc} ${out}")
endif()
message(STATUS "consumer printed: ${out}")
