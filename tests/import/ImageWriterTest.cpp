// The image writer: sizes the engine takes, 8.3 names, filtering, and the
// JPEG files decoded again by the engine's own JPEG layer (platform/jpeg).
#include "tools/import/ImageWriter.h"
#include "tools/obj2lwob/ShortName.h"

#include "platform/jpeg/Ijl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Pixels are packed RGB, three bytes each, row after row. Red ramps from 0 at the left edge to 255
// at the right, and green does the same from top to bottom. max(1, side - 1) keeps a one-pixel
// side from dividing by zero. For example, width 4 gives red values 0, 85, 170 and 255.
ImportImage Image(const std::string &name, int width, int height, bool alpha = false)
{
    ImportImage image;
    image.sourceName = name;
    image.width = width;
    image.height = height;
    // rgb never holds a fourth channel, so this flag only marks the image as one that had alpha;
    // the writer is expected to warn that the alpha was dropped.
    image.hadAlpha = alpha;
    // A smooth colour ramp, which JPEG keeps closely.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image.rgb.push_back(static_cast<uint8_t>(255 * x / std::max(1, width - 1)));
            image.rgb.push_back(static_cast<uint8_t>(255 * y / std::max(1, height - 1)));
            image.rgb.push_back(96);
        }
    return image;
}

// result starts as a failure code, so a Decoded returned after ijlInit fails reads as a failed
// decode with zero sizes and no pixels.
struct Decoded {
    IJLERR result = IJL_BAD_DATA;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// The file decoded as the engine decodes textures.
Decoded Decode(const std::vector<uint8_t> &jpeg)
{
    Decoded decoded;
    JPEG_CORE_PROPERTIES properties{};
    if (ijlInit(&properties) != IJL_OK)
        return decoded;
    // The decoder is given a pointer into this local copy, which lives through both ijlRead calls
    // and ijlFree.
    std::vector<uint8_t> bytes = jpeg;
    properties.JPGBytes = bytes.data();
    properties.JPGSizeBytes = static_cast<DWORD>(bytes.size());
    // Decoding takes two passes. The first reads only the header into JPGWidth and JPGHeight, and
    // the buffer is sized from them. The second decodes into that buffer as packed RGB rows with
    // no padding.
    decoded.result = ijlRead(&properties, IJL_JBUFF_READPARAMS);
    if (decoded.result == IJL_OK) {
        decoded.width = static_cast<int>(properties.JPGWidth);
        decoded.height = static_cast<int>(properties.JPGHeight);
        // The width is widened to size_t before multiplying, so the product is not computed in
        // int.
        decoded.rgb.assign(static_cast<size_t>(decoded.width) * decoded.height * 3, 0);
        properties.DIBBytes = decoded.rgb.data();
        properties.DIBWidth = decoded.width;
        properties.DIBHeight = decoded.height;
        properties.DIBChannels = 3;
        properties.DIBColor = IJL_RGB;
        properties.DIBPadBytes = 0;
        decoded.result = ijlRead(&properties, IJL_JBUFF_READWHOLEIMAGE);
    }
    // This runs on success and on failure alike, once ijlInit has succeeded.
    ijlFree(&properties);
    return decoded;
}

bool PowerOfTwoInRange(int side)
{
    // side & (side - 1) clears the lowest set bit, so it is zero only for a single bit: 256 & 255
    // is 0, while 300 & 299 is not.
    return side >= 16 && side <= 512 && (side & (side - 1)) == 0;
}

bool Warned(const std::vector<std::string> &warnings, const std::string &text)
{
    // This is a substring match, so text may be only part of a warning.
    for (const std::string &warning : warnings)
        if (warning.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(ImageWriter, SidesArePowersOfTwoFrom16To512AndNoTallerThanWide)
{
    const struct {
        // Each case is an input size followed by the expected texture size. 1024 is cut to 512,
        // and 10 and 1 are raised to 16. 100x400 is taller than wide and becomes square. 181x90
        // gives 128x64 but 182x91 gives 256x128, so the step from 128 to 256 falls between 181 and
        // 182.
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {{1024, 1024, 512, 512}, {300, 200, 256, 256}, {100, 400, 128, 128}, {10, 10, 16, 16},
                 {2000, 30, 512, 32},    {256, 128, 256, 128}, {1, 1, 16, 16},       {181, 90, 128, 64},
                 {182, 91, 256, 128}};
    for (const auto &c : cases) {
        const ImageSize size = TextureSize(c.width, c.height);
        EXPECT_EQ(size.width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.expectedHeight) << c.width << "x" << c.height;
    }
}

TEST(ImageWriter, BoxFilterAveragesWhatItShrinksAndBilinearBlendsWhatItGrows)
{
    // A one-pixel checkerboard halved: every pixel the mean grey.
    std::vector<uint8_t> checker;
    // Each pixel's three channels are all 0 or all 255, alternating in both directions. Each 2x2
    // block therefore averages to 127.5, which is why the tolerance is 1.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)
                checker.push_back((x + y) % 2 ? 255 : 0);
    for (uint8_t value : ResizeImage(checker, 64, 64, 32, 32))
        EXPECT_NEAR(value, 128, 1);
    // Shrunk by a factor that is not whole: still the mean.
    for (uint8_t value : ResizeImage(checker, 64, 64, 20, 20))
        EXPECT_NEAR(value, 128, 8);
    // Two pixels grown to four: the ends kept, the middle blended.
    const std::vector<uint8_t> pair = {0, 0, 0, 200, 200, 200};
    // The expected values fit centre-aligned sampling. Output pixel x reads source position (x +
    // 0.5) / 2 - 0.5, which is -0.25, 0.25, 0.75 and 1.25. Clamped at the ends, these give 0, 50,
    // 150 and 200. Indices 0, 3, 6 and 9 are the first channel of each pixel.
    const std::vector<uint8_t> grown = ResizeImage(pair, 2, 1, 4, 1);
    ASSERT_EQ(grown.size(), 12u);
    EXPECT_EQ(grown[0], 0);
    EXPECT_EQ(grown[3], 50);
    EXPECT_EQ(grown[6], 150);
    EXPECT_EQ(grown[9], 200);
}

TEST(ImageWriter, FilesDecodeWithTheEngineAtTheirWrittenSizes)
{
    ImportScene scene;
    // The first name, lowercased, clashes with the second. There is also an empty name and a
    // Windows path. The 1024x700 image needs shrinking, and the 40x300 one is taller than wide and
    // has alpha.
    scene.images = {Image("textures/Diffuse Map.PNG", 1024, 700), Image("diffuse map.png", 40, 300, true),
                    Image("", 64, 64), Image("C:\\art\\rock.tga", 512, 512), Image("..png", 17, 17)};
    std::vector<WrittenFile> files;
    std::vector<std::string> warnings;
    const std::vector<std::string> names = WriteImages(scene, files, warnings);
    ASSERT_EQ(names.size(), scene.images.size());
    ASSERT_EQ(files.size(), scene.images.size());
    // Names are compared lowercased, so two files that differ only in case count as a duplicate.
    std::set<std::string> lower;
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].name, names[i]);
        EXPECT_TRUE(IsShortFileName(files[i].name)) << files[i].name;
        EXPECT_EQ(files[i].name.substr(files[i].name.size() - 4), ".jpg");
        std::string name = files[i].name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_TRUE(lower.insert(name).second) << name;
        EXPECT_LE(files[i].data.size(), kLargestImageFile);

        const Decoded decoded = Decode(files[i].data);
        ASSERT_EQ(decoded.result, IJL_OK) << files[i].name;
        // The size is recomputed with the same TextureSize that the first test checks.
        const ImageSize size = TextureSize(scene.images[i].width, scene.images[i].height);
        EXPECT_EQ(decoded.width, size.width);
        EXPECT_EQ(decoded.height, size.height);
        EXPECT_TRUE(PowerOfTwoInRange(decoded.width));
        EXPECT_TRUE(PowerOfTwoInRange(decoded.height));
        EXPECT_LE(decoded.height, decoded.width);
        // The ramp survives scaling and compression.
        const std::vector<uint8_t> expected = ResizeImage(scene.images[i].rgb, scene.images[i].width,
                                                          scene.images[i].height, size.width, size.height);
        // Comparing against ResizeImage of the same source leaves only the JPEG loss. The mean
        // absolute error per byte must stay under 3.
        double error = 0;
        for (size_t p = 0; p < expected.size(); ++p)
            error += std::abs(static_cast<int>(expected[p]) - static_cast<int>(decoded.rgb[p]));
        EXPECT_LT(error / static_cast<double>(expected.size()), 3.0) << files[i].name;
    }
    // The second name collides with the first, so its eighth character becomes a digit. The empty
    // source name falls back to image.jpg, and only the base name of the Windows path is kept.
    EXPECT_EQ(names[0], "diffuse_.jpg");
    EXPECT_EQ(names[1], "diffuse1.jpg");
    EXPECT_EQ(names[2], "image.jpg");
    EXPECT_EQ(names[3], "rock.jpg");
    EXPECT_TRUE(Warned(warnings, "diffuse map.png (diffuse1.jpg): alpha channel dropped"));
    EXPECT_TRUE(Warned(warnings, "scaled from 1024x700 down to 512x512"));
    EXPECT_TRUE(Warned(warnings, "taller than wide"));
    // 512x512 already fits, so the rock image draws no warning at all.
    EXPECT_FALSE(Warned(warnings, "rock.tga"));
}

TEST(ImageWriter, NoisyLargeImageStaysWithinTheEngineFileSize)
{
    ImportScene scene;
    ImportImage noise = Image("noise.png", 512, 512);
    // A fixed-seed linear congruential sequence fills every byte, and its top byte is used. The
    // noise compresses poorly, which tests the file-size limit at its worst, and the seed makes
    // every run the same.
    uint32_t state = 12345;
    for (uint8_t &value : noise.rgb) {
        state = state * 1664525u + 1013904223u;
        value = static_cast<uint8_t>(state >> 24);
    }
    scene.images.push_back(noise);
    std::vector<WrittenFile> files;
    std::vector<std::string> warnings;
    WriteImages(scene, files, warnings);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_LE(files[0].data.size(), kLargestImageFile);
    EXPECT_EQ(Decode(files[0].data).result, IJL_OK);
}

TEST(ImageWriter, ImageWithoutPixelsIsNotWritten)
{
    ImportScene scene;
    ImportImage empty;
    empty.sourceName = "missing.png";
    scene.images.push_back(empty);
    std::vector<WrittenFile> files;
    std::vector<std::string> warnings;
    // names keeps one entry per source image, empty for the one not written, so indices still line
    // up with scene.images.
    const std::vector<std::string> names = WriteImages(scene, files, warnings);
    EXPECT_TRUE(files.empty());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].empty());
    EXPECT_TRUE(Warned(warnings, "missing.png: no pixels"));
}
