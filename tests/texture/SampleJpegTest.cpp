// The real JPEG samples (made by other programs) as textures: the 256x256
// and progressive ones load with their pixels, the 800x608 one is refused on
// the engine's path for images it cannot use.
#include "TextureTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Samples live in the jpg folder under VELTRA_SAMPLES_DIR.
std::string SamplePath(const std::string &name)
{
    return std::string(VELTRA_SAMPLES_DIR) + "/jpg/" + name;
}

struct Sample {
    const char *name;
    uint32_t side; // 0: refused
};

class SampleJpeg : public FakeTextureTest, public testing::WithParamInterface<Sample> {
protected:
    void SetUp() override
    {
        // A missing sample skips the test rather than failing it.
        if (!std::filesystem::exists(SamplePath(GetParam().name)))
            GTEST_SKIP() << "no sample " << SamplePath(GetParam().name);
        bytes_ = ReadFile(SamplePath(GetParam().name));
    }
    std::vector<uint8_t> bytes_;
};

// gtest parameter names allow only letters, digits and underscores, so the name is cut at the
// first dot, e.g. "earth.jpg" becomes "earth".
std::string SampleName(const testing::TestParamInfo<Sample> &info)
{
    std::string name = info.param.name;
    return name.substr(0, name.find('.'));
}

} // namespace

TEST_P(SampleJpeg, LoadsWithItsPixelsOrIsRefused)
{
    const Sample &sample = GetParam();
    for (DataAccess access : {DataAccess::PlainFiles, DataAccess::ArchiveCached}) {
        SCOPED_TRACE(AccessName(access));
        // Restarts the fixture for each access mode, with the sample as its only file.
        TearDown();
        Start(access, {{sample.name, bytes_}});
        if (sample.side == 0) {
            EXPECT_EXIT(LoadTexture(sample.name), testing::ExitedWithCode(1),
                        CantLoadJpeg(sample.name));
            continue;
        }
        int16_t handle = LoadTexture(sample.name);
        ASSERT_EQ(Entry(handle).width, sample.side);
        ASSERT_EQ(Entry(handle).height, sample.side);
        int width = 0, height = 0;
        std::vector<uint8_t> rgb = DecodeRgb(bytes_, width, height);
        std::vector<uint8_t> texels = SurfaceBytes(Entry(handle).surface);
        // Checks every 37th pixel. Texels take four bytes in blue, green, red order, while the
        // decoder's RGB takes three.
        for (size_t pixel = 0; pixel < sample.side * sample.side; pixel += 37) {
            ASSERT_EQ(texels[pixel * 4 + 0], rgb[pixel * 3 + 2]) << pixel;
            ASSERT_EQ(texels[pixel * 4 + 1], rgb[pixel * 3 + 1]) << pixel;
            ASSERT_EQ(texels[pixel * 4 + 2], rgb[pixel * 3 + 0]) << pixel;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleJpeg,
                         testing::Values(Sample{"earth.jpg", 256}, Sample{"stone.jpg", 256}, Sample{"red.jpg", 32},
                                         Sample{"IMAGE2.jpg", 0}),
                         SampleName);
