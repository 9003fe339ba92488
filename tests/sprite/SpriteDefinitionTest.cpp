// Defining sprites: the table of 32 named entries, choosing one by name, and
// filling quads at fractions of the screen with textures from the texture
// manager.
#include "SpriteTestSupport.h"

#include "display/DisplayState.h"
#include "sprite/SpriteDefinition.h"
#include "support/MessagePatterns.h"
#include "texture/TextureManager.h"

#include <string>

namespace {

using SpriteDefinition = FakeSpriteTest;
using SpriteDefinitionDeathTest = FakeSpriteTest;

// Copies the whole fixed-size name field, zero bytes included, rather than stopping at the first
// zero. Zero padding, and a 16-character name with no terminator, then both compare byte for byte.
std::string StoredName(const Sprite &sprite)
{
    return std::string(sprite.name, sizeof sprite.name);
}

} // namespace

// Each NewSprite fills the next slot of the table and moves current to it. The earlier sprite
// keeps its own quad count, and the new sprite's quads start with texture 0.
TEST_F(SpriteDefinition, ANewSpriteTakesTheNextEntryWithUntexturedQuadsAndBecomesCurrent)
{
    NewSprite("logo", 3);
    NewSprite("panel", 2);
    ASSERT_EQ(TheSpriteSystem.count, 2u);
    const Sprite &panel = TheSpriteSystem.sprites[1];
    EXPECT_EQ(TheSpriteSystem.current, &panel);
    EXPECT_EQ(panel.defined, 1);
    EXPECT_EQ(panel.quadCount, 2);
    ASSERT_NE(panel.quads, nullptr);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(panel.quads[i].texture, 0);
    EXPECT_EQ(TheSpriteSystem.sprites[0].quadCount, 3);
}

// A shorter name is padded with zeros up to 16 bytes, an empty one is all zeros, and one of
// exactly 16 characters fills the field with no terminator. The 22-character name keeps only its
// first 16 characters, "a-name-of-twenty".
TEST_F(SpriteDefinition, NamesAreZeroPaddedAndCutToSixteenCharacters)
{
    struct Case {
        const char *name;
        std::string stored;
    };
    const Case cases[] = {
        {"panel", std::string("panel") + std::string(11, '\0')},
        {"", std::string(16, '\0')},
        {"exactly16chars!!", "exactly16chars!!"},
        {"a-name-of-twenty-two-c", "a-name-of-twenty"},
    };
    // Each case makes its own sprite, so current is that case's sprite. Four sprites stay well
    // below the 32 the table holds.
    for (const Case &c : cases) {
        NewSprite(c.name, 1);
        EXPECT_EQ(StoredName(*TheSpriteSystem.current), c.stored) << c.name;
    }
}

// Thirty-two sprites fill the table exactly. The 33rd runs in the child process that EXPECT_EXIT
// starts, which must exit with code 1 and print exactly that text, so this process still counts
// 32.
TEST_F(SpriteDefinitionDeathTest, TheThirtySecondSpriteFitsAndTheThirtyThirdEndsTheProcess)
{
    for (int i = 0; i < 32; ++i)
        NewSprite(("sprite" + std::to_string(i)).c_str(), 1);
    EXPECT_EQ(TheSpriteSystem.count, 32u);
    EXPECT_EQ(TheSpriteSystem.current, &TheSpriteSystem.sprites[31]);
    EXPECT_EXIT(NewSprite("one too many", 1), testing::ExitedWithCode(1),
                Literal("Error: Not Enuff Sprites Entries In Sprites System\n"));
}

// SetSprite picks the first sprite, in creation order, whose stored name begins with the given
// name. "" and "pan" therefore pick sprites[0]. A case-sensitive miss, a longer name such as
// "panel3", or nullptr leaves current as the previous case set it.
TEST_F(SpriteDefinition, SetSpriteChoosesTheFirstSpriteWhoseNameBeginsWithTheName)
{
    NewSprite("panel", 1);
    NewSprite("panel2", 1);
    NewSprite("a-name-of-twenty-two-c", 1);
    Sprite *sprites = TheSpriteSystem.sprites;
    struct Case {
        const char *name;
        Sprite *chosen;
    };
    const Case cases[] = {
        {"a-name-of-twenty-two-c", &sprites[2]}, // compared over the 16 characters kept
        {"panel", &sprites[0]},
        {"panel2", &sprites[1]},
        {"", &sprites[0]},
        {"pan", &sprites[0]},
        {"Panel", &sprites[0]}, // no match: the sprite chosen before stays
        {"panel3", &sprites[0]},
        {nullptr, &sprites[0]},
    };
    for (const Case &c : cases) {
        SetSprite(c.name);
        EXPECT_EQ(TheSpriteSystem.current, c.chosen) << (c.name != nullptr ? c.name : "(null)");
    }

    // ClearSprites empties the table, so the next NewSprite lands in sprites[0] again. "panel2"
    // there begins with "panel", so it is chosen ahead of the exact match in sprites[1].
    ClearSprites();
    NewSprite("panel2", 1);
    NewSprite("panel", 1);
    SetSprite("panel");
    EXPECT_EQ(TheSpriteSystem.current, &sprites[0]) << "the first created wins, even with a longer name";
}

TEST_F(SpriteDefinition, AQuadCoversItsRectangleAsFractionsOfTheScreen)
{
    struct Size {
        uint16_t width, height;
    };
    for (Size size : {Size{640, 480}, Size{1024, 768}}) {
        // The display size is set before AddIntoSprite because the fractions are turned into
        // pixels when the quad is filled.
        TheDisplay.Width = size.width;
        TheDisplay.Height = size.height;
        NewSprite("quad", 2);
        // Quad numbers start at 1, so quad 2 fills quads[1] and quads[0] stays as NewSprite left
        // it.
        AddIntoSprite(2, 0.25f, 0.5f, 0.75f, 1.0f, "a.jpg");
        const D3DTLVERTEX *v = TheSpriteSystem.current->quads[1].vertices;
        const float w = size.width, h = size.height;
        const float expected[4][4] = {// sx, sy, tu, tv
                                      {0.25f * w, 0.5f * h, 0, 0},
                                      {0.75f * w, 0.5f * h, 1, 0},
                                      {0.75f * w, 1.0f * h, 1, 1},
                                      {0.25f * w, 1.0f * h, 0, 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].sx, expected[i][0]) << size.width << " corner " << i;
            EXPECT_EQ(v[i].sy, expected[i][1]) << size.width << " corner " << i;
            EXPECT_EQ(v[i].tu, expected[i][2]);
            EXPECT_EQ(v[i].tv, expected[i][3]);
            EXPECT_EQ(v[i].sz, 0.5f);
            EXPECT_EQ(v[i].rhw, 0.5f);
            EXPECT_EQ(v[i].color, 0xFFFFFFFFu);
            EXPECT_EQ(v[i].specular, 0u);
        }
        EXPECT_EQ(TheSpriteSystem.current->quads[0].texture, 0) << "the other quad stays untouched";
    }
}

// Quads 1 and 2 load a.jpg and b.jpg. The name "a" resolves to the entry already holding a.jpg and
// loads nothing new. The render-target quad uses the built-in render texture, whose surface is the
// display's render target.
TEST_F(SpriteDefinition, TexturesComeFromTheTextureManagerOnceByNameAndTheRenderTargetIsOneToo)
{
    NewSprite("textured", 4);
    AddIntoSprite(1, 0, 0, 1, 1, "a.jpg");
    AddIntoSprite(2, 0, 0, 1, 1, "b.jpg");
    AddIntoSprite(3, 0, 0, 1, 1, "a");
    SetRenderingSurfAsASprite(4, 0, 0, 0.5f, 0.5f);
    const SpriteQuad *quads = TheSpriteSystem.current->quads;
    EXPECT_STREQ(TheTextureManager.entries[quads[0].texture].name, "a.jpg");
    EXPECT_STREQ(TheTextureManager.entries[quads[1].texture].name, "b.jpg");
    EXPECT_EQ(quads[2].texture, quads[0].texture) << "an image already loaded is shared by its name";
    EXPECT_EQ(quads[3].texture, TheBuiltInTextures.RenderTexture);
    EXPECT_EQ(TheTextureManager.entries[quads[3].texture].surface, TheDisplay.RenderTarget);
    // Corner 2 is the bottom right: 0.5 times 640 gives 320, and the render-target quad gets the
    // same opaque white as an image quad.
    EXPECT_EQ(quads[3].vertices[2].sx, 320.0f);
    EXPECT_EQ(quads[3].vertices[2].color, 0xFFFFFFFFu);
    // Exactly three texture entries are in use, so "a" added no entry of its own.
    int used = 0;
    for (const TextureEntry &entry : TheTextureManager.entries)
        used += entry.used != 0 ? 1 : 0;
    EXPECT_EQ(used, 3) << "Render, a.jpg and b.jpg";

    // Passing no name clears the quad's texture back to 0.
    AddIntoSprite(2, 0, 0, 1, 1, nullptr);
    EXPECT_EQ(quads[1].texture, 0) << "no name, no texture";
}

// The failure is raised while the texture manager loads the image, and the child process exits
// with code 1 and that exact message.
TEST_F(SpriteDefinitionDeathTest, AnImageThatCannotBeLoadedEndsTheProcessInTheTextureManager)
{
    NewSprite("broken", 1);
    EXPECT_EXIT(AddIntoSprite(1, 0, 0, 1, 1, "missing.jpg"), testing::ExitedWithCode(1),
                Literal(" : Can't Load JPeG\nError: missing.jpg\n"));
}

// ChangePosition rewrites only sx and sy. The colour a fade left, the texture coordinates, sz and
// the texture all stay. On 640x480 the rectangle 0.5, 0.25, 1.0, 0.75 becomes x 320 to 640 and y
// 120 to 360.
TEST_F(SpriteDefinition, ChangePositionMovesOnlyTheCorners)
{
    NewSprite("moving", 1);
    AddIntoSprite(1, 0, 0, 0.5f, 0.5f, "a.jpg");
    SpriteQuad &quad = TheSpriteSystem.current->quads[0];
    for (D3DTLVERTEX &vertex : quad.vertices)
        vertex.color = 0x40FFFFFF; // as a fade leaves it
    SpriteQuad before = quad;
    ChangePosition(1, 0.5f, 0.25f, 1.0f, 0.75f);
    const float xs[4] = {320, 640, 640, 320}, ys[4] = {120, 120, 360, 360};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad.vertices[i].sx, xs[i]);
        EXPECT_EQ(quad.vertices[i].sy, ys[i]);
        EXPECT_EQ(quad.vertices[i].color, 0x40FFFFFFu);
        EXPECT_EQ(quad.vertices[i].tu, before.vertices[i].tu);
        EXPECT_EQ(quad.vertices[i].tv, before.vertices[i].tv);
        EXPECT_EQ(quad.vertices[i].sz, 0.5f);
    }
    EXPECT_EQ(quad.texture, before.texture);
}

// With no sprite, and with quad numbers outside 1 to 2 (0, one past the end, and the largest
// uint16_t), each call must leave the quad memory unchanged and load no image.
TEST_F(SpriteDefinition, QuadNumbersOutsideTheSpriteAndCallsWithoutACurrentSpriteChangeNothing)
{
    for (uint16_t quad : {1, 2}) { // no sprite yet
        AddIntoSprite(quad, 0, 0, 1, 1, "a.jpg");
        SetRenderingSurfAsASprite(quad, 0, 0, 1, 1);
        ChangePosition(quad, 0, 0, 1, 1);
    }
    EXPECT_EQ(TheTextureManager.entries[2].used, 0u) << "no image loaded for a call that did nothing";

    NewSprite("two quads", 2);
    // A raw byte comparison of every quad catches a change to any field, not only the ones checked
    // by name.
    std::vector<uint8_t> before = QuadBytes(*TheSpriteSystem.current);
    for (uint16_t quad : {0, 3, 65535}) {
        AddIntoSprite(quad, 0, 0, 1, 1, "a.jpg");
        SetRenderingSurfAsASprite(quad, 0, 0, 1, 1);
        ChangePosition(quad, 0, 0, 1, 1);
    }
    EXPECT_EQ(QuadBytes(*TheSpriteSystem.current), before);
    EXPECT_EQ(TheTextureManager.entries[2].used, 0u);

    // After ClearSprites no sprite is current, so AddIntoSprite returns without touching anything.
    ClearSprites();
    AddIntoSprite(1, 0, 0, 1, 1, "a.jpg");
    EXPECT_EQ(TheSpriteSystem.current, nullptr);
    EXPECT_EQ(TheTextureManager.entries[2].used, 0u);
}
