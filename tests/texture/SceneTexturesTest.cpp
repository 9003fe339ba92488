// Textures and materials of scene surfaces: LoadTextures for a whole scene,
// and the host's stage-texture operations on the active surface and on the
// current scene, through the exported interface.
#include "TextureTestSupport.h"

#include "VeltraDX7.h"
#include "scene/CurrentScene.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

namespace {

// A scene of objects with the given surface names, freed with the object.
class TestScene {
public:
    // The scene starts with a list head node, ahead of any object.
    TestScene() { AppendNode<ListHeadNode>(*scene); }
    ~TestScene() { FreeScene(scene); }
    // Copying is deleted so the scene is freed exactly once.
    TestScene(const TestScene &) = delete;
    TestScene &operator=(const TestScene &) = delete;

    // Each surface gets its name and a texture opacity of 1; everything else keeps Surface's
    // defaults. The reference stays valid while the scene lives.
    ObjectNode &AddObject(std::initializer_list<const char *> surfaceNames)
    {
        ObjectNode &object = *AppendNode<ObjectNode>(*scene);
        object.surfaceCount = static_cast<int16_t>(surfaceNames.size());
        object.surfaces = std::make_unique<Surface[]>(surfaceNames.size());
        int i = 0;
        for (const char *name : surfaceNames) {
            object.surfaces[i].name = name;
            object.surfaces[i].textureOpacity = 1.0f;
            ++i;
        }
        return object;
    }

    Scene *scene = new Scene();
};

VeltraDX7Interface &Host()
{
    return *GetVeltraDX7Interface(1);
}

// The host interface takes non-const char pointers, so literals are passed through a cast.
char *Text(const char *text)
{
    return const_cast<char *>(text);
}

class SceneTextures : public FakeTextureTest {
protected:
    void SetUp() override
    {
        // Every test starts with the same three JPEGs on plain files; handles follow load order.
        Start(DataAccess::PlainFiles, {Jpeg("wood.jpg"), Jpeg("glow.jpg"), Jpeg("metal.jpg")});
    }
};

} // namespace

TEST_F(SceneTextures, EverySurfaceGetsAMaterialByItsOpacityAndColourAndItsTextures)
{
    TestScene scene;
    ObjectNode &first = scene.AddObject({"Paint", "Wood", "Glass"});
    Surface &paint = first.surfaces[0];
    paint.color[0] = 1.0f;
    paint.color[1] = 0.5f;
    paint.color[2] = 0.0f;
    paint.texture = 7;
    Surface &wood = first.surfaces[1];
    wood.imageName = "wood.jpg";
    wood.imageName2 = "glow.jpg";
    Surface &glass = first.surfaces[2];
    glass.imageName = "wood.jpg";
    glass.textureOpacity = 0.5f;
    ObjectNode &second = scene.AddObject({"Metal"});
    second.surfaces[0].imageName = "metal.jpg";

    EXPECT_EQ(Host().LoadTextures(scene.scene), 1);
    // Paint has no image and a colour of its own, so it takes material slot 2 and glass takes slot
    // 3. The textured white surfaces share WhiteMaterial.
    EXPECT_EQ(paint.material, &TheTextureManager.materials[2].material);
    EXPECT_EQ(paint.material->dcvDiffuse.r, 1.0f);
    EXPECT_EQ(paint.material->dcvDiffuse.g, 0.5f);
    EXPECT_EQ(paint.material->dcvDiffuse.b, 0.0f);
    EXPECT_EQ(paint.material->dcvDiffuse.a, 1.0f);
    EXPECT_EQ(paint.material->dcvAmbient.g, 0.5f);
    // With no image, paint's texture 7 is reset to 0.
    EXPECT_EQ(paint.texture, 0);
    EXPECT_EQ(wood.material, WhiteMaterial());
    EXPECT_EQ(wood.texture, 1);
    // wood.jpg loads as 1 and glow.jpg as 2. Glass reuses handle 1 for the same file, and
    // metal.jpg comes third.
    EXPECT_EQ(wood.texture2, 2);
    EXPECT_EQ(glass.material, &TheTextureManager.materials[3].material);
    EXPECT_EQ(glass.material->dcvDiffuse.r, 1.0f);
    // Glass's opacity 0.5 goes into the alpha of both diffuse and ambient.
    EXPECT_EQ(glass.material->dcvDiffuse.a, 0.5f);
    EXPECT_EQ(glass.material->dcvAmbient.a, 0.5f);
    EXPECT_EQ(glass.texture, 1);
    EXPECT_EQ(second.surfaces[0].material, WhiteMaterial());
    EXPECT_EQ(second.surfaces[0].texture, 3);

    // Again: the textures are found by name, the materials taken anew.
    ::LoadTextures(scene.scene);
    EXPECT_EQ(wood.texture, 1);
    EXPECT_EQ(second.surfaces[0].texture, 3);
    // The second load hands out slots 4 and 5, after the ones already taken.
    EXPECT_EQ(paint.material, &TheTextureManager.materials[4].material);
    EXPECT_EQ(glass.material, &TheTextureManager.materials[5].material);
}

TEST_F(SceneTextures, ANullSceneLoadsNothing)
{
    // A null scene is still reported as success.
    EXPECT_EQ(Host().LoadTextures(nullptr), 1);
}

TEST_F(SceneTextures, StageTexturesGoToTheActiveSurface)
{
    TestScene scene;
    Surface &surface = scene.AddObject({"Wood"}).surfaces[0];
    TheSceneSelection.ActiveSurface = &surface;
    Host().SetTextureFor1stStage(Text("metal.jpg"));
    EXPECT_EQ(surface.texture, 1);
    // The first stage leaves hasMap2 at 0; the second stage sets it to 1.
    EXPECT_EQ(surface.hasMap2, 0);
    Host().SetTextureFor2ndStage(Text("glow.jpg"));
    EXPECT_EQ(surface.texture2, 2);
    EXPECT_EQ(surface.hasMap2, 1);
}

TEST_F(SceneTextures, WithoutAnActiveSurfaceStageTexturesDoNothing)
{
    TheSceneSelection.ActiveSurface = nullptr;
    Host().SetTextureFor1stStage(Text("missing.jpg")); // not even loaded
    Host().SetTextureFor2ndStage(Text("missing.jpg"));
    // Entry 1 stays unused, which shows the file was never loaded.
    EXPECT_EQ(TheTextureManager.entries[1].used, 0u);
}

TEST_F(SceneTextures, EverySurfaceWhoseNameBeginsSoGetsTheFirstStageTexture)
{
    TestScene scene;
    ObjectNode &first = scene.AddObject({"Metal", "Wood", "MetalDark"});
    ObjectNode &second = scene.AddObject({"Metallic"});
    first.surfaces[1].texture = 9;
    TheSceneSelection.CurrentScene = scene.scene;
    // A prefix match: "Metal" reaches Metal, MetalDark and Metallic in both objects, while Wood
    // keeps its 9.
    Host().SetTextureForEverySurfaceAt1stStage(Text("Metal"), Text("metal.jpg"));
    EXPECT_EQ(first.surfaces[0].texture, 1);
    EXPECT_EQ(first.surfaces[1].texture, 9);
    EXPECT_EQ(first.surfaces[2].texture, 1);
    EXPECT_EQ(second.surfaces[0].texture, 1);
    // Only MetalDark matches, and wood.jpg, loaded now, takes handle 2. The second stage is left
    // alone.
    Host().SetTextureForEverySurfaceAt1stStage(Text("MetalDark"), Text("wood.jpg"));
    EXPECT_EQ(first.surfaces[0].texture, 1);
    EXPECT_EQ(first.surfaces[2].texture, 2);
    EXPECT_EQ(first.surfaces[0].hasMap2, 0);
}

TEST_F(SceneTextures, WithoutACurrentSceneNoSurfaceGetsATexture)
{
    TheSceneSelection.CurrentScene = nullptr;
    // An empty prefix still changes nothing without a current scene, and nothing is loaded.
    Host().SetTextureForEverySurfaceAt1stStage(Text(""), Text("missing.jpg"));
    EXPECT_EQ(TheTextureManager.entries[1].used, 0u);
}
