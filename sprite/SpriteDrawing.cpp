#include "sprite/SpriteDrawing.h"

#include "display/DisplayState.h"
#include "display/Frame.h"
#include "render/DrawStates.h"
#include "render/RenderPass.h"
#include "sprite/SpriteSystem.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The current sprite when it may be drawn now, else null.
Sprite *DrawableSprite()
{
    if (TheDisplay.InsideFrame == 0 || TheDisplay.Device == nullptr)
        return nullptr;
    return TheSpriteSystem.current;
}

// One triangle fan per quad, over everything already drawn, in the states
// given with the quad's texture.
void DrawQuads(Sprite &sprite, DrawState state)
{
    for (uint16_t i = 0; i < sprite.quadCount; ++i) {
        SpriteQuad &quad = sprite.quads[i];
        state.texture0 = TextureSurface(quad.texture);
        ApplyDrawState(state);
        TheDisplay.Device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, quad.vertices, 4, 0);
    }
}

// White at that alpha (taken modulo 256) on every vertex of the sprite.
void SetAlpha(Sprite &sprite, uint32_t alpha)
{
    const D3DCOLOR colour = (alpha << 24) | 0x00FFFFFFu;
    for (uint16_t i = 0; i < sprite.quadCount; ++i)
        for (D3DTLVERTEX &vertex : sprite.quads[i].vertices)
            vertex.color = colour;
}

// Faded by the alpha onto the destination: added to it (D3DBLEND_ONE) or
// over it (D3DBLEND_INVSRCALPHA).
void DrawBlended(Sprite &sprite, uint32_t alpha, DWORD destBlend)
{
    SetAlpha(sprite, alpha);
    DrawState state = kSpriteDraw;
    state.blend = true;
    state.destBlend = destBlend;
    DrawQuads(sprite, state);
}

// The level cut toward zero to 32 bits. Levels beyond the 32-bit range
// saturate and NaN counts as 0, where a plain conversion would be undefined.
int32_t WholeLevel(float level)
{
    if (std::isnan(level))
        return 0;
    if (level <= static_cast<float>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (level >= static_cast<float>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(level);
}

// The alpha rises with the level, capped at 255 when the level's low 16
// bits pass it.
void FadeIn(float level, DWORD destBlend)
{
    Sprite *sprite = DrawableSprite();
    if (sprite == nullptr)
        return;
    uint32_t alpha = static_cast<uint32_t>(WholeLevel(level));
    if ((alpha & 0xFFFFu) > 255)
        alpha = 255;
    DrawBlended(*sprite, alpha, destBlend);
}

// The alpha falls as the level rises; levels beyond 255 draw nothing.
void FadeOut(float level, DWORD destBlend)
{
    Sprite *sprite = DrawableSprite();
    if (sprite == nullptr)
        return;
    const uint32_t whole = static_cast<uint32_t>(WholeLevel(level));
    if (whole > 255)
        return;
    DrawBlended(*sprite, 255 - whole, destBlend);
}

} // namespace

void DrawSprite()
{
    if (Sprite *sprite = DrawableSprite())
        DrawQuads(*sprite, kSpriteDraw);
}

void DrawSpriteFlip()
{
    if (TheSpriteSystem.current == nullptr)
        return;
    ClearBuffers(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    DrawSprite();
    FlipScreen(DDFLIP_WAIT);
}

void SpriteFadeIn(float level)
{
    FadeIn(level, D3DBLEND_ONE);
}

void SpriteFadeOut(float level)
{
    FadeOut(level, D3DBLEND_ONE);
}

void SpriteFadeInNotAdditive(float level)
{
    FadeIn(level, D3DBLEND_INVSRCALPHA);
}

void SpriteFadeOutNotAdditive(float level)
{
    FadeOut(level, D3DBLEND_INVSRCALPHA);
}
