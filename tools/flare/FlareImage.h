// The engine's own lens-flare image: a soft white glow on black, brightest at
// the centre and fading to nothing before the edges, so that the flare drawn
// additively shows no square.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kFlareSide = 128;

// The glow's brightness (0 to 255) at pixel (x, y).
uint8_t FlareBrightness(int x, int y);
// The whole image as rows of red, green, blue bytes, top row first.
std::vector<uint8_t> FlarePixels();
// The image as a baseline JPEG without chroma subsampling; empty when the
// encoder fails.
std::vector<uint8_t> FlareJpeg();

// Rows of red, green, blue bytes, top row first, as such a JPEG; empty when
// the encoder fails.
std::vector<uint8_t> EncodeRgbJpeg(const std::vector<uint8_t> &pixels, int width, int height);
