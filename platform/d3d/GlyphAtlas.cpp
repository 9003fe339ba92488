// The text line's glyphs from the system's monospace font (fontconfig's
// "monospace", DejaVu Sans Mono when fontconfig finds none), rasterised by
// FreeType.
#include "platform/d3d/GlyphAtlas.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Tried when fontconfig finds no file or the file it finds will not open.
constexpr char kFallbackFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Asks a configuration of its own, so that the process-wide one is left alone.
std::string MonospaceFontPath()
{
    std::string path;
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return kFallbackFont;
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("monospace"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    // Default substitution fills in the pattern's remaining properties, which matching needs.
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(config, pattern, &result);
    FcChar8 *file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char *>(file);
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return path.empty() ? kFallbackFont : path;
}

// Copies the rendered glyph into its cell, clipped to the cell.
void PlaceGlyph(GlyphAtlas &atlas, int cell, const FT_GlyphSlot glyph, int ascender)
{
    const FT_Bitmap &bitmap = glyph->bitmap;
    int atlasWidth = kGlyphColumns * atlas.cellWidth;
    int cellLeft = (cell % kGlyphColumns) * atlas.cellWidth;
    int cellTop = (cell / kGlyphColumns) * atlas.cellHeight;
    int left = cellLeft + glyph->bitmap_left;
    // bitmap_top counts up from the baseline, so the baseline falls ascender pixels below the
    // cell's top: with ascender 11 and bitmap_top 10 the glyph's first row is row 1 of the cell.
    int top = cellTop + ascender - glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        int y = top + static_cast<int>(row);
        // Clipping keeps an overhanging glyph from writing into a neighbouring cell.
        if (y < cellTop || y >= cellTop + atlas.cellHeight)
            continue;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            int x = left + static_cast<int>(column);
            if (x < cellLeft || x >= cellLeft + atlas.cellWidth)
                continue;
            atlas.coverage[static_cast<size_t>(y) * atlasWidth + x] =
                bitmap.buffer[static_cast<size_t>(row) * bitmap.pitch + column];
        }
    }
}

} // namespace

bool RasteriseGlyphAtlas(GlyphAtlas &atlas)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    std::string path = MonospaceFontPath();
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0 &&
        FT_New_Face(library, kFallbackFont, 0, &face) != 0) {
        std::fprintf(stderr, "No monospace font for the text line (tried %s)\n", path.c_str());
        FT_Done_FreeType(library);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, kGlyphPixelHeight);
    // Size metrics are 26.6 fixed point; shifting by 6 gives whole pixels, so 896 becomes 14.
    int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    atlas.cellHeight = static_cast<int>(face->size->metrics.height >> 6);
    atlas.cellWidth = static_cast<int>(face->size->metrics.max_advance >> 6);
    // The advance of 'M' sets the cell width when it loads; otherwise the widest advance stands.
    if (FT_Load_Char(face, 'M', FT_LOAD_DEFAULT) == 0)
        atlas.cellWidth = static_cast<int>(face->glyph->advance.x >> 6);
    // At least one pixel each way, so the atlas is never empty.
    atlas.cellWidth = std::max(atlas.cellWidth, 1);
    atlas.cellHeight = std::max(atlas.cellHeight, 1);

    // Zero-filled, so gaps and characters the font cannot render stay transparent.
    atlas.coverage.assign(static_cast<size_t>(kGlyphColumns * atlas.cellWidth) * kGlyphRows * atlas.cellHeight, 0);
    for (int cell = 0; cell < kGlyphCodeCount; ++cell) {
        // Latin-1 bytes are their own Unicode code points.
        if (FT_Load_Char(face, static_cast<FT_ULong>(kFirstGlyphCode + cell), FT_LOAD_RENDER) == 0)
            PlaceGlyph(atlas, cell, face->glyph, ascender);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}
