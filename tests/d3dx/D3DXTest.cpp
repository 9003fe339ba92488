// D3DX on the OpenGL device: texture creation by the device's rules and
// loading with format conversion and rebuilt mip levels.
#include "platform/d3dx/D3DX.h"
#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

namespace {

// dwSize must be set before GetSurfaceDesc. Its result is not checked, so a failed call returns
// the zeroed description.
DDSURFACEDESC2 DescOf(IDirectDrawSurface7 *surface)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    surface->GetSurfaceDesc(&desc);
    return desc;
}

// Level 0 is the texture itself. Each step follows the attached mipmap surface, and once the chain
// ends the result stays null.
IDirectDrawSurface7 *Level(IDirectDrawSurface7 *texture, int level)
{
    for (int i = 0; i < level && texture != nullptr; ++i) {
        DDSCAPS2 caps{DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface7 *next = nullptr;
        texture->GetAttachedSurface(&caps, &next);
        texture = next;
    }
    return texture;
}

// A 4x4 source in a 8x8 scratch surface, laid out as the image loader does:
// pixel (x, y) has red 0x10 x x and green 0x10 x y.
IDirectDrawSurface7 *Scratch(HeadlessDevice &gpu)
{
    // The 8x8 surface is filled with opaque blue outside the 4x4 block, so any read from outside
    // the source rectangle would show up as blue.
    IDirectDrawSurface7 *scratch = gpu.CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 8, 8);
    std::vector<uint32_t> pixels(64, 0xFF0000FF);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            pixels[y * 8 + x] = 0xFF000000u | (0x10 * x) << 16 | (0x10 * y) << 8;
    WriteSurface32(scratch, pixels);
    return scratch;
}

class D3DXOnOpenGL : public testing::Test {
protected:
    HeadlessDevice gpu{8, 8};
    void SetUp() override { ASSERT_EQ(D3DXInitialize(), S_OK); }
};

} // namespace

// 300 rounds up to 512 and 200 to 256. The chain follows the larger side, 512, 256, ... 1, which
// is ten levels, so level 9 must be one pixel wide.
TEST_F(D3DXOnOpenGL, CreateTextureRoundsToPowersOfTwoAndBuildsTheChain)
{
    DWORD flags = 0, width = 300, height = 200, mips = 0;
    D3DX_SURFACEFORMAT format = D3DX_SF_X8R8G8B8;
    IDirectDrawSurface7 *texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(gpu.device, &flags, &width, &height, &format, nullptr, &texture, &mips), S_OK);
    EXPECT_EQ(width, 512u);
    EXPECT_EQ(height, 256u);
    EXPECT_EQ(format, D3DX_SF_X8R8G8B8);
    EXPECT_EQ(mips, 10u); // 512 down to 1
    DDSURFACEDESC2 desc = DescOf(texture);
    EXPECT_EQ(desc.dwWidth, 512u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
    // X8R8G8B8 carries no alpha.
    EXPECT_EQ(desc.ddpfPixelFormat.dwFlags & DDPF_ALPHAPIXELS, 0u);
    EXPECT_EQ(DescOf(Level(texture, 9)).dwWidth, 1u);
    texture->Release();
}

TEST_F(D3DXOnOpenGL, NoMipmapFlagGivesOneLevelWhateverTheStageBits)
{
    // The engine passes either 0x100 or a doubling count whose low bits look like a stage.
    struct Case {
        DWORD flags;
        DWORD levels;
    };
    // For 256x128, flags 8 and 9 both give the full nine levels, 256 down to 1, so the low bits do
    // not act as a request for one level. Only D3DX_TEXTURE_NOMIPMAP gives a single level.
    for (Case c : {Case{D3DX_TEXTURE_NOMIPMAP, 1}, Case{8, 9}, Case{9, 9}}) {
        DWORD flags = c.flags, width = 256, height = 128, mips = 0;
        D3DX_SURFACEFORMAT format = D3DX_SF_X8R8G8B8;
        IDirectDrawSurface7 *texture = nullptr;
        ASSERT_EQ(D3DXCreateTexture(gpu.device, &flags, &width, &height, &format, nullptr, &texture, &mips), S_OK);
        EXPECT_EQ(mips, c.levels) << c.flags;
        EXPECT_EQ(width, 256u);
        EXPECT_EQ(height, 128u);
        texture->Release();
    }
}

TEST_F(D3DXOnOpenGL, DefaultsAndFormatChoice)
{
    IDirectDrawSurface7 *texture = nullptr;
    D3DX_SURFACEFORMAT format = D3DX_SF_UNKNOWN;
    // With null flags and sizes the texture is 256 wide, and D3DX_SF_UNKNOWN is answered with
    // X8R8G8B8.
    ASSERT_EQ(D3DXCreateTexture(gpu.device, nullptr, nullptr, nullptr, &format, nullptr, &texture, nullptr), S_OK);
    EXPECT_EQ(DescOf(texture).dwWidth, 256u);
    EXPECT_EQ(format, D3DX_SF_X8R8G8B8);
    texture->Release();
    format = D3DX_SF_A8R8G8B8;
    ASSERT_EQ(D3DXCreateTexture(gpu.device, nullptr, nullptr, nullptr, &format, nullptr, &texture, nullptr), S_OK);
    EXPECT_NE(DescOf(texture).ddpfPixelFormat.dwFlags & DDPF_ALPHAPIXELS, 0u);
    texture->Release();
    // A null device is refused.
    EXPECT_EQ(D3DXCreateTexture(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &texture, nullptr),
              DDERR_INVALIDPARAMS);
}

TEST_F(D3DXOnOpenGL, LoadCopiesTheRectangleAndRebuildsLevelsWithPointFilter)
{
    IDirectDrawSurface7 *scratch = Scratch(gpu);
    DWORD width = 4, height = 4;
    IDirectDrawSurface7 *texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(gpu.device, nullptr, &width, &height, nullptr, nullptr, &texture, nullptr), S_OK);
    RECT source{0, 0, 4, 4};
    ASSERT_EQ(D3DXLoadTextureFromSurface(gpu.device, texture, D3DX_DEFAULT, scratch, &source, nullptr, D3DX_FT_POINT),
              S_OK);
    std::vector<uint32_t> top = ReadSurface32(texture);
    EXPECT_EQ(top[0], 0xFF000000u);
    // Index 1 * 4 + 3 is pixel (3, 1), with red 0x30 and green 0x10.
    EXPECT_EQ(top[1 * 4 + 3], 0xFF301000u);
    std::vector<uint32_t> level1 = ReadSurface32(Level(texture, 1));
    ASSERT_EQ(level1.size(), 4u);
    // Level 1 is 2x2. Its index 1 is block (1, 0), whose top-left source pixel is (2, 0) with red
    // 0x20; index 3 takes (2, 2).
    EXPECT_EQ(level1[1], 0xFF200000u); // the top-left pixel of each 2x2 block
    EXPECT_EQ(level1[3], 0xFF202000u);
    // The 1x1 level takes source (0, 0), which is black.
    EXPECT_EQ(ReadSurface32(Level(texture, 2))[0], 0xFF000000u);
    texture->Release();
    scratch->Release();
}

TEST_F(D3DXOnOpenGL, LinearFilterAveragesEachBlock)
{
    IDirectDrawSurface7 *scratch = Scratch(gpu);
    DWORD width = 4, height = 4;
    IDirectDrawSurface7 *texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(gpu.device, nullptr, &width, &height, nullptr, nullptr, &texture, nullptr), S_OK);
    RECT source{0, 0, 4, 4};
    ASSERT_EQ(D3DXLoadTextureFromSurface(gpu.device, texture, D3DX_DEFAULT, scratch, &source, nullptr, D3DX_FT_LINEAR),
              S_OK);
    // Index 5 is (1, 1), with red and green 0x10.
    EXPECT_EQ(ReadSurface32(texture)[5], 0xFF101000u); // same size: copied as it is
    std::vector<uint32_t> level1 = ReadSurface32(Level(texture, 1));
    // Block (0, 0) averages red 0, 0x10, 0, 0x10 to 0x08, and green the same.
    EXPECT_EQ(level1[0], 0xFF080800u);
    // Block (1, 1) averages x and y of 2 and 3: (0x20 + 0x30) / 2 gives 0x28 on each channel.
    EXPECT_EQ(level1[3], 0xFF282800u);
    // The level-1 reds 0x08, 0x28, 0x08, 0x28 average to 0x18, and so do the greens.
    EXPECT_EQ(ReadSurface32(Level(texture, 2))[0], 0xFF181800u);
    texture->Release();
    scratch->Release();
}

TEST_F(D3DXOnOpenGL, LoadConvertsToTheTextureFormatAndScalesToItsSize)
{
    IDirectDrawSurface7 *scratch = Scratch(gpu);
    DWORD flags = D3DX_TEXTURE_NOMIPMAP, width = 2, height = 2;
    D3DX_SURFACEFORMAT format = D3DX_SF_R5G6B5;
    IDirectDrawSurface7 *texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(gpu.device, &flags, &width, &height, &format, nullptr, &texture, nullptr), S_OK);
    EXPECT_EQ(format, D3DX_SF_R5G6B5);
    RECT source{0, 0, 4, 4};
    // Level 0 is named explicitly here, and the 4x4 source is scaled down to the 2x2 texture.
    ASSERT_EQ(D3DXLoadTextureFromSurface(gpu.device, texture, 0, scratch, &source, nullptr, D3DX_FT_POINT), S_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(texture->Lock(nullptr, &desc, DDLOCK_READONLY, nullptr), DD_OK);
    // Row 1 starts one pitch into the locked memory, because the pitch can be wider than two bytes
    // a pixel.
    const auto *row1 = reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(desc.lpSurface) + desc.lPitch);
    // Point scaling takes source (3, 3): red 0x30, green 0x30 in 5 and 6 bits.
    EXPECT_EQ(row1[1], (6 << 11) | (12 << 5));
    texture->Unlock(nullptr);
    texture->Release();
    scratch->Release();
}

TEST_F(D3DXOnOpenGL, RectanglesOutsideTheSurfacesAreRefused)
{
    IDirectDrawSurface7 *scratch = Scratch(gpu);
    IDirectDrawSurface7 *texture = nullptr;
    DWORD width = 4, height = 4;
    ASSERT_EQ(D3DXCreateTexture(gpu.device, nullptr, &width, &height, nullptr, nullptr, &texture, nullptr), S_OK);
    // A right edge of 9 lies beyond the 8-wide scratch surface, and as a destination rectangle
    // beyond the 4-wide texture.
    RECT tooBig{0, 0, 9, 4};
    // The left edge exceeds the right.
    RECT inverted{3, 0, 1, 4};
    EXPECT_EQ(D3DXLoadTextureFromSurface(gpu.device, texture, D3DX_DEFAULT, scratch, &tooBig, nullptr, D3DX_FT_POINT),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(D3DXLoadTextureFromSurface(gpu.device, texture, D3DX_DEFAULT, scratch, &inverted, nullptr, D3DX_FT_POINT),
              DDERR_INVALIDPARAMS);
    RECT source{0, 0, 4, 4};
    EXPECT_EQ(D3DXLoadTextureFromSurface(gpu.device, texture, D3DX_DEFAULT, scratch, &source, &tooBig, D3DX_FT_POINT),
              DDERR_INVALIDPARAMS);
    // Level 7 is past the levels 0..2 that a 4x4 chain has.
    EXPECT_EQ(D3DXLoadTextureFromSurface(gpu.device, texture, 7, scratch, &source, nullptr, D3DX_FT_POINT),
              DDERR_INVALIDPARAMS);
    // 5 is not a filter type the loader accepts.
    EXPECT_EQ(D3DXLoadTextureFromSurface(gpu.device, texture, D3DX_DEFAULT, scratch, &source, nullptr,
                                         static_cast<D3DX_FILTERTYPE>(5)),
              DDERR_INVALIDPARAMS);
    texture->Release();
    scratch->Release();
}
