// The OpenGL 3.3 core API as this layer calls it: the system's core-profile
// header with prototypes, linked against the system's libGL (GLVND dispatches
// to whichever context is current, EGL or the window system's).
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
