// The render pass on the recording device: the order of its phases, the
// state caches, the stage states of the one- and two-texture draws, the
// blended list and the whole-object visibility test.
#include "RenderFixtures.h"

#include "display/DisplayState.h"
#include "display/Frame.h"
#include "render/DeviceCaches.h"
#include "render/RenderPass.h"
#include "render/SceneUpdate.h"
#include "render/SurfaceSwitches.h"
#include "scene/CurrentScene.h"
#include "support/LwobWriter.h"
#include "support/SceneScript.h"
#include "texture/TextureManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using testing::ElementsAre;

namespace {

// Lines of the log that start with any of the prefixes, in order.
std::vector<std::string> Filtered(const CallLog &log, std::initializer_list<const char *> prefixes)
{
    std::vector<std::string> lines;
    for (const std::string &line : log.calls())
        for (const char *prefix : prefixes)
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
                break;
            }
    return lines;
}

std::string Draw(const std::string &buffer, DWORD indices = 6)
{
    return Call::DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 4, indices);
}

// One object with several square surfaces, each flag word given, drawn
// from the same four points.
Bytes SurfacesObject(const std::vector<uint16_t> &flags)
{
    std::vector<std::string> names;
    std::vector<LwobPolygon> polygons;
    std::vector<Bytes> chunks = {PointsChunk({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}})};
    for (size_t i = 0; i < flags.size(); ++i) {
        names.push_back("S" + std::to_string(i));
        polygons.push_back({{0, 1, 2}, static_cast<int16_t>(i + 1)});
    }
    chunks.push_back(SurfaceNamesChunk(names));
    chunks.push_back(PolygonsChunk(polygons));
    for (size_t i = 0; i < flags.size(); ++i)
        chunks.push_back(SurfaceChunk(names[i], {WordSubChunk("FLAG", flags[i])}));
    return LwobFile(chunks);
}

std::string SceneOf(const std::string &blocks)
{
    return SceneHeader() + blocks + CameraLookingForward();
}

Surface &SurfaceOf(RecordedScene &recorded, int node, int surface)
{
    return recorded.NodeAt<ObjectNode>(node).surfaces[surface];
}

// The square with two unused points that give its box a depth of 2.
Bytes DeepSquare()
{
    return LwobFile({PointsChunk({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {0, 0, -1}, {0, 0, 1}}),
                     SurfaceNamesChunk({"Default"}), PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}}),
                     SurfaceChunk("Default", {})});
}

void MakeBlended(Surface &surface)
{
    surface.map.mapFlags |= kMapBlended;
}

} // namespace

TEST(RenderPass, PhasesRunInOrderOpaqueFlaresBlended)
{
    RecordedScene recorded(SceneOf(ObjectBlock("opaque.lwo") + ObjectBlock("glass.lwo") +
                                   LightBlock("Lamp", "LightColor 255 255 255\nLgtIntensity 1\nLightType 1\n")),
                           {{"opaque.lwo", SquareObject()}, {"glass.lwo", SquareObject()}});
    BlendTheMesh("glass");
    recorded.RenderFrameInBracket(0);

    EXPECT_THAT(Filtered(recorded.graphics.log, {"SetRenderState", "Draw"}),
                ElementsAre(Draw("vb1"),                                                 // opaque
                            Call::SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW), // caches reset
                            Call::SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE),        // flare states
                            Call::SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE),
                            Call::SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE),
                            Call::SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE),
                            Call::SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE),
                            Call::SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE),
                            Call::DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, 4), // the flare
                            Call::SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE),        // blended states
                            Call::SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA),
                            Draw("vb2"),                                                 // additive glass
                            Call::SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE), // defaults again
                            Call::SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE),
                            Call::SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE),
                            Call::SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW),
                            Call::SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE)));
    EXPECT_EQ(recorded.device().RenderState(D3DRENDERSTATE_SRCBLEND), D3DBLEND_SRCALPHA);
}

TEST(RenderPass, CachesKeepRepeatedStatesFromTheDevice)
{
    RecordedScene recorded(SceneOf(ObjectBlock("a.lwo") + ObjectBlock("b.lwo")),
                           {{"a.lwo", SurfacesObject({kSurfaceUnlit | kSurfaceDoubleSided})},
                            {"b.lwo", SurfacesObject({kSurfaceUnlit | kSurfaceDoubleSided})}});
    D3DMATERIAL7 material{};
    material.dcvDiffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    for (int node : {1, 2}) {
        SurfaceOf(recorded, node, 0).material = &material;
        SurfaceOf(recorded, node, 0).texture = 7;
        SurfaceOf(recorded, node, 0).smooth = 0;
    }
    for (int frame = 0; frame < 2; ++frame)
        recorded.RenderFrameInBracket(static_cast<float>(frame));

    const CallLog &log = recorded.graphics.log;
    EXPECT_EQ(log.Count("SetMaterial"), 1u) << log.Text();
    EXPECT_EQ(log.Count("SetTexture(0"), 1u) << log.Text();
    EXPECT_EQ(log.Count(Call::SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT)), 1u) << log.Text();
    // Lighting and culling go off once per frame for both objects and are
    // put back by the end of each pass.
    EXPECT_EQ(log.Count(Call::SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE)), 2u);
    EXPECT_EQ(log.Count(Call::SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE)), 2u + 2u); // and the flare states
}

TEST(RenderPass, SurfacesWithoutMaterialAlwaysSetTheDefaultOne)
{
    RecordedScene recorded(SceneOf(ObjectBlock("a.lwo")), {{"a.lwo", SurfacesObject({0, 0})}});
    recorded.RenderFrameInBracket(0);
    EXPECT_EQ(recorded.graphics.log.Count("SetMaterial"), 2u);
    EXPECT_EQ(TheRenderCaches.CurrentMaterial, nullptr);
}

TEST(RenderPass, SecondTextureIsAddedOnStageOneAroundTheDraw)
{
    RecordedScene recorded(SceneOf(ObjectBlock("a.lwo")), {{"a.lwo", SurfacesObject({0, 0})}});
    for (int i : {0, 1}) {
        Surface &surface = SurfaceOf(recorded, 1, i);
        surface.hasMap2 = 1;
        surface.texture = 3;
        surface.texture2 = 4;
    }
    SurfaceOf(recorded, 1, 1).map2.mapFlags |= kMapTextureMatrix;
    MatrixLoadIdentity(SurfaceOf(recorded, 1, 1).textureMatrix);
    SurfaceOf(recorded, 1, 1).textureMatrix.m[8] = 0.25f;
    recorded.RenderFrameInBracket(0);

    D3DMATRIX moved{};
    std::memcpy(&moved, &SurfaceOf(recorded, 1, 1).textureMatrix, sizeof moved);
    EXPECT_THAT(Filtered(recorded.graphics.log, {"SetTextureStageState(1", "SetTransform(TEXTURE", "DrawIndexed"}),
                ElementsAre(Call::SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD), Draw("vb1", 3),
                            Call::SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE),
                            Call::SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD),
                            Call::SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2),
                            Call::SetTransform(D3DTRANSFORMSTATE_TEXTURE1, moved), Draw("vb1", 3),
                            Call::SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE),
                            Call::SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE)));
    // The object's last surface left a texture on stage 1: it is taken off.
    EXPECT_EQ(TheRenderCaches.StageTexture1, 0);
    EXPECT_EQ(recorded.device().Texture(1), nullptr);
}

TEST(RenderPass, TextureMatrixOnStageZeroIsBracketedAroundItsDraw)
{
    RecordedScene recorded(SceneOf(ObjectBlock("a.lwo")), {{"a.lwo", SurfacesObject({0})}});
    TheSceneSelection.ActiveSurface = &SurfaceOf(recorded, 1, 0);
    UseTextureMatrixOn1stStage();
    TextureMatrixMove(0.5f, 0.0f);
    recorded.RenderFrameInBracket(0);

    D3DMATRIX moved{};
    std::memcpy(&moved, &SurfaceOf(recorded, 1, 0).textureMatrix, sizeof moved);
    EXPECT_THAT(Filtered(recorded.graphics.log, {"SetTextureStageState(0", "SetTransform(TEXTURE", "DrawIndexed"}),
                ElementsAre(Call::SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2),
                            Call::SetTransform(D3DTRANSFORMSTATE_TEXTURE0, moved), Draw("vb1", 3),
                            Call::SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE)));
}

TEST(RenderPass, HiddenBlendedSurfaceNeverDrawsNorListsItsObject)
{
    RecordedScene recorded(SceneOf(ObjectBlock("a.lwo")), {{"a.lwo", SurfacesObject({kSurfaceHidden})}});
    MakeBlended(SurfaceOf(recorded, 1, 0));
    recorded.RenderFrameInBracket(0);
    EXPECT_EQ(recorded.graphics.log.Count("DrawIndexed"), 0u);
    EXPECT_EQ(recorded.graphics.log.Count("SetTransform(WORLD"), 1u); // the opaque draw's only
}

TEST(RenderPass, ObjectWithTwoBlendedSurfacesIsListedOncePerPass)
{
    // Blended, opaque, blended: the object goes on the list at its first
    // blended surface only, and its two blended surfaces are drawn after the
    // opaque one, in every frame.
    RecordedScene recorded(SceneOf(ObjectBlock("a.lwo")), {{"a.lwo", SurfacesObject({0, 0, 0})}});
    MakeBlended(SurfaceOf(recorded, 1, 0));
    MakeBlended(SurfaceOf(recorded, 1, 2));
    for (int frame = 0; frame < 2; ++frame) {
        recorded.graphics.log.Clear();
        recorded.RenderFrameInBracket(static_cast<float>(frame));
        EXPECT_EQ(recorded.graphics.log.Count("DrawIndexed"), 3u) << frame;
        EXPECT_EQ(recorded.graphics.log.Count("SetTransform(WORLD"), 2u) << frame;
        // Not additive: the blended draw switches to the alpha blend.
        EXPECT_EQ(recorded.graphics.log.Count(Call::SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA)),
                  1u);
    }
}

TEST(RenderPass, CullingComesBackAfterADoubleSidedBlendedSurface)
{
    RecordedScene recorded(SceneOf(ObjectBlock("a.lwo")),
                           {{"a.lwo", SurfacesObject({kSurfaceDoubleSided | kSurfaceAdditive, kSurfaceAdditive})}});
    MakeBlended(SurfaceOf(recorded, 1, 0));
    MakeBlended(SurfaceOf(recorded, 1, 1));
    recorded.RenderFrameInBracket(0);
    const std::vector<std::string> blended = Filtered(recorded.graphics.log, {"SetRenderState(CULLMODE", "DrawIndexed"});
    EXPECT_THAT(blended, ElementsAre(Call::SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW),
                                     Call::SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), Draw("vb1", 3),
                                     Call::SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW), Draw("vb1", 3),
                                     Call::SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW)));
}

TEST(RenderPass, MoreBlendedObjectsThanTheListHoldsAreAllDrawnOnce)
{
    std::string blocks;
    const int objects = kMaxBlendedMeshes + 44;
    for (int i = 0; i < objects; ++i)
        blocks += ObjectBlock("cube.lwo");
    RecordedScene recorded(SceneOf(blocks), {{"cube.lwo", SquareObject()}});
    BlendTheMesh("cube");
    for (int frame = 0; frame < 2; ++frame) {
        recorded.graphics.log.Clear();
        recorded.RenderFrameInBracket(static_cast<float>(frame));
        EXPECT_EQ(recorded.graphics.log.Count("DrawIndexed"), static_cast<size_t>(objects)) << frame;
    }
    for (SceneNode *node = recorded.scene->firstNode; node != nullptr; node = node->next) {
        if (ObjectNode *object = NodeAs<ObjectNode>(node)) {
            EXPECT_EQ(object->blendPending, 0);
        }
    }
}

TEST(RenderPass, ObjectsAreCulledWholeByTheirBoxes)
{
    struct Case {
        const char *what;
        float x, z;
        bool drawn;
    };
    // The camera is at z = -5 looking along +z, near plane 1; the box is 2
    // units wide and deep.
    const Case cases[] = {
        {"in front", 0, 0, true},
        {"straddling the camera's plane", 0, -4.5f, true},
        {"behind the camera", 0, -8, false},
        {"far to the left", -40, 0, false},
        {"beyond the far plane", 0, 20000, false},
    };
    for (const Case &c : cases) {
        RecordedScene recorded(SceneOf(MovedObject("box.lwo", {PoseKey(0, c.x, 0, c.z)})), {{"box.lwo", DeepSquare()}});
        recorded.RenderFrameInBracket(0);
        EXPECT_EQ(recorded.graphics.log.Count("DrawIndexed") == 1, c.drawn) << c.what;
    }
}

TEST(RenderPass, DrawsNothingOutsideTheFrameBracketOrWithoutCamera)
{
    RecordedScene recorded(SceneOf(ObjectBlock("cube.lwo") + LightBlock("Lamp", "LightType 1\n")),
                           {{"cube.lwo", SquareObject()}});
    RenderFrame(0); // no BeginRendering
    EXPECT_EQ(recorded.graphics.log.Count("Draw"), 0u);

    SetCamera(0);
    recorded.graphics.log.Clear();
    recorded.RenderFrameInBracket(0);
    EXPECT_EQ(recorded.graphics.log.Count("Draw"), 0u) << recorded.graphics.log.Text();
    EXPECT_EQ(recorded.graphics.log.Count("SetTransform(VIEW"), 0u);
    // The pass still leaves the device in its usual states.
    EXPECT_EQ(recorded.device().RenderState(D3DRENDERSTATE_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(recorded.device().RenderState(D3DRENDERSTATE_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
}

TEST(RenderPass, FrameRateLineIsDrawnLastWhenAskedFor)
{
    RecordedScene recorded(SceneOf(ObjectBlock("cube.lwo")), {{"cube.lwo", SquareObject()}});
    TheDisplay.ShowFps = 1;
    recorded.RenderFrameInBracket(0);
    // The line comes after the pass's last state, just before the bracket closes.
    const std::vector<std::string> &calls = recorded.graphics.log.calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 1], Call::EndScene());
    EXPECT_EQ(calls[calls.size() - 2], "backbuffer1.ReleaseDC()") << recorded.graphics.log.Text();
    EXPECT_TRUE(recorded.graphics.log.Contains("backbuffer1.ExtTextOutA(0, 0, \"   0.00 fps (640x480x0)\")"));
}
