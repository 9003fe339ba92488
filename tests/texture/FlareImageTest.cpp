// The engine's flare image: the committed data/flare.jpg is what the flare
// tool makes, a soft glow that the engine loads as its flare texture.
#include "TextureTestSupport.h"

#include "tools/flare/FlareImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::vector<uint8_t> CommittedFlare()
{
    return ReadFile(std::string(VELTRA_SOURCE_DIR) + "/data/flare.jpg");
}

// The grey level of pixel (x, y) of rows of red, green, blue bytes.
int Grey(const std::vector<uint8_t> &rgb, int x, int y)
{
    return rgb[(static_cast<size_t>(y) * kFlareSide + x) * 3 + 1];
}

} // namespace

TEST(FlareImage, TheCommittedFileIsWhatTheToolMakes)
{
    int width = 0, height = 0;
    std::vector<uint8_t> committed = DecodeRgb(CommittedFlare(), width, height);
    ASSERT_EQ(width, kFlareSide);
    ASSERT_EQ(height, kFlareSide);
    std::vector<uint8_t> made = DecodeRgb(FlareJpeg(), width, height);
    for (size_t i = 0; i < made.size(); ++i)
        ASSERT_LE(std::abs(committed[i] - made[i]), 1) << "byte " << i; // one encoder version from another
    for (int y = 0; y < kFlareSide; ++y)
        for (int x = 0; x < kFlareSide; ++x)
            ASSERT_LE(std::abs(Grey(committed, x, y) - FlareBrightness(x, y)), 4) << x << ", " << y;
}

TEST(FlareImage, ABrightCentreFadesToDarkEdgesAndCorners)
{
    int width = 0, height = 0;
    std::vector<uint8_t> flare = DecodeRgb(CommittedFlare(), width, height);
    EXPECT_GE(Grey(flare, 63, 63), 250);
    EXPECT_GE(Grey(flare, 64, 64), 250);
    for (int y : {0, 127})
        for (int x : {0, 127})
            EXPECT_LE(Grey(flare, x, y), 2) << x << ", " << y;
    EXPECT_LE(Grey(flare, 0, 64), 4);
    EXPECT_LE(Grey(flare, 64, 127), 4);
    int previous = 256;
    for (int x = 64; x < 128; x += 4) { // falling from the centre to the edge, but for the encoder's noise
        EXPECT_LE(Grey(flare, x, 64), previous + 2) << x;
        previous = Grey(flare, x, 64);
    }
    EXPECT_LT(Grey(flare, 80, 64), Grey(flare, 70, 64) - 20);
    EXPECT_LT(Grey(flare, 100, 64), Grey(flare, 80, 64) - 20);
    const size_t centre = (64u * kFlareSide + 64u) * 3;
    EXPECT_EQ(flare[centre], flare[centre + 1]); // white: red, green and blue alike
    EXPECT_EQ(flare[centre + 1], flare[centre + 2]);
}

class FlareTexture : public FakeTextureTest {};

TEST_F(FlareTexture, LoadsAsTheFirstTextureWithoutMipmaps)
{
    Start(DataAccess::ArchiveCached, {{"flare.jpg", CommittedFlare()}});
    int16_t flare = LoadTextureNoMipmaps("flare.jpg");
    EXPECT_EQ(flare, 1);
    EXPECT_EQ(Entry(flare).width, 128u);
    EXPECT_EQ(Entry(flare).height, 128u);
    EXPECT_EQ(MipLevels(flare), 1u);
}
