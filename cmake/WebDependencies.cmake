# The web build's libraries: zlib, libjpeg-turbo, mpg123, libopenmpt and SDL2
# built for WebAssembly by scripts/web-deps.sh into one prefix. OpenGL ES 3
# (WebGL 2) comes with emscripten itself. The setup dialog's Dear ImGui
# presenter, FreeType text, PNG capture and the FFmpeg recorder stay native:
# the page takes their place (platform/web/).
set(VELTRA_WEB_PREFIX "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Where scripts/web-deps.sh installed the web build's libraries")

# The installed package carries copies of these archives in its own folder
# (Install.cmake), so that an installed prefix links on its own, wherever it
# is moved.
set(VELTRA_WEB_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/VeltraDX7)
set(VELTRA_WEB_ARCHIVES)

add_library(veltra_platform_deps INTERFACE)
set_target_properties(veltra_platform_deps PROPERTIES EXPORT_NAME WebLibraries)
foreach(library SDL2 turbojpeg openmpt mpg123 z)
  set(archive "${VELTRA_WEB_PREFIX}/lib/lib${library}.a")
  if(NOT EXISTS "${archive}")
    message(FATAL_ERROR "${archive} is missing: run scripts/web-deps.sh first")
  endif()
  list(APPEND VELTRA_WEB_ARCHIVES "${archive}")
  target_link_libraries(veltra_platform_deps INTERFACE
    "$<BUILD_INTERFACE:${archive}>"
    "$<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${VELTRA_WEB_INSTALL_LIBDIR}/lib${library}.a>")
endforeach()
target_include_directories(veltra_platform_deps INTERFACE
  "$<BUILD_INTERFACE:${VELTRA_WEB_PREFIX}/include>" "$<BUILD_INTERFACE:${VELTRA_WEB_PREFIX}/include/SDL2>")
# Exceptions are caught by the engine (its loaders throw and the entry points
# catch); emscripten leaves them off unless asked.
target_compile_options(veltra_platform_deps INTERFACE -fexceptions)
target_link_options(veltra_platform_deps INTERFACE -fexceptions
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
# SDL2's audio calls two of emscripten's own script functions, which
# emscripten's SDL2 port asks the link for; this SDL2 is built from Debian's
# source, so they are asked for here. Without them, opening the browser's
# sound output fails ("autoResumeAudioContext is not defined"). Their names
# begin with $, which CMake cannot pass to the shell unharmed: emcc reads
# them from a file (installed beside the page).
target_link_options(veltra_platform_deps INTERFACE "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@$<BUILD_INTERFACE:\
${PROJECT_SOURCE_DIR}/platform/web>$<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${CMAKE_INSTALL_DATADIR}/VeltraDX7>\
/sdl-audio-functions.txt")
