# Every library the platform layer is built on comes from Debian packages
# (scripts/setup.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
# The OpenGL layer is built for OpenGL 3.3 core (libGL) or, with VELTRA_GLES,
# for OpenGL ES 3.0 (libGLESv2).
if(VELTRA_GLES)
  set(VELTRA_GL_PACKAGE glesv2)
else()
  set(VELTRA_GL_PACKAGE gl)
endif()
pkg_check_modules(VELTRA_PKGS REQUIRED IMPORTED_TARGET
  sdl2 egl ${VELTRA_GL_PACKAGE} libturbojpeg libopenmpt libmpg123 freetype2 fontconfig libpng)

# Debian's Dear ImGui ships a static library with the SDL2 and OpenGL3 back ends;
# it is built against Debian's stb (font packing and rasterising), linked here.
find_library(IMGUI_LIBRARY imgui REQUIRED)
find_library(STB_LIBRARY stb REQUIRED)
find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)

add_library(veltra_platform_deps INTERFACE)
target_include_directories(veltra_platform_deps INTERFACE ${IMGUI_INCLUDE_DIR})
target_link_libraries(veltra_platform_deps INTERFACE
  PkgConfig::VELTRA_PKGS ${IMGUI_LIBRARY} ${STB_LIBRARY} ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
# ImGui's static library keeps default visibility: keep its names out of the
# shared library's exports.
target_link_options(veltra_platform_deps INTERFACE "LINKER:--exclude-libs,libimgui.a")
