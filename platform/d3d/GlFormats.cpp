/*
 * Holds the driver's color and depth format tables and matches DirectDraw pixel formats against
 * them. Each color entry pairs a DDPIXELFORMAT with a layout, a GL internal format, a GL format
 * and type, and bytes per pixel. Each depth entry pairs a format with its GL depth format and a
 * stencil flag. Lookups compare fields exactly and return the first match or null. DisplayFormat
 * selects entries by their position in the color table, and DisplayModeDesc builds mode
 * descriptions from that choice and RowPitch.
 */
#include "platform/d3d/GlFormats.h"

#include "platform/d3d/PixelFormat.h"

namespace {

// 16-bit formats and formats with alpha come first: the engine takes 32-bit
// formats without alpha only, so the others are there for it to pass over.
#ifdef VELTRA_GLES
// OpenGL ES has no 5-bit format without alpha: X1R5G5B5 is stored with an
// alpha bit that uploads set.
const ColorFormat kTextureFormats[] = {
    {RgbPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0), PixelLayout::R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {RgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F, 0), PixelLayout::X1R5G5B5, GL_RGB5_A1, GL_RGBA,
     GL_UNSIGNED_SHORT_5_5_5_1, 2},
    {RgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000), PixelLayout::A1R5G5B5, GL_RGB5_A1, GL_RGBA,
     GL_UNSIGNED_SHORT_5_5_5_1, 2},
    {RgbPixelFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000), PixelLayout::A4R4G4B4, GL_RGBA4, GL_RGBA,
     GL_UNSIGNED_SHORT_4_4_4_4, 2},
    {RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u), PixelLayout::A8R8G8B8, GL_RGBA8, GL_RGBA,
     GL_UNSIGNED_BYTE, 4},
    {RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0), PixelLayout::X8R8G8B8, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 4},
};
#else
// On desktop GL, GL_BGRA with the reversed packed types reads D3D's little-endian ARGB words as
// they are, so uploads need no conversion here.
const ColorFormat kTextureFormats[] = {
    {RgbPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0), PixelLayout::R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {RgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F, 0), PixelLayout::X1R5G5B5, GL_RGB5, GL_BGRA,
     GL_UNSIGNED_SHORT_1_5_5_5_REV, 2},
    {RgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000), PixelLayout::A1R5G5B5, GL_RGB5_A1, GL_BGRA,
     GL_UNSIGNED_SHORT_1_5_5_5_REV, 2},
    {RgbPixelFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000), PixelLayout::A4R4G4B4, GL_RGBA4, GL_BGRA,
     GL_UNSIGNED_SHORT_4_4_4_4_REV, 2},
    {RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u), PixelLayout::A8R8G8B8, GL_RGBA8, GL_BGRA,
     GL_UNSIGNED_INT_8_8_8_8_REV, 4},
    {RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0), PixelLayout::X8R8G8B8, GL_RGB8, GL_BGRA,
     GL_UNSIGNED_INT_8_8_8_8_REV, 4},
};
#endif

// The two 32-bit entries differ in Z mask: all 32 bits gives the float depth format, while
// 0x00FFFFFF with an 8-bit stencil gives depth-stencil, the only entry whose flag is true.
const DepthFormat kDepthFormats[] = {
    {DepthPixelFormat(16, 0xFFFF, 0, 0), GL_DEPTH_COMPONENT16, false},
    {DepthPixelFormat(24, 0xFFFFFF, 0, 0), GL_DEPTH_COMPONENT24, false},
    {DepthPixelFormat(32, 0xFFFFFFFFu, 0, 0), GL_DEPTH_COMPONENT32F, false},
    {DepthPixelFormat(32, 0x00FFFFFF, 8, 0xFF000000u), GL_DEPTH24_STENCIL8, true},
};

// Flags, bit count and all four masks must match. X1R5G5B5 and A1R5G5B5 differ only in the alpha
// mask, so each finds its own entry.
bool SameColor(const DDPIXELFORMAT &a, const DDPIXELFORMAT &b)
{
    return a.dwFlags == b.dwFlags && a.dwRGBBitCount == b.dwRGBBitCount &&
           a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask &&
           a.dwBBitMask == b.dwBBitMask && a.dwRGBAlphaBitMask == b.dwRGBAlphaBitMask;
}

} // namespace

// The count comes from the array size, so each build reports its own table.
const ColorFormat *TextureFormats(int *count)
{
    *count = static_cast<int>(sizeof kTextureFormats / sizeof kTextureFormats[0]);
    return kTextureFormats;
}

const DepthFormat *DepthFormats(int *count)
{
    *count = static_cast<int>(sizeof kDepthFormats / sizeof kDepthFormats[0]);
    return kDepthFormats;
}

const ColorFormat *FindColorFormat(const DDPIXELFORMAT &format)
{
    for (const ColorFormat &candidate : kTextureFormats)
        if (SameColor(candidate.pixelFormat, format))
            return &candidate;
    return nullptr;
}

// Compares flags, depth and Z mask, but not stencil. A 32-bit request with a full mask finds the
// float entry, and one with mask 0x00FFFFFF finds depth-stencil.
const DepthFormat *FindDepthFormat(const DDPIXELFORMAT &format)
{
    for (const DepthFormat &candidate : kDepthFormats) {
        const DDPIXELFORMAT &known = candidate.pixelFormat;
        if (known.dwFlags == format.dwFlags && known.dwZBufferBitDepth == format.dwZBufferBitDepth &&
            known.dwZBitMask == format.dwZBitMask)
            return &candidate;
    }
    return nullptr;
}

// Index 5 is X8R8G8B8 and index 0 is R5G6B5 in both tables, so any reordering must keep those
// positions. Other depths give null.
const ColorFormat *DisplayFormat(DWORD bitsPerPixel)
{
    if (bitsPerPixel == 32)
        return &kTextureFormats[5];
    if (bitsPerPixel == 16)
        return &kTextureFormats[0];
    return nullptr;
}

// Rounds each row up to a multiple of 4 bytes. For example, width 3 at 2 bytes gives 6, which
// becomes 8; 640 at 4 bytes stays 2560.
DWORD RowPitch(DWORD width, DWORD bytesPerPixel)
{
    return (width * bytesPerPixel + 3u) & ~3u;
}

DDSURFACEDESC2 DisplayModeDesc(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(DDSURFACEDESC2);
    desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc.dwWidth = width;
    desc.dwHeight = height;
    // bitsPerPixel must be 16 or 32, the only depths DisplayFormat maps; OpenGLDisplayModes passes
    // only those.
    const ColorFormat *format = DisplayFormat(bitsPerPixel);
    desc.ddpfPixelFormat = format->pixelFormat;
    desc.lPitch = static_cast<LONG>(RowPitch(width, format->bytesPerPixel));
    desc.dwRefreshRate = refreshRate;
    return desc;
}
