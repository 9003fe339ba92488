// The sprite table start-up makes empty and ClearSprites empties again.
#include "sprite/SpriteSystem.h"

#include <gtest/gtest.h>

TEST(SpriteTable, ClearSpritesFreesEveryDefinedSpriteAndForgetsTheCurrentOne)
{
    // Fills three sprites with one, two and three heap quads and makes the third current.
    for (int i = 0; i < 3; ++i) {
        Sprite &sprite = TheSpriteSystem.sprites[i];
        sprite.defined = 1;
        sprite.quadCount = static_cast<uint16_t>(i + 1);
        sprite.quads = new SpriteQuad[i + 1]();
    }
    TheSpriteSystem.count = 3;
    TheSpriteSystem.current = &TheSpriteSystem.sprites[2];
    ClearSprites();
    EXPECT_EQ(TheSpriteSystem.count, 0u);
    EXPECT_EQ(TheSpriteSystem.current, nullptr);
    // Every slot, not only the three that were filled, must end undefined with no quads.
    for (const Sprite &sprite : TheSpriteSystem.sprites) {
        EXPECT_EQ(sprite.defined, 0);
        EXPECT_EQ(sprite.quadCount, 0);
        EXPECT_EQ(sprite.quads, nullptr);
    }
    ClearSprites(); // an empty table clears without harm
    EXPECT_EQ(TheSpriteSystem.count, 0u);
}
