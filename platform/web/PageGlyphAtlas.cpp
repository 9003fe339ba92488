// The text line's glyphs on the web: the browser draws its own monospace font
// into a canvas, and the canvas's alpha becomes the coverage of each cell.
#include "platform/d3d/GlyphAtlas.h"

#include <emscripten.h>

namespace {

// clang-format off
// The cell size of the browser's monospace font at the given pixel height.
EM_JS(int, MeasureGlyphCell, (int pixelHeight, int *width, int *height), {
    const context = document.createElement('canvas').getContext('2d');
    if (!context)
        return 0;
    context.font = pixelHeight + 'px monospace';
    const metrics = context.measureText('M');
    HEAP32[width >> 2] = Math.max(1, Math.round(metrics.width));
    HEAP32[height >> 2] = Math.max(1, Math.ceil(pixelHeight * 1.2));
    return 1;
});

// Draws codes first .. first + count - 1 into the cells and copies the
// canvas's alpha into coverage.
EM_JS(void, DrawGlyphCells, (int first, int count, int columns, int rows, int cellWidth, int cellHeight,
                             int pixelHeight, unsigned char *coverage), {
    const width = columns * cellWidth;
    const height = rows * cellHeight;
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    context.font = pixelHeight + 'px monospace';
    context.textBaseline = 'top';
    context.fillStyle = '#fff';
    for (let cell = 0; cell < count; ++cell) {
        const x = (cell % columns) * cellWidth;
        const y = (cell / columns | 0) * cellHeight;
        context.save();
        context.beginPath();
        context.rect(x, y, cellWidth, cellHeight);
        context.clip();
        context.fillText(String.fromCharCode(first + cell), x, y + 1);
        context.restore();
    }
    const pixels = context.getImageData(0, 0, width, height).data;
    for (let i = 0; i < width * height; ++i)
        HEAPU8[coverage + i] = pixels[i * 4 + 3];
});
// clang-format on

} // namespace

bool RasteriseGlyphAtlas(GlyphAtlas &atlas)
{
    if (!MeasureGlyphCell(kGlyphPixelHeight, &atlas.cellWidth, &atlas.cellHeight))
        return false;
    atlas.coverage.assign(static_cast<size_t>(kGlyphColumns * atlas.cellWidth) * kGlyphRows * atlas.cellHeight, 0);
    DrawGlyphCells(kFirstGlyphCode, kGlyphCodeCount, kGlyphColumns, kGlyphRows, atlas.cellWidth, atlas.cellHeight,
                   kGlyphPixelHeight, atlas.coverage.data());
    return true;
}
