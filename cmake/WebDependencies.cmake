# The web build's libraries: zlib, libjpeg-turbo, mpg123, libopenmpt and SDL2
# built for WebAssembly by scripts/web-deps.sh into one prefix. OpenGL ES 3
# (WebGL 2) comes with emscripten itself. The setup dialog's Dear ImGui
# presenter, FreeType text, PNG capture and the FFmpeg recorder stay native:
# the page takes their place (platform/web/).
set(VELTRA_WEB_PREFIX "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Where scripts/web-deps.sh installed the web build's libraries")

add_library(veltra_platform_deps INTERFACE)
foreach(library SDL2 turbojpeg openmpt mpg123 z)
  set(archive "${VELTRA_WEB_PREFIX}/lib/lib${library}.a")
  if(NOT EXISTS "${archive}")
    message(FATAL_ERROR "${archive} is missing: run scripts/web-deps.sh first")
  endif()
  target_link_libraries(veltra_platform_deps INTERFACE "${archive}")
endforeach()
target_include_directories(veltra_platform_deps INTERFACE
  "${VELTRA_WEB_PREFIX}/include" "${VELTRA_WEB_PREFIX}/include/SDL2")
# Exceptions are caught by the engine (its loaders throw and the entry points
# catch); emscripten leaves them off unless asked.
target_compile_options(veltra_platform_deps INTERFACE -fexceptions)
target_link_options(veltra_platform_deps INTERFACE -fexceptions
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
