// JPEG files made in memory with TurboJPEG, for the image tests.
#pragma once

#include <cstdint>
#include <vector>

enum class JpegKind { Baseline, Progressive, Grayscale, Cmyk };

// An image of width x height filled with one colour (red, green, blue), or,
// with gradient set, a left-to-right red ramp over that colour.
std::vector<uint8_t> MakeJpeg(int width, int height, JpegKind kind, uint8_t red, uint8_t green, uint8_t blue,
                              bool gradient = false);
