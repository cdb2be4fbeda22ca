include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS ardenlume EXPORT ardenlumeTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/ardenlume DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ardenlume/resources)
install(EXPORT ardenlumeTargets NAMESPACE ardenlume::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ardenlume)

configure_package_config_file(cmake/ardenlumeConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/ardenlumeConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ardenlume)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ardenlumeConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/ardenlumeConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/ardenlumeConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ardenlume)
