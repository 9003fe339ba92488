// The glyphs of the text line: the printable Latin-1 characters (codes 32 to
// 255) of a monospace font, rasterised once into one 8-bit coverage image of
// kGlyphColumns cells per row. The cell after the last character is left
// empty for the text line's solid block. Natively FreeType rasterises the system's monospace
// font (platform/d3d/GlyphAtlas.cpp); on the web the browser's canvas does
// (platform/web/PageGlyphAtlas.cpp).
#pragma once

#include <cstdint>
#include <vector>

constexpr int kFirstGlyphCode = 32;
constexpr int kGlyphCodeCount = 224;
constexpr int kSolidGlyphCell = kGlyphCodeCount;
constexpr int kGlyphColumns = 16;
constexpr int kGlyphRows = (kGlyphCodeCount + 1 + kGlyphColumns - 1) / kGlyphColumns;
constexpr int kGlyphPixelHeight = 14;

struct GlyphAtlas {
    int cellWidth = 0;
    int cellHeight = 0;
    std::vector<uint8_t> coverage; // kGlyphColumns * cellWidth wide, kGlyphRows * cellHeight high
};

// False when there is no font to rasterise (the reason is on standard error).
bool RasteriseGlyphAtlas(GlyphAtlas &atlas);
