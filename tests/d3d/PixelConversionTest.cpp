// The conversions of DirectDraw pixel layouts to what OpenGL ES uploads and
// from the RGBA bytes it reads back: every 16-bit value is checked channel by
// channel against the layouts' masks.
#include "platform/d3d/PixelConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Channel masks of a 16-bit layout: red, green, blue, alpha (0: none).
struct Masks {
    uint16_t channel[4];
};

// Pairs a layout's DirectDraw masks with the masks of the packed type it is uploaded as. Channels
// go in the order red, green, blue, alpha.
struct Layout16 {
    PixelLayout layout;
    Masks directDraw;
    Masks es;          // the ES packed type's masks
    uint16_t unused;   // bits DirectDraw leaves unused
};

// X1R5G5B5 and A1R5G5B5 move red, green and blue up one bit and put alpha in bit 0. A4R4G4B4
// rotates alpha from the top nibble to the bottom. R5G6B5 keeps its masks.
const Layout16 kLayouts16[] = {
    {PixelLayout::R5G6B5, {{0xF800, 0x07E0, 0x001F, 0}}, {{0xF800, 0x07E0, 0x001F, 0}}, 0},
    {PixelLayout::X1R5G5B5, {{0x7C00, 0x03E0, 0x001F, 0}}, {{0xF800, 0x07C0, 0x003E, 0x0001}}, 0x8000},
    {PixelLayout::A1R5G5B5, {{0x7C00, 0x03E0, 0x001F, 0x8000}}, {{0xF800, 0x07C0, 0x003E, 0x0001}}, 0},
    {PixelLayout::A4R4G4B4, {{0x0F00, 0x00F0, 0x000F, 0xF000}}, {{0xF000, 0x0F00, 0x00F0, 0x000F}}, 0},
};

// Returns the index of the mask's lowest set bit. A zero mask would never end the loop, so Channel
// and ChannelMax test for zero first.
int Shift(uint16_t mask)
{
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    return shift;
}

// The channel's value, or its maximum (opaque) when the layout lacks it.
uint32_t Channel(uint16_t value, uint16_t mask, uint32_t missing)
{
    // For example, R5G6B5's value 0x07E0 with the green mask 0x07E0 gives 63.
    return mask == 0 ? missing : (value & mask) >> Shift(mask);
}

uint32_t ChannelMax(uint16_t mask)
{
    // A missing channel's maximum is 1, so Channel(value, 0, 1) and Widen(1, 1) make it opaque:
    // 255.
    return mask == 0 ? 1 : mask >> Shift(mask);
}

// The channel widened to a byte as OpenGL does: the nearest of 0..255.
uint8_t Widen(uint32_t channel, uint32_t max)
{
    // The + max / 2 rounds to nearest. A 5-bit 16 gives (4080 + 15) / 31 = 132, and 16 / 31 × 255
    // ≈ 131.6.
    return static_cast<uint8_t>((channel * 255 + max / 2) / max);
}

uint16_t Convert16ToEs(PixelLayout layout, uint16_t value)
{
    uint16_t out = 0;
    // The pixel's own two bytes are converted as an image one pixel wide and one high.
    ConvertToEsUpload(layout, {reinterpret_cast<const uint8_t *>(&value), 2}, {reinterpret_cast<uint8_t *>(&out), 2},
                      1, 1);
    return out;
}

uint16_t Convert16FromRgba(PixelLayout layout, const uint8_t rgba[4])
{
    uint16_t out = 0;
    ConvertFromRgba8(layout, {rgba, 4}, {reinterpret_cast<uint8_t *>(&out), 2}, 1, 1);
    return out;
}

} // namespace

TEST(PixelConversion, SixteenBitUploadsKeepEveryChannelAndMakeUnusedAlphaOpaque)
{
    for (const Layout16 &l : kLayouts16) {
        for (uint32_t v = 0; v <= 0xFFFF; ++v) {
            const auto value = static_cast<uint16_t>(v);
            const uint16_t es = Convert16ToEs(l.layout, value);
            for (int c = 0; c < 4; ++c) {
                // When DirectDraw lacks a channel, its expected value is the ES channel's maximum.
                // For X1R5G5B5, the ES alpha bit must be 1. When ES lacks the channel, Channel
                // returns the expected value itself, so the check passes trivially.
                uint32_t expected = Channel(value, l.directDraw.channel[c], ChannelMax(l.es.channel[c]));
                ASSERT_EQ(Channel(es, l.es.channel[c], expected), expected)
                    << static_cast<int>(l.layout) << " value " << v << " channel " << c;
            }
        }
    }
}

TEST(PixelConversion, SixteenBitReadBacksRestoreTheValueOpenGlWidened)
{
    for (const Layout16 &l : kLayouts16) {
        for (uint32_t v = 0; v <= 0xFFFF; ++v) {
            const auto value = static_cast<uint16_t>(v);
            uint8_t rgba[4];
            for (int c = 0; c < 4; ++c) {
                const uint16_t mask = l.directDraw.channel[c];
                // This builds the RGBA bytes OpenGL would read back for this value. A missing
                // alpha widens to 255.
                rgba[c] = Widen(Channel(value, mask, 1), ChannelMax(mask));
            }
            const uint16_t used = l.directDraw.channel[0] | l.directDraw.channel[1] | l.directDraw.channel[2] |
                                  l.directDraw.channel[3];
            // The used bits come back unchanged and the unused bits are set, so X1R5G5B5 0x0000
            // reads back as 0x8000.
            ASSERT_EQ(Convert16FromRgba(l.layout, rgba), (value & used) | l.unused)
                << static_cast<int>(l.layout) << " value " << v;
        }
    }
}

TEST(PixelConversion, ReadBackRoundsEachChannelToTheNearestLevel)
{
    struct Case {
        PixelLayout layout;
        uint8_t rgba[4];
        uint16_t expected;
    };
    const Case cases[] = {
        {PixelLayout::R5G6B5, {4, 2, 0, 255}, 0x0000},     // below half a level
        {PixelLayout::R5G6B5, {5, 3, 0, 255}, 0x0820},     // above it
        {PixelLayout::A1R5G5B5, {0, 0, 0, 127}, 0x0000},
        {PixelLayout::A1R5G5B5, {0, 0, 0, 128}, 0x8000},
        {PixelLayout::A4R4G4B4, {8, 9, 0, 250}, 0xF010},
    };
    // Each channel becomes round(byte × max / 255). For A4R4G4B4, red 8 × 15 / 255 ≈ 0.47 gives 0,
    // green 9 × 15 / 255 ≈ 0.53 gives 1, and alpha 250 gives 15, hence 0xF010.
    for (const Case &c : cases)
        EXPECT_EQ(Convert16FromRgba(c.layout, c.rgba), c.expected) << static_cast<int>(c.layout);
}

TEST(PixelConversion, ThirtyTwoBitLayoutsSwapRedAndBlueWithinPaddedRows)
{
    // Two rows of two pixels, each row followed by padding that must stay untouched.
    const uint8_t bgra[2][12] = {{1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE},
                                 {9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE}};
    struct Case {
        PixelLayout layout;
        size_t pitch;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {PixelLayout::A8R8G8B8, 12, {3, 2, 1, 4, 7, 6, 5, 8, 0, 0, 0, 0, 11, 10, 9, 12, 15, 14, 13, 16, 0, 0, 0, 0}},
        {PixelLayout::X8R8G8B8, 8, {3, 2, 1, 7, 6, 5, 0, 0, 11, 10, 9, 15, 14, 13, 0, 0}},
    };
    for (const Case &c : cases) {
        // The output starts zeroed, so padding the conversion does not write stays 0.
        std::vector<uint8_t> out(c.expected.size(), 0);
        // Two pixels wide and two rows high. A8R8G8B8 swaps B and R within four bytes. X8R8G8B8
        // drops the fourth byte, leaving three bytes per pixel.
        ConvertToEsUpload(c.layout, {bgra[0], 12}, {out.data(), c.pitch}, 2, 2);
        EXPECT_EQ(out, c.expected) << static_cast<int>(c.layout);
    }

    const uint8_t rgba[8] = {3, 2, 1, 4, 7, 6, 5, 8};
    struct Back {
        PixelLayout layout;
        std::vector<uint8_t> expected;
    };
    for (const Back &b : {Back{PixelLayout::A8R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8}},
                          Back{PixelLayout::X8R8G8B8, {1, 2, 3, 0xFF, 5, 6, 7, 0xFF}}}) {
        std::vector<uint8_t> out(8, 0);
        // Reading back swaps R and B again. X8R8G8B8 fills its unused byte with 0xFF.
        ConvertFromRgba8(b.layout, {rgba, 8}, {out.data(), 8}, 2, 1);
        EXPECT_EQ(out, b.expected) << static_cast<int>(b.layout);
    }
}

TEST(PixelConversion, UploadSizesFollowTheEsLayouts)
{
    const std::pair<PixelLayout, DWORD> cases[] = {
        {PixelLayout::R5G6B5, 2},   {PixelLayout::X1R5G5B5, 2}, {PixelLayout::A1R5G5B5, 2},
        {PixelLayout::A4R4G4B4, 2}, {PixelLayout::A8R8G8B8, 4}, {PixelLayout::X8R8G8B8, 3},
    };
    for (const auto &[layout, bytes] : cases)
        EXPECT_EQ(EsUploadPixelBytes(layout), bytes) << static_cast<int>(layout);
}
