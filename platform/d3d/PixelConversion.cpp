/*
 * Converts rectangles of pixels row by row between the DirectDraw pixel layouts and what OpenGL
 * takes or gives. ConvertToEsUpload turns each layout into the form an OpenGL ES upload reads,
 * EsUploadPixelBytes telling how many bytes each converted pixel takes; ConvertFromRgba8 packs
 * RGBA bytes, as read back, into a layout. Both walk source and target by their own pitches
 * through EachPixel, and 16-bit layouts go through Load16 and Store16 as native-order words.
 */
#include "platform/d3d/PixelConversion.h"

#include <cstring>

namespace {

// memcpy reads a value at any alignment, as pixel rows need not be aligned.
uint16_t Load16(const uint8_t *at)
{
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void Store16(uint8_t *at, uint16_t value)
{
    std::memcpy(at, &value, sizeof value);
}

// An 8-bit channel rounded to the nearest of the values 0..max.
uint32_t Narrow(uint8_t channel, uint32_t max)
{
    // For 200 in 5 bits: (200 × 31 + 127) / 255 = 24, the nearest to 24.3; 255 gives 31 and 0
    // gives 0.
    return (channel * max + 127u) / 255u;
}

// Applies convert to each pixel, reading sourceBytes and writing targetBytes per pixel.
template <typename Convert>
void EachPixel(ConstPixelRows from, PixelRows to, DWORD width, DWORD height, DWORD sourceBytes, DWORD targetBytes,
               Convert convert)
{
    for (DWORD row = 0; row < height; ++row) {
        // Rows are reached through each side's own pitch, so padding past width is never read or
        // written.
        const uint8_t *source = from.pixels + row * from.pitch;
        uint8_t *target = to.pixels + row * to.pitch;
        for (DWORD x = 0; x < width; ++x, source += sourceBytes, target += targetBytes)
            convert(source, target);
    }
}

// Applies convert to each 16-bit pixel value.
template <typename Convert>
void EachPixel16(ConstPixelRows from, PixelRows to, DWORD width, DWORD height, Convert convert)
{
    EachPixel(from, to, width, height, 2, 2,
              [&convert](const uint8_t *source, uint8_t *target) { Store16(target, convert(Load16(source))); });
}

uint16_t PackRgb565(const uint8_t *rgba)
{
    // Pure red 255, 0, 0 packs as 31 << 11 = 0xF800.
    return static_cast<uint16_t>(Narrow(rgba[0], 31) << 11 | Narrow(rgba[1], 63) << 5 | Narrow(rgba[2], 31));
}

uint16_t PackArgb1555(const uint8_t *rgba, uint32_t alpha)
{
    return static_cast<uint16_t>(alpha << 15 | Narrow(rgba[0], 31) << 10 | Narrow(rgba[1], 31) << 5 |
                                 Narrow(rgba[2], 31));
}

uint16_t PackArgb4444(const uint8_t *rgba)
{
    return static_cast<uint16_t>(Narrow(rgba[3], 15) << 12 | Narrow(rgba[0], 15) << 8 | Narrow(rgba[1], 15) << 4 |
                                 Narrow(rgba[2], 15));
}

} // namespace

DWORD EsUploadPixelBytes(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::A8R8G8B8:
        return 4;
    case PixelLayout::X8R8G8B8:
        return 3;
    default:
        // The 16-bit layouts stay two bytes a pixel.
        return 2;
    }
}

void ConvertToEsUpload(PixelLayout layout, ConstPixelRows from, PixelRows to, DWORD width, DWORD height)
{
    switch (layout) {
    case PixelLayout::R5G6B5:
        EachPixel16(from, to, width, height, [](uint16_t v) { return v; });
        return;
    case PixelLayout::X1R5G5B5:
        // The colour shifts up one bit and the low bit, the alpha, is set: 0x7FFF becomes 0xFFFF.
        EachPixel16(from, to, width, height, [](uint16_t v) { return static_cast<uint16_t>(v << 1 | 1u); });
        return;
    case PixelLayout::A1R5G5B5:
        // Rotating left one bit moves alpha from the top bit to the bottom.
        EachPixel16(from, to, width, height, [](uint16_t v) { return static_cast<uint16_t>(v << 1 | v >> 15); });
        return;
    case PixelLayout::A4R4G4B4:
        // Rotating left four bits turns ARGB nibbles into RGBA: 0xF123 becomes 0x123F.
        EachPixel16(from, to, width, height, [](uint16_t v) { return static_cast<uint16_t>(v << 4 | v >> 12); });
        return;
    case PixelLayout::A8R8G8B8:
        // The little-endian ARGB word lies in memory as B, G, R, A, which is reordered to R, G, B,
        // A.
        EachPixel(from, to, width, height, 4, 4, [](const uint8_t *bgra, uint8_t *rgba) {
            rgba[0] = bgra[2];
            rgba[1] = bgra[1];
            rgba[2] = bgra[0];
            rgba[3] = bgra[3];
        });
        return;
    case PixelLayout::X8R8G8B8:
        // The unused byte is dropped, leaving three bytes a pixel.
        EachPixel(from, to, width, height, 4, 3, [](const uint8_t *bgrx, uint8_t *rgb) {
            rgb[0] = bgrx[2];
            rgb[1] = bgrx[1];
            rgb[2] = bgrx[0];
        });
        return;
    }
}

void ConvertFromRgba8(PixelLayout layout, ConstPixelRows from, PixelRows to, DWORD width, DWORD height)
{
    auto each16 = [&](auto pack) {
        EachPixel(from, to, width, height, 4, 2,
                  [&pack](const uint8_t *rgba, uint8_t *target) { Store16(target, pack(rgba)); });
    };
    switch (layout) {
    case PixelLayout::R5G6B5:
        each16(PackRgb565);
        return;
    case PixelLayout::X1R5G5B5:
        // An X1 layout's top bit is written as 1.
        each16([](const uint8_t *rgba) { return PackArgb1555(rgba, 1); });
        return;
    case PixelLayout::A1R5G5B5:
        // One-bit alpha is 1 from 128 up: (128 + 127) / 255 = 1, while (127 + 127) / 255 = 0.
        each16([](const uint8_t *rgba) { return PackArgb1555(rgba, Narrow(rgba[3], 1)); });
        return;
    case PixelLayout::A4R4G4B4:
        each16(PackArgb4444);
        return;
    case PixelLayout::A8R8G8B8:
    case PixelLayout::X8R8G8B8: {
        const bool opaque = layout == PixelLayout::X8R8G8B8;
        EachPixel(from, to, width, height, 4, 4, [opaque](const uint8_t *rgba, uint8_t *bgra) {
            bgra[0] = rgba[2];
            bgra[1] = rgba[1];
            bgra[2] = rgba[0];
            // A layout without alpha gets 0xFF there, whatever was read.
            bgra[3] = opaque ? 0xFF : rgba[3];
        });
        return;
    }
    }
}
