// The three operations of the D3DX utility library the engine calls, written
// over the Direct3D and DirectDraw interfaces alone (so they work on any
// driver): creating a texture the device can take, and loading a rectangle
// of a surface into it with its mipmaps rebuilt.
#pragma once

#include "platform/d3d/D3D7.h"

constexpr DWORD D3DX_DEFAULT = 0xFFFFFFFFu;

// Texture creation flags: no mipmaps; the low three bits name the texture
// stage the texture is meant for (a hint this library does not need).
constexpr DWORD D3DX_TEXTURE_NOMIPMAP = 0x100;
constexpr DWORD D3DX_TEXTURE_STAGE_MASK = 0x7;

enum D3DX_SURFACEFORMAT : uint32_t {
    D3DX_SF_UNKNOWN = 0,
    D3DX_SF_A8R8G8B8 = 2,
    D3DX_SF_X8R8G8B8 = 3,
    D3DX_SF_R5G6B5 = 4,
    D3DX_SF_X1R5G5B5 = 5,
    D3DX_SF_A1R5G5B5 = 8,
    D3DX_SF_A4R4G4B4 = 10,
};

enum D3DX_FILTERTYPE : uint32_t {
    D3DX_FT_POINT = 1,
    D3DX_FT_LINEAR = 2,
    D3DX_FT_DEFAULT = D3DX_DEFAULT,
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// Starts the library; always succeeds.
HRESULT D3DXInitialize();

// Creates a texture for device. In: the wanted size (null, 0 or D3DX_DEFAULT:
// 256), format (null or D3DX_SF_UNKNOWN: X8R8G8B8), flags and mip count (null,
// 0 or D3DX_DEFAULT: the full chain). The size is rounded up to what the device
// takes (powers of two, square, its minimum and maximum), the format replaced
// by the nearest the device offers, and D3DX_TEXTURE_NOMIPMAP in flags gives
// one level. Out: the values used, through the same pointers.
HRESULT D3DXCreateTexture(IDirect3DDevice7 *device, DWORD *flags, DWORD *width, DWORD *height,
                          D3DX_SURFACEFORMAT *format, PALETTEENTRY *palette,
                          IDirectDrawSurface7 **texture, DWORD *mipCount);

// Copies sourceRect of source (null: all of it) into destRect of the
// texture's level mipLevel (null: all of it), converting the pixel format and
// scaling with filter (point or linear; D3DX_FT_DEFAULT is linear). With
// mipLevel D3DX_DEFAULT the copy goes to the top level and every lower level
// is rebuilt from the one above with the same filter.
HRESULT D3DXLoadTextureFromSurface(IDirect3DDevice7 *device, IDirectDrawSurface7 *texture,
                                   DWORD mipLevel, IDirectDrawSurface7 *source, RECT *sourceRect,
                                   RECT *destRect, D3DX_FILTERTYPE filter);
