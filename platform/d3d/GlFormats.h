// The pixel formats the OpenGL device offers, with the OpenGL formats that
// hold them, and the helpers that build DirectDraw format records.
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3d/GlApi.h"
#include "platform/d3d/PixelConversion.h"

struct ColorFormat {
    DDPIXELFORMAT pixelFormat;
    PixelLayout layout;
    GLenum internalFormat; // storage inside OpenGL
    GLenum format;         // client-memory layout of uploads and read-backs: exactly the
    GLenum type;           // DirectDraw bytes on desktop OpenGL, the ES upload layout on ES
    DWORD bytesPerPixel;   // in DirectDraw memory
};

struct DepthFormat {
    DDPIXELFORMAT pixelFormat;
    GLenum internalFormat;
    bool stencil;
};

// Texture formats in the order EnumTextureFormats reports them.
const ColorFormat *TextureFormats(int *count);
// Z-buffer formats in the order EnumZBufferFormats reports them.
const DepthFormat *DepthFormats(int *count);

// The colour format equal to format (flags, bit count and the four masks), or null.
const ColorFormat *FindColorFormat(const DDPIXELFORMAT &format);
// The depth format equal to format (flags, bit depth and z mask), or null.
const DepthFormat *FindDepthFormat(const DDPIXELFORMAT &format);
// The colour format of display modes of that depth (32: X8R8G8B8, 16: R5G6B5), or null.
const ColorFormat *DisplayFormat(DWORD bitsPerPixel);

// Row length in bytes of a surface of that width: whole pixels, rounded up to 4.
DWORD RowPitch(DWORD width, DWORD bytesPerPixel);

// A display-mode description as EnumDisplayModes reports it.
DDSURFACEDESC2 DisplayModeDesc(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate);
