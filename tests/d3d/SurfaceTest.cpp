// Surfaces of the OpenGL driver: creation, Lock and its pitch and byte order,
// attachments.
#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// 16-bit format with red in the top five bits, green in the middle six and blue in the low five.
DDPIXELFORMAT R5G6B5()
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = 16;
    format.dwRBitMask = 0xF800;
    format.dwGBitMask = 0x07E0;
    format.dwBBitMask = 0x001F;
    return format;
}

// Builds a z-buffer pixel format from a bit depth and a mask.
DDPIXELFORMAT Depth(DWORD bits, DWORD mask)
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_ZBUFFER;
    format.dwZBufferBitDepth = bits;
    format.dwZBitMask = mask;
    return format;
}

// The description is taken by value and dwSize is set on the copy, so callers can reuse one
// description across calls with changed flags.
HRESULT Create(IDirectDraw7 *directDraw, DDSURFACEDESC2 desc, IDirectDrawSurface7 **surface)
{
    desc.dwSize = sizeof desc;
    return directDraw->CreateSurface(&desc, surface, nullptr);
}

} // namespace

TEST(OpenGLSurface, ClearFillsTheViewportWithTheColour)
{
    HeadlessDevice gpu(8, 4);
    // The clear colour has alpha 0, yet the pixels read back with alpha 0xFF.
    ASSERT_EQ(gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00336699, 1.0f, 0), D3D_OK);
    for (uint32_t pixel : gpu.ReadTarget())
        EXPECT_EQ(pixel, 0xFF336699u);
    // Zero means the clear raised no OpenGL error.
    EXPECT_EQ(LastOpenGLError(), 0u);
}

TEST(OpenGLSurface, LockGivesThePitchAndTheBytesBlueGreenRedX)
{
    HeadlessDevice gpu(3, 2);
    gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00112233, 1.0f, 0);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(gpu.target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // Pitch 12 is three 4-byte pixels with no padding.
    EXPECT_EQ(desc.lPitch, 12);
    EXPECT_EQ(desc.dwWidth, 3u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
    const auto *bytes = static_cast<const uint8_t *>(desc.lpSurface);
    // Row 1 begins at byte 12 and pixel 2 at 8 bytes into it; memory order is blue 0x33, green
    // 0x22, red 0x11.
    EXPECT_EQ(bytes[12 + 8 + 0], 0x33);
    EXPECT_EQ(bytes[12 + 8 + 1], 0x22);
    EXPECT_EQ(bytes[12 + 8 + 2], 0x11);
    gpu.target->Unlock(nullptr);

    // 16-bit rows are padded to whole 32-bit words.
    IDirectDrawSurface7 *narrow = gpu.CreateSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 3, 2, nullptr);
    DDPIXELFORMAT format = R5G6B5();
    IDirectDrawSurface7 *sixteen = gpu.CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 3, 2, &format);
    ASSERT_EQ(sixteen->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // Three 2-byte pixels make 6 bytes, rounded up to the next whole 4-byte word: 8.
    EXPECT_EQ(desc.lPitch, 8);
    sixteen->Unlock(nullptr);
    narrow->Release();
    sixteen->Release();
}

TEST(OpenGLSurface, WritesThroughALockedRectangleReachTheSurfaceAlone)
{
    HeadlessDevice gpu(4, 4);
    IDirectDrawSurface7 *texture = gpu.CreateTexture(4, 4, std::vector<uint32_t>(16, 0xFF000000));
    // Right and bottom are exclusive: this rectangle is row 2 only, pixels 1 and 2.
    RECT rect{1, 2, 3, 3};
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(texture->Lock(&rect, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    uint32_t white[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    // lpSurface points at the rectangle's first pixel, not at the surface's start.
    std::memcpy(desc.lpSurface, white, sizeof white); // row 2, pixels 1 and 2
    ASSERT_EQ(texture->Unlock(&rect), DD_OK);
    std::vector<uint32_t> pixels = ReadSurface32(texture);
    // Row 2 pixel 1 is index 2 x 4 + 1 = 9, pixel 2 is 10; every other pixel must stay black.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i], (i == 9 || i == 10) ? 0xFFFFFFFFu : 0xFF000000u) << i;
    texture->Release();
}

TEST(OpenGLSurface, LockRulesAreKept)
{
    HeadlessDevice gpu(4, 4);
    IDirectDrawSurface7 *memory = gpu.CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 4, 4);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    RECT outside{2, 2, 5, 3};
    RECT empty{2, 2, 2, 3};
    // right 5 runs past the width of 4, and the second rectangle has left equal to right, so zero
    // width; both are refused.
    EXPECT_EQ(memory->Lock(&outside, &desc, 0, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(memory->Lock(&empty, &desc, 0, nullptr), DDERR_INVALIDPARAMS);
    // Unlock without a Lock reports NOTLOCKED.
    EXPECT_EQ(memory->Unlock(nullptr), DDERR_NOTLOCKED);
    ASSERT_EQ(memory->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    // Locks do not nest: a second Lock while locked reports SURFACEBUSY.
    EXPECT_EQ(memory->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(memory->Unlock(nullptr), DD_OK);
    // System memory keeps what was written between locks.
    ASSERT_EQ(memory->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    static_cast<uint8_t *>(desc.lpSurface)[0] = 0x5A;
    memory->Unlock(nullptr);
    memory->Lock(nullptr, &desc, 0, nullptr);
    EXPECT_EQ(static_cast<uint8_t *>(desc.lpSurface)[0], 0x5A);
    memory->Unlock(nullptr);
    // The device's z-buffer cannot be locked.
    EXPECT_EQ(gpu.zBuffer->Lock(nullptr, &desc, 0, nullptr), DDERR_UNSUPPORTED);
    memory->Release();
}

TEST(OpenGLSurface, CreationRefusesWhatItCannotMake)
{
    HeadlessDevice gpu(4, 4);
    IDirectDrawSurface7 *surface = nullptr;
    DDSURFACEDESC2 desc{};
    // No dwSize is set here; Create sets it on its copy.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 16;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
    // A z-buffer needs a pixel format; without DDSD_PIXELFORMAT it is refused.
    EXPECT_EQ(Create(gpu.directDraw, desc, &surface), DDERR_INVALIDPIXELFORMAT);
    desc.dwFlags |= DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddpfPixelFormat = FormatX8R8G8B8();
    // Red and blue masks are swapped from X8R8G8B8.
    desc.ddpfPixelFormat.dwRBitMask = 0xFF; // blue-green-red: not offered
    desc.ddpfPixelFormat.dwBBitMask = 0xFF0000;
    EXPECT_EQ(Create(gpu.directDraw, desc, &surface), DDERR_INVALIDPIXELFORMAT);
    desc.ddpfPixelFormat = FormatX8R8G8B8();
    // A width of 1 << 20 (1048576) is refused.
    desc.dwWidth = 1u << 20;
    EXPECT_EQ(Create(gpu.directDraw, desc, &surface), DDERR_INVALIDPARAMS);
    // With the width flag dropped, the description is still refused.
    desc.dwFlags &= ~DDSD_WIDTH;
    EXPECT_EQ(Create(gpu.directDraw, desc, &surface), DDERR_INVALIDPARAMS);
    // None of the failing calls stored a surface.
    EXPECT_EQ(surface, nullptr);
}

TEST(OpenGLSurface, MipmappedTextureHandsOutItsLevels)
{
    HeadlessDevice gpu(4, 4);
    IDirectDrawSurface7 *texture =
        gpu.CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX, 32, 8, nullptr, 3);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    texture->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.dwMipMapCount, 3u);
    // Asking a level for its MIPMAP attachment gives the next smaller level; the third level has
    // none and reports NOTFOUND.
    DDSCAPS2 caps{DDSCAPS_MIPMAP, 0, 0, 0};
    IDirectDrawSurface7 *level1 = nullptr;
    IDirectDrawSurface7 *level2 = nullptr;
    IDirectDrawSurface7 *level3 = nullptr;
    ASSERT_EQ(texture->GetAttachedSurface(&caps, &level1), DD_OK);
    ASSERT_EQ(level1->GetAttachedSurface(&caps, &level2), DD_OK);
    EXPECT_EQ(level2->GetAttachedSurface(&caps, &level3), DDERR_NOTFOUND);
    level2->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.dwWidth, 8u);
    EXPECT_EQ(desc.dwHeight, 2u);
    // Pitch 32 is 8 pixels of 4 bytes, as no pixel format was given.
    EXPECT_EQ(desc.lPitch, 32);
    // Levels live with the texture: one Release frees them all.
    EXPECT_EQ(texture->Release(), 0u);
}

TEST(OpenGLSurface, ZBufferAttachesOnceToATargetNoLargerThanItself)
{
    HeadlessDevice gpu(8, 8, false);
    DDPIXELFORMAT depth = Depth(16, 0xFFFF);
    IDirectDrawSurface7 *small = gpu.CreateSurface(DDSCAPS_ZBUFFER, 4, 4, &depth);
    IDirectDrawSurface7 *fits = gpu.CreateSurface(DDSCAPS_ZBUFFER, 8, 8, &depth);
    IDirectDrawSurface7 *texture = gpu.CreateSurface(DDSCAPS_TEXTURE, 8, 8);
    // The 4x4 z-buffer is smaller than the 8x8 target; the texture is not a z-buffer at all.
    EXPECT_EQ(gpu.target->AddAttachedSurface(small), DDERR_CANNOTATTACHSURFACE);
    EXPECT_EQ(gpu.target->AddAttachedSurface(texture), DDERR_CANNOTATTACHSURFACE);
    EXPECT_EQ(texture->AddAttachedSurface(fits), DDERR_CANNOTATTACHSURFACE); // not a render target
    EXPECT_EQ(gpu.target->AddAttachedSurface(fits), DD_OK);
    // The same z-buffer cannot be attached twice.
    EXPECT_EQ(gpu.target->AddAttachedSurface(fits), DDERR_SURFACEALREADYATTACHED);

    DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7 *attached = nullptr;
    ASSERT_EQ(gpu.target->GetAttachedSurface(&caps, &attached), DD_OK);
    EXPECT_EQ(attached, fits);
    attached->Release(); // GetAttachedSurface added a reference to the separate z-buffer
    EXPECT_EQ(fits->Release(), 1u); // the attachment keeps it
    small->Release();
    texture->Release();
}
