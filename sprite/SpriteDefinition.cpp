/*
 * Fills the global sprite table and edits the quads of its current sprite. NewSprite appends an
 * entry and makes it current, and SetSprite switches to an existing entry by name. AddIntoSprite,
 * SetRenderingSurfAsASprite and ChangePosition work on the current sprite, reaching its 1-based
 * quad through CurrentQuad. Corners are stored already multiplied by the display size read at the
 * time of the call, so they hold pixel positions for that size.
 */
#include "sprite/SpriteDefinition.h"

#include "base/FatalError.h"
#include "display/DisplayState.h"
#include "sprite/SpriteSystem.h"
#include "texture/TextureManager.h"

#include <cstring>
#include <new>

namespace {

constexpr D3DCOLOR kOpaqueWhite = 0xFFFFFFFF;

// The current sprite's quad of that 1-based number, or null.
SpriteQuad *CurrentQuad(uint16_t quad)
{
    Sprite *sprite = TheSpriteSystem.current;
    // Quad 0 and numbers past quadCount give null, and each caller then returns without changing
    // anything.
    if (sprite == nullptr || quad < 1 || quad > sprite->quadCount)
        return nullptr;
    return &sprite->quads[quad - 1];
}

// Screen x and y of the corners in fan order: top left, top right, bottom
// right, bottom left.
void PlaceCorners(SpriteQuad &quad, float x1, float y1, float x2, float y2)
{
    const float width = static_cast<float>(TheDisplay.Width);
    const float height = static_cast<float>(TheDisplay.Height);
    const float xs[4] = {x1, x2, x2, x1};
    const float ys[4] = {y1, y1, y2, y2};
    for (int i = 0; i < 4; ++i) {
        // Fractions become pixels: x1 = 0.25 on a display 640 wide gives sx = 160.
        quad.vertices[i].sx = xs[i] * width;
        quad.vertices[i].sy = ys[i] * height;
    }
}

// The whole quad: corners, depth, white, no specular, texture coordinates
// over the whole image.
void SetQuad(SpriteQuad &quad, float x1, float y1, float x2, float y2)
{
    PlaceCorners(quad, x1, y1, x2, y2);
    const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        D3DTLVERTEX &vertex = quad.vertices[i];
        // Every sprite vertex gets the same fixed depth and reciprocal w.
        vertex.sz = 0.5f;
        vertex.rhw = 0.5f;
        vertex.color = kOpaqueWhite;
        vertex.specular = 0;
        vertex.tu = us[i];
        vertex.tv = vs[i];
    }
}

size_t NameLength(const char *name)
{
    // strnlen stops at kSpriteNameLength, so a longer or unterminated name is cut and no bytes
    // past that limit are read.
    return name != nullptr ? strnlen(name, kSpriteNameLength) : 0;
}

} // namespace

void NewSprite(const char *name, uint16_t quadCount)
{
    SpriteSystem &system = TheSpriteSystem;
    // count only ever grows in this file, so entries are never reused, and the table is full at
    // kMaxSprites.
    if (system.count >= kMaxSprites)
        FatalError("Not Enuff Sprites Entries In Sprites System");
    // nothrow new yields null instead of throwing; count and current are then left unchanged, and
    // the entry is not taken.
    SpriteQuad *quads = new (std::nothrow) SpriteQuad[quadCount]();
    if (quads == nullptr)
        return;
    Sprite &sprite = system.sprites[system.count];
    // Zeroing first pads the rest of the field, so a name shorter than the field is stored
    // terminated.
    std::memset(sprite.name, 0, sizeof sprite.name);
    std::memcpy(sprite.name, name, NameLength(name));
    sprite.quadCount = quadCount;
    sprite.quads = quads;
    sprite.defined = 1;
    ++system.count;
    system.current = &sprite;
}

void AddIntoSprite(uint16_t quad, float x1, float y1, float x2, float y2, const char *textureName)
{
    SpriteQuad *target = CurrentQuad(quad);
    if (target == nullptr)
        return;
    SetQuad(*target, x1, y1, x2, y2);
    // A null name stores 0, the handle that means no texture.
    target->texture = textureName != nullptr ? LoadTextureNoMipmaps(textureName) : 0;
}

void SetRenderingSurfAsASprite(uint16_t quad, float x1, float y1, float x2, float y2)
{
    SpriteQuad *target = CurrentQuad(quad);
    if (target == nullptr)
        return;
    SetQuad(*target, x1, y1, x2, y2);
    target->texture = TheBuiltInTextures.RenderTexture;
}

void ChangePosition(uint16_t quad, float x1, float y1, float x2, float y2)
{
    if (SpriteQuad *target = CurrentQuad(quad))
        PlaceCorners(*target, x1, y1, x2, y2);
}

void SetSprite(const char *name)
{
    if (name == nullptr)
        return;
    const size_t length = NameLength(name);
    SpriteSystem &system = TheSpriteSystem;
    for (uint32_t i = 0; i < system.count; ++i) {
        Sprite &sprite = system.sprites[i];
        // Only length characters are compared, so "Menu" selects "MenuBack" if that sprite comes
        // first, and an empty name matches the first defined sprite.
        if (sprite.defined != 0 && std::strncmp(sprite.name, name, length) == 0) {
            system.current = &sprite;
            return;
        }
    }
}
