option(ARDENLUME_WERROR "Treat compiler warnings as errors (on in CI: make test)" OFF)

function(ardenlume_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wno-missing-field-initializers)
  if(ARDENLUME_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
