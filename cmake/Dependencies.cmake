# System libraries, all from Debian packages (tools/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc imgcodecs objdetect videoio freetype)
find_package(ICU REQUIRED COMPONENTS uc i18n)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
pkg_check_modules(OPENJPEG REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
# Chip reading: PC/SC transport and the PACE key agreement. Only the PC/SC
# sources need its include folder (see ardenlume_pcsc_sources).
pkg_check_modules(PCSC REQUIRED IMPORTED_TARGET libpcsclite)
pkg_check_modules(EAC REQUIRED IMPORTED_TARGET libeac)
find_package(ZXing QUIET)
if(NOT ZXing_FOUND)
  pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET zxing)
endif()

# The one list of libraries the kit links; tests and tools that reach into the
# kit's internals link the same list through ardenlume_deps.
set(ARDENLUME_DEP_LIBS
  Threads::Threads OpenSSL::SSL OpenSSL::Crypto CURL::libcurl
  nlohmann_json::nlohmann_json ${OpenCV_LIBS} ICU::uc ICU::i18n
  PkgConfig::TURBOJPEG PkgConfig::TESSERACT PkgConfig::OPENJPEG PkgConfig::PNG PkgConfig::FFMPEG
  ${PCSC_LINK_LIBRARIES} ${EAC_LINK_LIBRARIES})
if(TARGET ZXing::ZXing)
  list(APPEND ARDENLUME_DEP_LIBS ZXing::ZXing)
else()
  list(APPEND ARDENLUME_DEP_LIBS PkgConfig::ZXING)
endif()
add_library(ardenlume_deps INTERFACE)
target_link_libraries(ardenlume_deps INTERFACE ${ARDENLUME_DEP_LIBS})
target_include_directories(ardenlume_deps SYSTEM INTERFACE ${OpenCV_INCLUDE_DIRS})

# The PC/SC headers include each other by bare name.
function(ardenlume_pcsc_sources)
  set_source_files_properties(${ARGN} PROPERTIES INCLUDE_DIRECTORIES "${PCSC_INCLUDE_DIRS}")
endfunction()
