// The sprite table: named groups of screen quads the host defines once and
// draws over the frame. It starts empty with the engine.
#pragma once

#include "platform/d3d/D3D7.h"

#include <cstdint>

constexpr int kMaxSprites = 32;
constexpr int kSpriteNameLength = 16;

// One textured screen rectangle, drawn as a triangle fan of its corners.
struct SpriteQuad {
    D3DTLVERTEX vertices[4];
    int16_t texture; // texture handle; 0 = none
};

struct Sprite {
    char name[kSpriteNameLength]; // zero-padded; a 16-character name has no terminator
    int16_t defined;              // 1 once created
    uint16_t quadCount;           // fixed at creation
    SpriteQuad *quads;            // quadCount quads, owned (allocated with new[])
};

struct SpriteSystem {
    uint32_t count;               // sprites defined: entries 0 to count - 1
    Sprite sprites[kMaxSprites];
    Sprite *current;              // the sprite the calls act on; null = none
};

extern SpriteSystem TheSpriteSystem;

// Frees every sprite's quads and empties the table; no sprite is current.
void ClearSprites();
