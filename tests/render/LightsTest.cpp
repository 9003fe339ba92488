// Lights as device lights and their flares: records built from the scene,
// the per-frame update with envelopes, the device's light slots, run-time
// range and flare changes, spot lights and scenes with more than eight lights.
#include "RenderFixtures.h"

#include "render/ActiveScene.h"
#include "render/Lights.h"
#include "scene/LightRecords.h"
#include "support/LwobWriter.h"
#include "support/SceneScript.h"

#include <gtest/gtest.h>

namespace {

// Absolute tolerance for light values that go through single-precision transforms and the 1/255
// colour scale.
constexpr float kTolerance = 1e-4f;

// The object comes first, so it is node 1 and the lights follow from node 2, which is why the
// tests read NodeAt<LightNode>(2).
std::string SceneWith(const std::string &lights)
{
    return SceneHeader() + ObjectBlock("cube.lwo") + lights + CameraLookingForward();
}

std::vector<DataFile> Square()
{
    return {{"cube.lwo", SquareObject()}};
}

// A white point light of intensity 1; extra lines go after the type.
std::string PointLight(const std::string &name, const std::string &extra = "")
{
    return LightBlock(name, "LightColor 255 255 255\nLgtIntensity 1\nLightType 1\n" + extra);
}

// The corners are compared exactly in the order (-s,-s), (-s,s), (s,-s), (s,s).
void ExpectCorners(const LightNode &light, float size)
{
    const float xs[4] = {-size, -size, size, size};
    const float ys[4] = {-size, size, -size, size};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(light.flareQuad[i].x, xs[i]) << i;
        EXPECT_EQ(light.flareQuad[i].y, ys[i]) << i;
    }
}

} // namespace

// The expected flare colour is each byte times 0.8 with full alpha, whatever LgtIntensity is. For
// example, 255 * 0.8 = 204 (0xCC) and 128 * 0.8 = 102.4, truncated to 102 (0x66). The corner
// half-size is 20 times FlareRingSize: 1 gives 20, 2.5 gives 50 and 0.5 gives 10.
TEST(Lights, FlareColourAndCornersFromTheLight)
{
    struct Case {
        const char *colour;
        const char *ringSize;
        uint32_t expected;
        float corner;
    };
    const Case cases[] = {
        {"255 255 255", "1", 0xFFCCCCCC, 20.0f},
        {"255 128 0", "2.5", 0xFFCC6600, 50.0f},
        {"0 0 0", "0.5", 0xFF000000, 10.0f},
    };
    for (const Case &c : cases) {
        RecordedScene recorded(SceneWith(LightBlock("Lamp", std::string("LightColor ") + c.colour +
                                                            "\nLgtIntensity 0.3\nLightType 1\nFlareRingSize " +
                                                            c.ringSize + "\n")),
                               Square());
        const LightNode &light = recorded.NodeAt<LightNode>(2);
        SCOPED_TRACE(c.colour);
        for (const D3DLVERTEX &corner : light.flareQuad)
            EXPECT_EQ(corner.color, c.expected);
        ExpectCorners(light, c.corner);
        // Texture v is 1 at corner 0 and u is 1 at corner 3, so the quad spans the whole flare
        // texture.
        EXPECT_EQ(light.flareQuad[0].tv, 1.0f);
        EXPECT_EQ(light.flareQuad[3].tu, 1.0f);
        EXPECT_EQ(light.d3dLight.dltType, D3DLIGHT_POINT);
        EXPECT_EQ(light.d3dLight.dvAttenuation0, 1.0f);
    }
}

// SetLiteCorona changes light 0's corners to plus or minus 5 until BuildLightRecords recomputes
// them from FlareRingSize 2, giving 20 * 2 = 40.
TEST(Lights, CoronaSizeLastsUntilTheRecordsAreBuiltAgain)
{
    RecordedScene recorded(SceneWith(PointLight("Lamp", "FlareRingSize 2\n")), Square());
    SetLiteCorona(0, 5);
    ExpectCorners(recorded.NodeAt<LightNode>(2), 5);
    SetLiteCorona(1, 7); // no second light: nothing
    ExpectCorners(recorded.NodeAt<LightNode>(2), 5);
    BuildLightRecords(*recorded.scene);
    ExpectCorners(recorded.NodeAt<LightNode>(2), 40);
}

// The key's turn moves the distant light's direction onto +x, and RenderFrame sends it in slot 0
// as a directional light.
TEST(Lights, DistantLightTurnedNinetyDegreesShinesAlongX)
{
    RecordedScene recorded(
        SceneWith(MovedLight("Sun", {TurnedKey(0, 0, 0, 0, 90)}, "LightColor 255 255 255\nLgtIntensity 1\nLightType 0\n")),
        Square());
    RenderFrame(0);
    const D3DLIGHT7 *sent = recorded.device().Light(0);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->dltType, D3DLIGHT_DIRECTIONAL);
    EXPECT_NEAR(sent->dvDirection.x, 1, kTolerance);
    EXPECT_NEAR(sent->dvDirection.y, 0, kTolerance);
    EXPECT_NEAR(sent->dvDirection.z, 0, kTolerance);
}

// The parent sits at x 10 and is turned 90 degrees, so the light's offset of 5 along z in parent
// space lands on +x. The world position is 10 + 5 = 15, with z 0.
TEST(Lights, PointLightFollowsItsParent)
{
    RecordedScene recorded(SceneHeader() + MovedObject("cube.lwo", {TurnedKey(0, 10, 0, 0, 90)}) +
                               MovedLight("Lamp", {PoseKey(0, 0, 0, 5)},
                                          "ParentObject 1\nLightColor 255 255 255\nLgtIntensity 1\nLightType 1\n") +
                               CameraLookingForward(),
                           Square());
    RenderFrame(0);
    const D3DLIGHT7 *sent = recorded.device().Light(0);
    ASSERT_NE(sent, nullptr);
    EXPECT_NEAR(sent->dvPosition.x, 15, kTolerance);
    EXPECT_NEAR(sent->dvPosition.z, 0, kTolerance);
}

// The intensity goes from 0 at frame 0 to 2 at frame 10, so frames 0, 5 and 10 give frame / 5,
// that is 0, 1 and 2. Each diffuse channel is byte / 255 times intensity; green at frame 5 is 128
// * 0.003921569, about 0.502. The flare colour set at build time does not follow the envelope.
TEST(Lights, IntensityEnvelopeChangesTheDeviceColourButNotTheFlare)
{
    RecordedScene recorded(
        SceneWith(LightBlock("Lamp", "LightColor 255 128 0\n" + EnvelopeBlock("LgtIntensity", {{0, 0, 1}, {2, 10, 1}}) +
                                     "LightType 1\n")),
        Square());
    const LightNode &light = recorded.NodeAt<LightNode>(2);
    const uint32_t flare = light.flareQuad[0].color;
    for (float frame : {0.0f, 5.0f, 10.0f}) {
        RenderFrame(frame);
        const float intensity = frame / 5.0f;
        EXPECT_NEAR(recorded.device().Light(0)->dcvDiffuse.r, intensity, kTolerance) << frame;
        EXPECT_NEAR(recorded.device().Light(0)->dcvDiffuse.g, 128 * 0.003921569f * intensity, kTolerance) << frame;
        EXPECT_EQ(recorded.device().Light(0)->dcvDiffuse.a, 1.0f);
        EXPECT_EQ(light.flareQuad[0].color, flare);
    }
}

// All eight slots are switched on first, so InitD3DLights must actively disable slots 3 to 7, not
// just enable 0 to 2.
TEST(Lights, InitD3DLightsEnablesTheScenesSlotsOnly)
{
    RecordedScene recorded(SceneWith(PointLight("A") + PointLight("B") + PointLight("C")), Square());
    for (int i = 0; i < 8; ++i)
        TurnOnTheLight(static_cast<uint16_t>(i));
    InitD3DLights(*recorded.scene);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(recorded.device().LightEnabled(i), i < 3) << i;
    TurnOffTheLight(1);
    EXPECT_FALSE(recorded.device().LightEnabled(1));
}

// Light 0 keeps the range and attenuations set at run time. Light 1's envelope goes from 30 at
// frame 0 to 60 at frame 10, so frame 5 gives 45 and replaces the 99 set for it. Index 7 has no
// light and is ignored.
TEST(Lights, RangeEnvelopeOverridesTheRangeSetAtRunTime)
{
    RecordedScene recorded(
        SceneWith(PointLight("Fixed") + PointLight("Keyed", EnvelopeBlock("LightRange", {{30, 0, 1}, {60, 10, 1}}))),
        Square());
    SetLiteRange(0, 0.5f, 0.25f, 0.125f, 12);
    SetLiteRange(1, 1, 0, 0, 99);
    RenderFrame(5);
    const D3DLIGHT7 *fixed = recorded.device().Light(0);
    EXPECT_EQ(fixed->dvRange, 12.0f);
    EXPECT_EQ(fixed->dvAttenuation1, 0.25f);
    EXPECT_EQ(fixed->dvAttenuation2, 0.125f);
    EXPECT_NEAR(recorded.device().Light(1)->dvRange, 45.0f, kTolerance);
    SetLiteRange(7, 1, 1, 1, 1); // no eighth light: nothing
}

// A spot light gets its type and keyed position in its record, but no SetLight is sent. Slot 0
// stays enabled from InitD3DLights, and the flare is still drawn once as a four-vertex strip.
TEST(Lights, SpotLightIsPlacedButNeverSentAndItsSlotKeepsTheDefaultLight)
{
    RecordedScene recorded(
        SceneWith(MovedLight("Spot", {PoseKey(0, 1, 2, 3)}, "LightColor 255 255 255\nLgtIntensity 1\nLightType 2\n")),
        Square());
    InitD3DLights(*recorded.scene);
    recorded.RenderFrameInBracket(0);
    const LightNode &spot = recorded.NodeAt<LightNode>(2);
    EXPECT_EQ(spot.d3dLight.dltType, D3DLIGHT_SPOT);
    EXPECT_EQ(spot.d3dLight.dvPosition.x, 1.0f);
    EXPECT_EQ(spot.d3dLight.dvPosition.z, 3.0f);
    EXPECT_EQ(recorded.graphics.log.Count("SetLight"), 0u);
    EXPECT_TRUE(recorded.device().LightEnabled(0));
    // Its flare quad is empty: the pass draws it, and it covers nothing.
    EXPECT_EQ(recorded.graphics.log.Count(Call::DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, 4)), 1u);
    ExpectCorners(spot, 0);
}

// With ten lights, lightCount is 10, SetLight is sent ten times and ten flare strips are drawn.
TEST(Lights, MoreThanEightLightsUpdateAndDrawWithoutHarm)
{
    std::string lights;
    for (int i = 0; i < 10; ++i)
        lights += PointLight("L" + std::to_string(i));
    RecordedScene recorded(SceneWith(lights), Square());
    EXPECT_EQ(recorded.scene->lightCount, 10);
    InitD3DLights(*recorded.scene);
    recorded.RenderFrameInBracket(0);
    EXPECT_EQ(recorded.graphics.log.Count("SetLight"), 10u);
    EXPECT_EQ(recorded.graphics.log.Count(Call::DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, 4)), 10u);
}
