// Builders of DirectDraw pixel-format records.
#pragma once

#include "platform/d3d/D3D7.h"

// An RGB format of that bit count and channel masks; a non-zero alpha mask
// marks it as having alpha.
constexpr DDPIXELFORMAT RgbPixelFormat(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha)
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_RGB | (alpha != 0 ? DDPF_ALPHAPIXELS : 0);
    format.dwRGBBitCount = bits;
    format.dwRBitMask = red;
    format.dwGBitMask = green;
    format.dwBBitMask = blue;
    format.dwRGBAlphaBitMask = alpha;
    return format;
}

// A z-buffer format of that total depth, with stencilBits of it for stencil.
constexpr DDPIXELFORMAT DepthPixelFormat(DWORD bits, DWORD depthMask, DWORD stencilBits, DWORD stencilMask)
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_ZBUFFER | (stencilBits != 0 ? DDPF_STENCILBUFFER : 0);
    format.dwZBufferBitDepth = bits;
    format.dwStencilBitDepth = stencilBits;
    format.dwZBitMask = depthMask;
    format.dwStencilBitMask = stencilMask;
    return format;
}
