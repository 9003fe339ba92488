/*
 * Both effect quads are rewritten together from one width, height and colour, so a shift or tint
 * an effect gives one quad lasts only until the next setup call.
 */
#include "render/EffectQuads.h"

#include "display/DisplayState.h"

D3DTLVERTEX EffectVertices[8];

namespace {

// Corners in fan order: top left, top right, bottom right, bottom left.
void FillQuad(D3DTLVERTEX *quad, float width, float height, D3DCOLOR colour)
{
    const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        D3DTLVERTEX &vertex = quad[i];
        vertex.sx = corners[i][0] * width;
        vertex.sy = corners[i][1] * height;
        // Every corner gets depth and reciprocal w of 0.5, and texture coordinates run from 0 to 1
        // across the quad whatever its pixel size.
        vertex.sz = 0.5f;
        vertex.rhw = 0.5f;
        vertex.color = colour;
        vertex.tu = corners[i][0];
        vertex.tv = corners[i][1];
    }
}

void FillBothQuads(float width, float height, D3DCOLOR colour)
{
    FillQuad(&EffectVertices[0], width, height, colour);
    FillQuad(&EffectVertices[4], width, height, colour);
}

} // namespace

void SetupScreenQuads()
{
    FillBothQuads(static_cast<float>(TheDisplay.Width), static_cast<float>(TheDisplay.Height), 0x3FFFFFFF);
}

void SetupTextureQuads()
{
    FillBothQuads(512.0f, 512.0f, 0x7FFFFFFF);
}
