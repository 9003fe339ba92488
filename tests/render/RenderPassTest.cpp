// The render pass on the recording device: the order of its phases and the
// states in force at each draw, what reaches the device only once, the
// stage states of the one- and two-texture draws, the blended list and the
// whole-object visibility test.
#include "RenderFixtures.h"

#include "display/DisplayState.h"
#include "display/Frame.h"
#include "render/ActiveScene.h"
#include "render/DrawStates.h"
#include "render/RenderPass.h"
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
    // rfind(prefix, 0) == 0 tests whether the line starts with the prefix. The break stops a line
    // that matches two prefixes from being added twice.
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
    // The expected text of an indexed triangle-list draw from the named buffer over its 4
    // vertices. Six indices make the two triangles of a square, and three make one triangle.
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
        // LWOB polygons number their surfaces from 1, so surface i gets number i + 1. Each surface
        // gets one triangle over points 0, 1, 2, so each surface's draw uses 3 indices.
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
    // node is a position in the list, where 0 is the head. surface is a 0-based index into that
    // object's surfaces.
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
    // Only the map flag changes, not the FLAG word. So whether a blended surface adds or
    // alpha-blends still depends on kSurfaceAdditive.
    surface.map.mapFlags |= kMapBlended;
}

// The blend, depth and lighting states of a draw.
struct Blending {
    DWORD blend, src, dest, zWrite, lighting;
    // The defaulted == compares all five fields, so a mismatch in any one state fails. operator<<
    // below lets gtest print both sides.
    bool operator==(const Blending &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Blending &b)
{
    return out << "blend " << b.blend << " src " << b.src << " dest " << b.dest << " zwrite " << b.zWrite
               << " lighting " << b.lighting;
}

Blending BlendingAt(const StatesAtDraw &draw)
{
    // The states are read from the snapshot the device took at that draw, not from its current
    // state.
    return {draw.RenderState(D3DRENDERSTATE_ALPHABLENDENABLE), draw.RenderState(D3DRENDERSTATE_SRCBLEND),
            draw.RenderState(D3DRENDERSTATE_DESTBLEND), draw.RenderState(D3DRENDERSTATE_ZWRITEENABLE),
            draw.RenderState(D3DRENDERSTATE_LIGHTING)};
}

} // namespace

TEST(RenderPass, PhasesRunInOrderOpaqueFlaresBlendedEachInItsStates)
{
    RecordedScene recorded(SceneOf(ObjectBlock("opaque.lwo") + ObjectBlock("glass.lwo") +
                                   LightBlock("Lamp", "LightColor 255 255 255\nLgtIntensity 1\nLightType 1\n")),
                           {{"opaque.lwo", SquareObject()}, {"glass.lwo", SquareObject()}});
    // BlendTheMesh marks glass's surface as blended after loading, which moves its draw to the
    // blended phase.
    BlendTheMesh("glass");
    // The test runs two frames to show that the order and the states hold on a repeated frame, not
    // only on the first frame after loading.
    for (int frame = 0; frame < 2; ++frame) {
        // Clearing the draws each frame means draws[0] is always the frame's first draw.
        recorded.device().ClearDraws();
        recorded.RenderFrameInBracket(static_cast<float>(frame));
        const std::vector<StatesAtDraw> &draws = recorded.device().Draws();
        ASSERT_EQ(draws.size(), 3u) << frame;
        EXPECT_EQ(draws[0].call, Draw("vb1"));
        // The blend factors left over from earlier calls don't matter here, because blending is
        // disabled for the opaque draw.
        EXPECT_EQ(BlendingAt(draws[0]), (Blending{FALSE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, TRUE, TRUE})) << frame;
        // The flare is drawn as a strip of 4 lit vertices, which makes one quad.
        EXPECT_EQ(draws[1].call, Call::DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, 4)); // the flare
        // The flare adds its colour with ONE, ONE, writes no depth and is unlit.
        EXPECT_EQ(BlendingAt(draws[1]), (Blending{TRUE, D3DBLEND_ONE, D3DBLEND_ONE, FALSE, FALSE})) << frame;
        EXPECT_EQ(draws[1].textures[0], recorded.graphics.LabelOf(TextureSurface(TheBuiltInTextures.FlareTexture)));
        EXPECT_EQ(draws[2].call, Draw("vb2")); // additive glass
        EXPECT_EQ(BlendingAt(draws[2]), (Blending{TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, FALSE, TRUE})) << frame;
        // Every draw, including the flare, keeps counter-clockwise culling.
        for (const StatesAtDraw &draw : draws)
            EXPECT_EQ(draw.RenderState(D3DRENDERSTATE_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    }
}

TEST(RenderPass, CachesKeepRepeatedStatesFromTheDevice)
{
    RecordedScene recorded(SceneOf(ObjectBlock("a.lwo") + ObjectBlock("b.lwo")),
                           {{"a.lwo", SurfacesObject({kSurfaceUnlit | kSurfaceDoubleSided})},
                            {"b.lwo", SurfacesObject({kSurfaceUnlit | kSurfaceDoubleSided})}});
    // Both objects share one material, texture 7 and flat shading, so all four draws ask for the
    // same states.
    D3DMATERIAL7 material{};
    material.dcvDiffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    for (int node : {1, 2}) {
        SurfaceOf(recorded, node, 0).material = &material;
        SurfaceOf(recorded, node, 0).texture = 7;
        SurfaceOf(recorded, node, 0).smooth = 0;
    }
    // There are four draws over two frames, yet each count below is 1. This shows the caches
    // persist across draws, objects and frame brackets.
    for (int frame = 0; frame < 2; ++frame)
        recorded.RenderFrameInBracket(static_cast<float>(frame));

    const CallLog &log = recorded.graphics.log;
    EXPECT_EQ(log.Count("SetMaterial"), 1u) << log.Text();
    EXPECT_EQ(log.Count("SetTexture(0"), 1u) << log.Text();
    EXPECT_EQ(log.Count(Call::SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT)), 1u) << log.Text();
    // Lighting and culling go off at the first draw and stay off: no draw
    // between wants them on.
    EXPECT_EQ(log.Count(Call::SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE)), 1u);
    EXPECT_EQ(log.Count(Call::SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE)), 1u);
    ASSERT_EQ(recorded.device().Draws().size(), 4u);
    for (const StatesAtDraw &draw : recorded.device().Draws()) {
        EXPECT_EQ(draw.RenderState(D3DRENDERSTATE_LIGHTING), static_cast<DWORD>(FALSE));
        EXPECT_EQ(draw.RenderState(D3DRENDERSTATE_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
        EXPECT_EQ(draw.RenderState(D3DRENDERSTATE_SHADEMODE), static_cast<DWORD>(D3DSHADE_FLAT));
        // The material snapshot is compared byte by byte with the one the surfaces point to.
        EXPECT_EQ(std::memcmp(&draw.material, &material, sizeof material), 0);
    }
}

TEST(RenderPass, SurfacesWithoutMaterialDrawWithTheDefaultOne)
{
    // Neither of the two surfaces has a material, and a single SetMaterial serves both draws.
    RecordedScene recorded(SceneOf(ObjectBlock("a.lwo")), {{"a.lwo", SurfacesObject({0, 0})}});
    recorded.RenderFrameInBracket(0);
    EXPECT_EQ(recorded.graphics.log.Count("SetMaterial"), 1u);
    const D3DMATERIAL7 &standard = TheTextureManager.materials[kDefaultMaterial].material;
    ASSERT_EQ(recorded.device().Draws().size(), 2u);
    for (const StatesAtDraw &draw : recorded.device().Draws())
        EXPECT_EQ(std::memcmp(&draw.material, &standard, sizeof standard), 0);
}

TEST(RenderPass, StageStatesAtEachDrawFollowTheSurfacesTexturesAndMatrices)
{
    // Two textures, two textures with a matrix on the second, one texture
    // with a matrix, one texture: the second texture is added on stage 1,
    // and each matrix turns on for its own surface's draw only.
    RecordedScene recorded(SceneOf(ObjectBlock("a.lwo")), {{"a.lwo", SurfacesObject({0, 0, 0, 0})}});
    for (int i : {0, 1}) {
        Surface &surface = SurfaceOf(recorded, 1, i);
        // Surfaces 0 and 1 get a second texture, which should enable the ADD colour operation on
        // stage 1 for their draws.
        surface.hasMap2 = 1;
        surface.texture = 3;
        surface.texture2 = 4;
    }
    // Only surface 1's second map gets a matrix. Setting m[8] to 0.25 makes the matrix differ from
    // identity, so its SetTransform text can be recognised.
    SurfaceOf(recorded, 1, 1).map2.mapFlags |= kMapTextureMatrix;
    MatrixLoadIdentity(SurfaceOf(recorded, 1, 1).textureMatrix);
    SurfaceOf(recorded, 1, 1).textureMatrix.m[8] = 0.25f;
    // UseTextureMatrixOn1stStage and TextureMatrixMove act on the active surface, so surface 2
    // gets a stage-0 matrix moved by 0.5.
    TheSceneSelection.ActiveSurface = &SurfaceOf(recorded, 1, 2);
    UseTextureMatrixOn1stStage();
    TextureMatrixMove(0.5f, 0.0f);
    recorded.RenderFrameInBracket(0);

    struct Expected {
        DWORD colourOp1, transform0, transform1;
    };
    // There is one row per draw, in surface order 0 to 3.
    const Expected expected[] = {{D3DTOP_ADD, D3DTTFF_DISABLE, D3DTTFF_DISABLE},
                                 {D3DTOP_ADD, D3DTTFF_DISABLE, D3DTTFF_COUNT2},
                                 {D3DTOP_DISABLE, D3DTTFF_COUNT2, D3DTTFF_DISABLE},
                                 {D3DTOP_DISABLE, D3DTTFF_DISABLE, D3DTTFF_DISABLE}};
    const std::vector<StatesAtDraw> &draws = recorded.device().Draws();
    ASSERT_EQ(draws.size(), 4u);
    for (size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].StageState(1, D3DTSS_COLOROP), expected[i].colourOp1) << i;
        EXPECT_EQ(draws[i].StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), expected[i].transform0) << i;
        EXPECT_EQ(draws[i].StageState(1, D3DTSS_TEXTURETRANSFORMFLAGS), expected[i].transform1) << i;
    }
    // The matrices are copied into D3DMATRIX values so that the expected SetTransform texts can be
    // built.
    D3DMATRIX second{}, first{};
    std::memcpy(&second, &SurfaceOf(recorded, 1, 1).textureMatrix, sizeof second);
    std::memcpy(&first, &SurfaceOf(recorded, 1, 2).textureMatrix, sizeof first);
    // Only texture transforms and draws are kept. TEXTURE1 is set just before surface 1's draw,
    // TEXTURE0 just before surface 2's, and neither is set again. Surfaces 0 and 3 need no matrix.
    EXPECT_THAT(Filtered(recorded.graphics.log, {"SetTransform(TEXTURE", "DrawIndexed"}),
                ElementsAre(Draw("vb1", 3), Call::SetTransform(D3DTRANSFORMSTATE_TEXTURE1, second), Draw("vb1", 3),
                            Call::SetTransform(D3DTRANSFORMSTATE_TEXTURE0, first), Draw("vb1", 3),
                            Draw("vb1", 3)));
}

TEST(RenderPass, HiddenBlendedSurfaceNeverDrawsNorListsItsObject)
{
    // The surface is both hidden by its flag and blended by its map.
    RecordedScene recorded(SceneOf(ObjectBlock("a.lwo")), {{"a.lwo", SurfacesObject({kSurfaceHidden})}});
    MakeBlended(SurfaceOf(recorded, 1, 0));
    recorded.RenderFrameInBracket(0);
    EXPECT_EQ(recorded.graphics.log.Count("DrawIndexed"), 0u);
    // The one WORLD transform comes from the opaque phase. The blended phase sets none, which
    // shows the object never went on the blended list.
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
        // The log is cleared each frame, so every count below is per frame.
        recorded.graphics.log.Clear();
        recorded.RenderFrameInBracket(static_cast<float>(frame));
        // Three draws are expected, one per surface. The two WORLD transforms are the opaque one
        // and one for the object's single entry on the blended list, so a second entry would add a
        // third.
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
    // Both surfaces are additive and blended, and only the first is double-sided. Culling goes off
    // for draw 0 and must be back to CCW for draw 1.
    MakeBlended(SurfaceOf(recorded, 1, 0));
    MakeBlended(SurfaceOf(recorded, 1, 1));
    recorded.RenderFrameInBracket(0);
    const std::vector<StatesAtDraw> &draws = recorded.device().Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].RenderState(D3DRENDERSTATE_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(draws[1].RenderState(D3DRENDERSTATE_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
}

TEST(RenderPass, MoreBlendedObjectsThanTheListHoldsAreAllDrawnOnce)
{
    std::string blocks;
    // 44 more objects than kMaxBlendedMeshes, all blended, so the blended list can't hold every
    // object at once. Every object must still be drawn exactly once per frame.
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
    // After both frames, every object's blendPending is back to 0, so no object is left marked for
    // a later frame.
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
        // Each case gets a fresh scene, so the draw count covers that one object only.
        RecordedScene recorded(SceneOf(MovedObject("box.lwo", {PoseKey(0, c.x, 0, c.z)})), {{"box.lwo", DeepSquare()}});
        recorded.RenderFrameInBracket(0);
        EXPECT_EQ(recorded.graphics.log.Count("DrawIndexed") == 1, c.drawn) << c.what;
    }
}

TEST(RenderPass, DrawsNothingOutsideTheFrameBracketOrWithoutCamera)
{
    RecordedScene recorded(SceneOf(ObjectBlock("cube.lwo") + LightBlock("Lamp", "LightType 1\n")),
                           {{"cube.lwo", SquareObject()}});
    // RenderFrame without BeginRendering issues no draw of any kind.
    RenderFrame(0); // no BeginRendering
    EXPECT_EQ(recorded.graphics.log.Count("Draw"), 0u);

    // After SetCamera(0), the frame draws nothing and never sets a view transform.
    SetCamera(0);
    recorded.graphics.log.Clear();
    recorded.RenderFrameInBracket(0);
    EXPECT_EQ(recorded.graphics.log.Count("Draw"), 0u) << recorded.graphics.log.Text();
    EXPECT_EQ(recorded.graphics.log.Count("SetTransform(VIEW"), 0u);
}

TEST(RenderPass, FrameRateLineIsDrawnLastWhenAskedFor)
{
    RecordedScene recorded(SceneOf(ObjectBlock("cube.lwo")), {{"cube.lwo", SquareObject()}});
    // ShowFps is turned on after the fixture has turned it off.
    TheDisplay.ShowFps = 1;
    recorded.RenderFrameInBracket(0);
    // The line comes after the pass's last draw, just before the bracket closes.
    const std::vector<std::string> &calls = recorded.graphics.log.calls();
    ASSERT_GE(calls.size(), 3u);
    // The frame-rate text is written on the back buffer's device context. Releasing that context
    // is the last call before EndScene.
    EXPECT_EQ(calls[calls.size() - 1], Call::EndScene());
    EXPECT_EQ(calls[calls.size() - 2], "backbuffer1.ReleaseDC()") << recorded.graphics.log.Text();
    // The expected text reads 0.00 fps, with the 640x480 size of TheDisplay.
    EXPECT_TRUE(recorded.graphics.log.Contains("backbuffer1.ExtTextOutA(0, 0, \"   0.00 fps (640x480x0)\")"));
}
