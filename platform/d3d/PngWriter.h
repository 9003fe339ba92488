// Writes an 8-bit RGB PNG file from rows of 4-byte RGBA pixels, top row first
// (alpha is dropped: the back buffer has none).
#pragma once

#include <cstdint>

bool WritePng(const char *path, int width, int height, const uint8_t *rgba);
