# What `cmake --install` puts into the prefix: the header, the shared library
# with its version and soname, the CMake package (find_package(VeltraDX7)
# gives the imported targets VeltraDX7::VeltraDX7 and VeltraDX7::VeltraSync,
# the sync library), the pkg-config files VeltraDX7.pc and VeltraSync.pc and
# the engine's data (the lens-flare image) under
# share/VeltraDX7. The tools install themselves from their folders.
include(CMakePackageConfigHelpers)

set(VELTRA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VeltraDX7)
set(VELTRA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/VeltraDX7)

install(TARGETS VeltraDX7 VeltraSync EXPORT VeltraDX7Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT VeltraDX7Targets
  NAMESPACE VeltraDX7::
  DESTINATION ${VELTRA_INSTALL_CMAKEDIR})

configure_package_config_file(cmake/VeltraDX7Config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/VeltraDX7Config.cmake
  INSTALL_DESTINATION ${VELTRA_INSTALL_CMAKEDIR}
  PATH_VARS VELTRA_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VeltraDX7ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/VeltraDX7Config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/VeltraDX7ConfigVersion.cmake
  DESTINATION ${VELTRA_INSTALL_CMAKEDIR})

# The pkg-config file finds the prefix from its own place, so that a copy
# installed with `cmake --install --prefix` anywhere works.
file(RELATIVE_PATH VELTRA_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VELTRA_PC_TO_PREFIX "${VELTRA_PC_TO_PREFIX}")
configure_file(cmake/VeltraDX7.pc.in ${CMAKE_CURRENT_BINARY_DIR}/VeltraDX7.pc @ONLY)
configure_file(cmake/VeltraSync.pc.in ${CMAKE_CURRENT_BINARY_DIR}/VeltraSync.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VeltraDX7.pc ${CMAKE_CURRENT_BINARY_DIR}/VeltraSync.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES data/flare.jpg DESTINATION ${VELTRA_INSTALL_DATADIR})
