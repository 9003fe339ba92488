// The texture manager on the headless OpenGL device: a loaded JPEG's pixels
// end up in the texture, every mip level made from it.
#include "support/HeadlessDevice.h"
#include "support/TextureEngine.h"
#include "TextureTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Packs the RGB bytes at (x, y) of a tightly packed three-byte-per-pixel buffer into an opaque
// 0xAARRGGBB value. For example, red 200, green 100 and blue 50 give 0xFFC86432.
uint32_t DecodedPixel(const std::vector<uint8_t> &rgb, int width, int x, int y)
{
    const uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

} // namespace

TEST(TextureOnOpenGL, ALoadedImageFillsTheTextureAndItsMipLevels)
{
    HeadlessDevice gpu(8, 8);
    DataFile ramp{"ramp.jpg", MakeJpeg(64, 32, JpegKind::Baseline, 0, 90, 200, true)};
    // Unlike the fake-driver tests, this one reads its file through ArchiveDirect access on a real
    // headless OpenGL device.
    TextureEngine engine(gpu.directDraw, gpu.device, DataAccess::ArchiveDirect, {ramp});
    int16_t handle = LoadTexture("ramp.jpg");
    ASSERT_EQ(handle, 1);
    const TextureEntry &entry = TheTextureManager.entries[handle];
    ASSERT_EQ(entry.width, 64u);
    ASSERT_EQ(entry.height, 32u);

    int width = 0, height = 0;
    // TurboJPEG's own decode is the reference the texels must equal.
    std::vector<uint8_t> rgb = DecodeRgb(ramp.data, width, height);
    std::vector<uint32_t> texels = ReadSurface32(entry.surface);
    ASSERT_EQ(texels.size(), 64u * 32u);
    // Tolerance 0 means the texel must equal the decoded pixel exactly at each of five points
    // spread over the corners and the middle.
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {31, 15}, {10, 31}, {50, 20}})
        EXPECT_TRUE(ColorNear(texels[static_cast<size_t>(y) * 64 + x], DecodedPixel(rgb, width, x, y), 0))
            << x << ", " << y;

    // The surface attached with the mipmap cap is the next level down, 32 by 16.
    DDSCAPS2 caps{DDSCAPS_MIPMAP, 0, 0, 0};
    IDirectDrawSurface7 *level1 = nullptr;
    ASSERT_EQ(entry.surface->GetAttachedSurface(&caps, &level1), DD_OK);
    std::vector<uint32_t> half = ReadSurface32(level1);
    ASSERT_EQ(half.size(), 32u * 16u);
    // Each level-1 texel must equal one of the four level-0 texels of its 2 by 2 block. For
    // example, (5, 3) may draw only from x 10 to 11 and y 6 to 7.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) { // the point filter takes one texel of the four above
            uint32_t texel = half[static_cast<size_t>(y) * 32 + x];
            bool fromAbove = false;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    fromAbove = fromAbove || texel == texels[static_cast<size_t>(2 * y + dy) * 64 + 2 * x + dx];
            ASSERT_TRUE(fromAbove) << x << ", " << y;
        }
}

TEST(TextureOnOpenGL, TheFlareImageLoadsBrightInTheMiddleAndDarkInTheCorners)
{
    HeadlessDevice gpu(8, 8);
    // The real flare image is read from the source tree, not made by the JPEG writer.
    std::vector<uint8_t> flare = ReadFile(std::string(VELTRA_SOURCE_DIR) + "/data/flare.jpg");
    TextureEngine engine(gpu.directDraw, gpu.device, DataAccess::PlainFiles, {{"flare.jpg", flare}});
    const TextureEntry &entry = TheTextureManager.entries[LoadTextureNoMipmaps("flare.jpg")];
    std::vector<uint32_t> texels = ReadSurface32(entry.surface);
    ASSERT_EQ(texels.size(), 128u * 128u);
    // The centre texel at (64, 64) must be within 5 of white, and both corners within 2 of black.
    EXPECT_TRUE(ColorNear(texels[64 * 128 + 64], 0xFFFFFFFF, 5));
    EXPECT_TRUE(ColorNear(texels[0], 0xFF000000, 2));
    EXPECT_TRUE(ColorNear(texels[127 * 128 + 127], 0xFF000000, 2));
}
