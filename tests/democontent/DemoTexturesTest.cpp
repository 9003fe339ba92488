// The demo's textures saved as JPEG and read back by the engine's image
// loader, and the pixel font they are painted with.
#include "tools/democontent/DemoTextures.h"
#include "tools/democontent/PixelFont.h"

#include "../texture/TextureTestSupport.h"
#include "texture/TextureImage.h"

#include <gtest/gtest.h>

namespace {

using namespace democontent;

// Builds the demo's texture list on the first call through a function-local static. Every later
// call and every test gets that same vector, so DemoTextures() runs at most once per test process.
std::vector<NamedImage> &Textures()
{
    static std::vector<NamedImage> textures = DemoTextures();
    return textures;
}

// A pixel of decoded RGB rows: the brightest of its three channels.
int Brightness(const std::vector<uint8_t> &rgb, int width, int x, int y)
{
    // Rows are packed three bytes per pixel. For example, x = 2, y = 1 in a 4-pixel-wide image
    // starts at byte (1 * 4 + 2) * 3 = 18. Casting y to size_t first makes the whole offset
    // product size_t arithmetic.
    const uint8_t *pixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    // Taking the largest channel means a pixel bright in any one colour counts as bright, whatever
    // its hue.
    return std::max({pixel[0], pixel[1], pixel[2]});
}

class DemoTextureLoading : public FakeTextureTest {};

} // namespace

TEST_F(DemoTextureLoading, EveryTextureIsAJpegTheEnginesLoaderTakes)
{
    std::vector<DataFile> files;
    for (const NamedImage &texture : Textures())
        files.push_back({texture.fileName, EncodeJpeg(texture.image, 94)});
    // The files must be in place before ReadTextureImage is called below.
    Start(DataAccess::PlainFiles, files);
    for (const NamedImage &texture : Textures()) {
        SCOPED_TRACE(texture.fileName);
        // Twelve characters is eight for the name, one for the dot and three for the extension.
        EXPECT_LE(texture.fileName.size(), 12u) << "8.3 file name";
        uint32_t width = 0, height = 0;
        EXPECT_NE(ReadTextureImage(texture.fileName.c_str(), width, height), nullptr);
        EXPECT_EQ(width, static_cast<uint32_t>(texture.image.width()));
        EXPECT_EQ(height, static_cast<uint32_t>(texture.image.height()));
    }
}

TEST(DemoTextures, TextCardsAreLettersOnBlackSoThatTheyBlendAdditively)
{
    for (const NamedImage &texture : Textures()) {
        // rfind(..., 0) only matches at position 0, so this is a prefix test: only title.jpg and
        // names starting with "credit" are checked.
        if (texture.fileName != "title.jpg" && texture.fileName.rfind("credit", 0) != 0)
            continue;
        SCOPED_TRACE(texture.fileName);
        int width = 0, height = 0;
        // The pixels are checked after a JPEG round trip, so the tests below allow compression
        // noise: corners under 8 rather than exactly 0.
        std::vector<uint8_t> rgb = DecodeRgb(EncodeJpeg(texture.image, 94), width, height);
        EXPECT_LT(Brightness(rgb, width, 0, 0), 8);
        EXPECT_LT(Brightness(rgb, width, width - 1, height - 1), 8);
        int bright = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bright += Brightness(rgb, width, x, y) > 200;
        // More than one pixel in fifty must be brighter than 200; for a 256 by 256 card that is
        // more than 1310 pixels.
        EXPECT_GT(bright, width * height / 50) << "letters are drawn";
    }
}

TEST(DemoTextures, TheSkyIsDarkAtTheZenithAndGlowsAtTheHorizon)
{
    for (const NamedImage &texture : Textures())
        if (texture.fileName == "sky.jpg") {
            Color zenith = texture.image.At(256, 256), horizon = texture.image.At(256, 1);
            EXPECT_LT(zenith.r + zenith.g + zenith.b, 0.3f);
            EXPECT_GT(horizon.r, 0.8f);
            return;
        }
    // Reached only when no texture is named sky.jpg, since the loop returns on finding it.
    FAIL() << "no sky.jpg";
}

TEST(PixelFont, DrawsCapitalsDigitsAndLowerCaseAsCapitals)
{
    struct Case {
        char character;
        int column, row;
        bool set;
    };
    // Columns 5 and -1 and row 7 fall outside the glyph and must read unset. 'a' at (4,3) is
    // checked as set, and ' ' and '~' give no pixel at (2,3).
    const Case cases[] = {
        {'A', 0, 0, false}, {'A', 2, 0, true},  {'A', 0, 3, true},  {'a', 4, 3, true},  {'7', 0, 0, true},
        {'7', 1, 6, true},  {'.', 1, 6, true},  {' ', 2, 3, false}, {'~', 2, 3, false}, {'E', 5, 0, false},
        {'E', 0, 7, false}, {'E', -1, 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GlyphPixel(c.character, c.column, c.row), c.set) << c.character << " " << c.column << "," << c.row;
    EXPECT_EQ(TextColumns(""), 0);
    // 17 fits three glyphs of five columns (0 to 4 are used, 5 is not) with one blank column
    // between each pair: 3 * 5 + 2.
    EXPECT_EQ(TextColumns("DX7"), 17);
}
