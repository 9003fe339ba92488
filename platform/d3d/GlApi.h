// The OpenGL API as this layer calls it. By default OpenGL 3.3 core: the
// system's core-profile header with prototypes, linked against the system's
// libGL (GLVND dispatches to whichever context is current, EGL or the window
// system's). With VELTRA_GLES, OpenGL ES 3.0 (WebGL 2 on the web): the same
// calls minus what ES lacks; the places that differ test VELTRA_GLES.
#pragma once

#ifdef VELTRA_GLES
#include <GLES3/gl3.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GLES2/gl2ext.h>
// The anisotropic filtering extension's names, shared with desktop OpenGL.
#define GL_TEXTURE_MAX_ANISOTROPY GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif

// The lines every shader of this layer starts with: the GLSL version and, for
// ES, the precision fragment shaders have no default for.
#ifdef VELTRA_GLES
inline constexpr char kGlslPrologue[] = "#version 300 es\nprecision highp float;\n";
inline constexpr char kGlApiName[] = "OpenGL ES 3.0";
#else
inline constexpr char kGlslPrologue[] = "#version 330 core\n";
inline constexpr char kGlApiName[] = "OpenGL 3.3";
#endif
