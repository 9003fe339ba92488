// The OpenGL driver brought up headless for pixel tests: the DirectDraw and
// Direct3D objects, a render-target texture of the asked size with a z-buffer
// attached, and a device rendering into it; pixels are read back with Lock.
// Colours are 0xAARRGGBB values, as D3DCOLOR writes them.
#pragma once

#include "platform/d3d/D3D7.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class HeadlessDevice {
public:
    explicit HeadlessDevice(int width = 64, int height = 64, bool withZBuffer = true);
    ~HeadlessDevice();
    HeadlessDevice(const HeadlessDevice &) = delete;
    HeadlessDevice &operator=(const HeadlessDevice &) = delete;

    IDirectDraw7 *directDraw = nullptr;
    IDirect3D7 *direct3D = nullptr;
    IDirect3DDevice7 *device = nullptr;
    IDirectDrawSurface7 *target = nullptr;
    IDirectDrawSurface7 *zBuffer = nullptr;
    int width;
    int height;

    // A surface of the given caps and size in X8R8G8B8 (or the given format).
    IDirectDrawSurface7 *CreateSurface(DWORD caps, int w, int h, const DDPIXELFORMAT *format = nullptr,
                                       DWORD mipCount = 0);
    // A texture filled from rows of 0xAARRGGBB pixels, top row first.
    IDirectDrawSurface7 *CreateTexture(int w, int h, const std::vector<uint32_t> &pixels,
                                       const DDPIXELFORMAT *format = nullptr);

    // The target's pixels (0xFFRRGGBB: the target has no alpha), row by row.
    std::vector<uint32_t> ReadTarget();
    uint32_t Pixel(int x, int y);
};

// X8R8G8B8 and A8R8G8B8 as the driver reports them.
DDPIXELFORMAT FormatX8R8G8B8();
DDPIXELFORMAT FormatA8R8G8B8();

// Reads a surface (any 32-bit format) through Lock into 0xAARRGGBB values.
std::vector<uint32_t> ReadSurface32(IDirectDrawSurface7 *surface);
// Writes 0xAARRGGBB values into a 32-bit surface through Lock.
void WriteSurface32(IDirectDrawSurface7 *surface, const std::vector<uint32_t> &pixels);

// Each channel within tolerance of the expected colour (alpha ignored unless compareAlpha).
testing::AssertionResult ColorNear(uint32_t actual, uint32_t expected, int tolerance = 1,
                                   bool compareAlpha = false);

// The identity, translation, scale and the left-handed perspective projection as
// the engine builds them (row vectors).
D3DMATRIX IdentityMatrix();
D3DMATRIX TranslationMatrix(float x, float y, float z);
D3DMATRIX ScaleMatrix(float x, float y, float z);
D3DMATRIX PerspectiveMatrix(float fieldOfView, float aspect, float nearZ, float farZ);

// The last OpenGL error (0 for none), to check that a sequence left none.
unsigned LastOpenGLError();
