// The colour layouts of DirectDraw surfaces, and their conversion to and from
// what OpenGL ES takes and gives. ES has neither the BGRA order nor the
// reversed packed types that let desktop OpenGL read DirectDraw's bytes as
// they are, so an ES build converts each upload into an ES layout and reads
// pixels back as RGBA bytes, converted into the surface's layout.
#pragma once

#include "platform/d3d/D3D7.h"

#include <cstddef>
#include <cstdint>

// How a pixel lies in DirectDraw memory, named from the most significant bit
// of the little-endian pixel value down.
enum class PixelLayout : uint8_t { R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, A8R8G8B8, X8R8G8B8 };

// A block of pixels: width x height pixels, rows pitch bytes apart.
struct PixelRows {
    uint8_t *pixels;
    size_t pitch;
};
struct ConstPixelRows {
    const uint8_t *pixels;
    size_t pitch;
};

// Bytes per pixel of the ES layout uploads of that layout take: the packed
// 16-bit types GL_UNSIGNED_SHORT_5_6_5, 5_5_5_1 and 4_4_4_4 (red in the top
// bits), RGBA bytes, or RGB bytes for the layout without alpha.
DWORD EsUploadPixelBytes(PixelLayout layout);

// Converts pixels of layout into its ES upload layout. A layout with an
// unused bit or byte uploads it as opaque.
void ConvertToEsUpload(PixelLayout layout, ConstPixelRows from, PixelRows to, DWORD width, DWORD height);

// Converts pixels read back as RGBA bytes into layout, rounding each channel
// to its nearest value; unused bits and bytes come out set, as desktop OpenGL
// gives them.
void ConvertFromRgba8(PixelLayout layout, ConstPixelRows from, PixelRows to, DWORD width, DWORD height);
