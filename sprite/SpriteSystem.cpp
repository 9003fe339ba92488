/*
 * Holds the single sprite table and empties it, freeing defined sprites' quads and resetting every
 * entry and the current sprite.
 */
#include "sprite/SpriteSystem.h"

SpriteSystem TheSpriteSystem;

void ClearSprites()
{
    for (Sprite &sprite : TheSpriteSystem.sprites) {
        if (sprite.defined != 0)
            delete[] sprite.quads;
        sprite.quads = nullptr;
        sprite.defined = 0;
        sprite.quadCount = 0;
    }
    TheSpriteSystem.count = 0;
    TheSpriteSystem.current = nullptr;
}
