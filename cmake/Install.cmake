# What `cmake --install` puts into the prefix: the header, the shared library
# with its version and soname, the CMake package (find_package(VeltraDX7)
# gives the imported targets VeltraDX7::VeltraDX7 and VeltraDX7::VeltraSync,
# the sync library), the pkg-config files VeltraDX7.pc and VeltraSync.pc and
# the engine's data (the lens-flare image) under
# share/VeltraDX7. The tools install themselves from their folders.
#
# Built for the web, the prefix holds the static library instead, copies of
# the web libraries it links (lib/VeltraDX7/), the page around a host
# (share/VeltraDX7/page.html) and veltra_add_web_page in the CMake package;
# no pkg-config file, since a page needs the package's link options.
include(CMakePackageConfigHelpers)

set(VELTRA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VeltraDX7)
set(VELTRA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/VeltraDX7)

set(VELTRA_INSTALL_TARGETS VeltraDX7 VeltraSync)
if(EMSCRIPTEN)
  list(APPEND VELTRA_INSTALL_TARGETS veltra_platform_deps)
endif()
install(TARGETS ${VELTRA_INSTALL_TARGETS} EXPORT VeltraDX7Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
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

install(FILES data/flare.jpg DESTINATION ${VELTRA_INSTALL_DATADIR})

if(EMSCRIPTEN)
  # The archives themselves, not the links the libraries' cache may hold.
  foreach(archive IN LISTS VELTRA_WEB_ARCHIVES)
    get_filename_component(archive_file "${archive}" REALPATH)
    get_filename_component(archive_name "${archive}" NAME)
    install(FILES "${archive_file}" DESTINATION ${VELTRA_WEB_INSTALL_LIBDIR} RENAME ${archive_name})
  endforeach()
  install(FILES platform/web/page.html platform/web/sdl-audio-functions.txt DESTINATION ${VELTRA_INSTALL_DATADIR})
  install(FILES cmake/VeltraDX7WebPage.cmake DESTINATION ${VELTRA_INSTALL_CMAKEDIR})
  return()
endif()

# The pkg-config file finds the prefix from its own place, so that a copy
# installed with `cmake --install --prefix` anywhere works.
file(RELATIVE_PATH VELTRA_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VELTRA_PC_TO_PREFIX "${VELTRA_PC_TO_PREFIX}")
configure_file(cmake/VeltraDX7.pc.in ${CMAKE_CURRENT_BINARY_DIR}/VeltraDX7.pc @ONLY)
configure_file(cmake/VeltraSync.pc.in ${CMAKE_CURRENT_BINARY_DIR}/VeltraSync.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VeltraDX7.pc ${CMAKE_CURRENT_BINARY_DIR}/VeltraSync.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
