/*
 * Checks the engine's exported entry points without a display. GetVeltraDX7Interface hands back
 * one shared object for any nonzero request and null for zero, and the version reads 0x00010100
 * before start-up. Effect and sprite calls made before start-up must draw nothing and end nothing.
 * The last test creates a sprite in the global sprite table, so it empties the table with
 * ClearSprites before the next test runs.
 */
#include "VeltraDX7.h"

#include "sprite/SpriteSystem.h"
#include "support/EngineState.h"

#include <gtest/gtest.h>

TEST(Interface, NonZeroRequestGivesTheOneObjectAndZeroGivesNull)
{
    VeltraDX7Interface *first = GetVeltraDX7Interface(1);
    ASSERT_NE(first, nullptr);
    // The requests include the largest unsigned long, so any nonzero value, not only 1, must map
    // to the same pointer.
    for (unsigned long request : {2ul, 0xFFFFFFFFul, ~0ul})
        EXPECT_EQ(GetVeltraDX7Interface(request), first);
    EXPECT_EQ(GetVeltraDX7Interface(0), nullptr);
}

TEST(Interface, VersionIs65792BeforeStartUp)
{
    EXPECT_EQ(GetVeltraDX7Version(), 65792ul);
    // 65792 and 0x00010100 are the same number; both spellings are checked.
    EXPECT_EQ(GetVeltraDX7Version(), 0x00010100ul);
}

TEST(Interface, CopyAssignmentReturnsTheLeftOperand)
{
    VeltraDX7Interface left;
    VeltraDX7Interface &result = (left = *GetVeltraDX7Interface(1));
    EXPECT_EQ(&result, &left);
}

TEST(Interface, SpecularSwitchesDoNothing)
{
    VeltraDX7Interface *engine = GetVeltraDX7Interface(1);
    engine->UseSpecular();
    engine->DontUseSpecular();
    SUCCEED();
}

TEST(Interface, EffectAndSpriteMethodsBeforeStartUpDrawNothingAndEndNothing)
{
    EngineStateGuard engineState;
    VeltraDX7Interface *engine = GetVeltraDX7Interface(1);
    // Even before start-up, RenderIntoTexture is expected to return 1.
    EXPECT_EQ(engine->RenderIntoTexture(1.0f, 3), 1);
    engine->RenderTexture();
    engine->RenderTwoTexturesHorizontal(10.0f);
    engine->RenderTwoTexturesVertical(10.0f);
    engine->RenderTwoTexturesWithBlur(128);
    engine->SetRenderingSurfAsATexture();
    engine->DrawSprite();
    engine->SpriteFadeIn(100.0f);
    // const_cast is needed because the interface takes char* for sprite names; the literal itself
    // must never be written through.
    engine->NewSprite(const_cast<char *>("early"), 1);
    engine->SetSprite(const_cast<char *>("early"));
    engine->SetRenderingSurfAsASprite(1, 0.0f, 0.0f, 1.0f, 1.0f);
    engine->ChangePosition(1, 0.0f, 0.0f, 0.5f, 0.5f);
    engine->DrawSprite();
    engine->DrawSpriteFlip();
    engine->SpriteFadeOut(0.0f);
    engine->SpriteFadeInNotAdditive(255.0f);
    engine->SpriteFadeOutNotAdditive(0.0f);
    // Only NewSprite added to the table. Its corners were computed from a display width of 0, so
    // the third vertex sits at x 0.
    EXPECT_EQ(TheSpriteSystem.count, 1u);
    EXPECT_EQ(TheSpriteSystem.current->quads[0].vertices[2].sx, 0.0f) << "no display: a width of 0";
    ClearSprites();
}
