#include "sprite/SpriteDrawing.h"

#include "display/DisplayState.h"
#include "display/Frame.h"
#include "render/DeviceCaches.h"
#include "render/RenderPass.h"
#include "sprite/SpriteSystem.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

void Render(D3DRENDERSTATETYPE state, DWORD value)
{
    TheDisplay.Device->SetRenderState(state, value);
}

void AddressStage0(DWORD mode)
{
    TheDisplay.Device->SetTextureStageState(0, D3DTSS_ADDRESSV, mode);
    TheDisplay.Device->SetTextureStageState(0, D3DTSS_ADDRESSU, mode);
}

// The current sprite when it may be drawn now, else null.
Sprite *DrawableSprite()
{
    if (TheDisplay.InsideFrame == 0 || TheDisplay.Device == nullptr)
        return nullptr;
    return TheSpriteSystem.current;
}

// One triangle fan per quad, over everything already drawn; depth testing,
// depth writes and texture wrapping come back as the scene expects them.
void DrawQuads(Sprite &sprite)
{
    Render(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    Render(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
    AddressStage0(D3DTADDRESS_CLAMP);
    for (uint16_t i = 0; i < sprite.quadCount; ++i) {
        SpriteQuad &quad = sprite.quads[i];
        BindTexture(0, quad.texture);
        TheDisplay.Device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, quad.vertices, 4, 0);
    }
    AddressStage0(D3DTADDRESS_WRAP);
    Render(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    Render(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
}

// White at that alpha (taken modulo 256) on every vertex of the sprite.
void SetAlpha(Sprite &sprite, uint32_t alpha)
{
    const D3DCOLOR colour = (alpha << 24) | 0x00FFFFFFu;
    for (uint16_t i = 0; i < sprite.quadCount; ++i)
        for (D3DTLVERTEX &vertex : sprite.quads[i].vertices)
            vertex.color = colour;
}

void DrawBlended(Sprite &sprite, uint32_t alpha)
{
    SetAlpha(sprite, alpha);
    Render(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    DrawQuads(sprite);
    Render(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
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

// Runs the fade with the destination kept at one minus the source alpha.
template <typename Fade>
void NotAdditive(Fade fade, float level)
{
    if (TheSpriteSystem.current == nullptr || TheDisplay.Device == nullptr)
        return;
    Render(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    fade(level);
    Render(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
}

} // namespace

void DrawSprite()
{
    if (Sprite *sprite = DrawableSprite())
        DrawQuads(*sprite);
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
    Sprite *sprite = DrawableSprite();
    if (sprite == nullptr)
        return;
    uint32_t alpha = static_cast<uint32_t>(WholeLevel(level));
    if ((alpha & 0xFFFFu) > 255)
        alpha = 255;
    DrawBlended(*sprite, alpha);
}

void SpriteFadeOut(float level)
{
    Sprite *sprite = DrawableSprite();
    if (sprite == nullptr)
        return;
    const uint32_t whole = static_cast<uint32_t>(WholeLevel(level));
    if (whole > 255)
        return;
    DrawBlended(*sprite, 255 - whole);
}

void SpriteFadeInNotAdditive(float level)
{
    NotAdditive(SpriteFadeIn, level);
}

void SpriteFadeOutNotAdditive(float level)
{
    NotAdditive(SpriteFadeOut, level);
}
