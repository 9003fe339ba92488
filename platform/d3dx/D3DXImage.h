// Images of 8-bit red, green, blue and alpha for D3DX's copies: reading and
// writing the pixels of any RGB surface format through its masks, scaling
// with a point or linear filter and halving for mipmaps.
#pragma once

#include "platform/d3d/D3D7.h"

#include <cstdint>
#include <vector>

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // r, g, b, a per pixel, top row first

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4) {}
    uint8_t *at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t *at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// True for formats these functions can read and write: RGB, 16, 24 or 32 bits.
bool SupportedPixelFormat(const DDPIXELFORMAT &format);

// Reads a width x height block at memory (rows pitch bytes apart); a format
// without alpha reads opaque.
RgbaImage ReadPixels(const uint8_t *memory, LONG pitch, int width, int height, const DDPIXELFORMAT &format);
void WritePixels(const RgbaImage &image, uint8_t *memory, LONG pitch, const DDPIXELFORMAT &format);

// Scales image to width x height; linear interpolates between texel centres.
RgbaImage Resample(const RgbaImage &image, int width, int height, bool linear);
// The next mipmap level: half the size (at least 1); linear averages each 2x2
// block, point takes its top-left pixel.
RgbaImage HalfSize(const RgbaImage &image, bool linear);
