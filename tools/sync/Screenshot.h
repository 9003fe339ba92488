// The frame just drawn, read back from OpenGL's back buffer into a PNG file
// (the test mode's screenshots).
#pragma once

#include <string>

// False when the pixels could not be read or the file written.
bool SaveFramePng(int width, int height, const std::string &path);
