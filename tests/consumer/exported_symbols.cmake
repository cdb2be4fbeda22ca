# The shared library exports its public API and nothing of its internals or
# of the libraries it uses.
execute_process(COMMAND nm -DC --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed: ${rc}")
endif()
set(public
  "ardenlume::ArdenlumeError::errorCode() const"
  "ardenlume::setLogSink("
  "ardenlume::platform::makeDefaultEnvironment()"
  "ardenlume::platform::requireMembers("
  "ardenlume::platform::Image::region(int, int, int, int) const"
  "vtable for ardenlume::platform::FileSystem"
  "typeinfo for ardenlume::platform::FileSystem")
set(internal
  "ardenlume::APIService::"
  "ardenlume::Log::"
  "ardenlume::DataGroup"
  "ardenlume::platform::imageFromMat"
  "ardenlume::platform::kitResourceDirectory"
  "ardenlume::cropFace"
  "nlohmann::"
  "cv::"
  "tesseract::")
foreach(name ${public})
  string(FIND "${symbols}" "${name}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "public symbol not exported: ${name}")
  endif()
endforeach()
foreach(name ${internal})
  string(FIND "${symbols}" "${name}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "internal symbol exported: ${name}")
  endif()
endforeach()
