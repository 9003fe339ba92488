// Per-vertex lighting of the OpenGL device against Direct3D 7's lighting
// equations computed here: emissive + material ambient x (global ambient + the
// lights' ambient) + material diffuse x the lights' diffuse x max(N.L, 0),
// with attenuation and range for point lights.
#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Vec3 {
    float x, y, z;
};

// Neither helper below changes its arguments, so the vectors are copied in and out.
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Divides by the length, so callers must pass a non-zero vector: a zero length would divide by
// zero.
Vec3 Normalized(Vec3 v)
{
    float length = std::sqrt(Dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

struct Rgb {
    float r, g, b;
};

// Direct3D 7's vertex colour, as the documentation gives it.
Rgb ReferenceLighting(Vec3 position, Vec3 normal, const D3DMATERIAL7 &material,
                      const std::vector<D3DLIGHT7> &lights, D3DCOLOR ambient)
{
    // D3DCOLOR packs red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, and its alpha is
    // ignored. kAmbient 0x00203040 gives 0x20 / 255 ≈ 0.125 red, 0.188 green and 0.251 blue.
    Rgb ambientSum{((ambient >> 16) & 0xFF) / 255.0f, ((ambient >> 8) & 0xFF) / 255.0f, (ambient & 0xFF) / 255.0f};
    Rgb diffuseSum{0, 0, 0};
    // Each light adds its attenuated ambient to the ambient sum and its attenuated,
    // Lambert-weighted diffuse to the diffuse sum.
    for (const D3DLIGHT7 &light : lights) {
        Vec3 toLight;
        float attenuation = 1.0f;
        // A directional light's vector is the way its light travels, so the surface-to-light
        // vector is its negation. Such a light keeps attenuation 1 and has no range check.
        if (light.dltType == D3DLIGHT_DIRECTIONAL) {
            toLight = Normalized({-light.dvDirection.x, -light.dvDirection.y, -light.dvDirection.z});
        } else {
            Vec3 offset = Sub({light.dvPosition.x, light.dvPosition.y, light.dvPosition.z}, position);
            float d = std::sqrt(Dot(offset, offset));
            // Out of range, the continue skips both the ambient and the diffuse term, so the light
            // adds nothing at all.
            if (d > light.dvRange)
                continue;
            toLight = {offset.x / d, offset.y / d, offset.z / d};
            // For example, the point light with factors 0.5, 1 and 0.5 at a distance of 1 gives 1
            // / (0.5 + 1 + 0.5) = 0.5.
            attenuation = 1.0f / (light.dvAttenuation0 + light.dvAttenuation1 * d + light.dvAttenuation2 * d * d);
        }
        // A normal that faces away from the light gets no diffuse term, because N·L is clamped at
        // zero. The ambient term above is still added.
        float lambert = std::max(Dot(normal, toLight), 0.0f) * attenuation;
        ambientSum.r += light.dcvAmbient.r * attenuation;
        ambientSum.g += light.dcvAmbient.g * attenuation;
        ambientSum.b += light.dcvAmbient.b * attenuation;
        diffuseSum.r += light.dcvDiffuse.r * lambert;
        diffuseSum.g += light.dcvDiffuse.g * lambert;
        diffuseSum.b += light.dcvDiffuse.b * lambert;
    }
    auto channel = [](float emissive, float ambientMaterial, float ambientLight, float diffuseMaterial,
                      float diffuseLight) {
        // Each channel is clamped to 0..1 before ToColor, so an oversaturated channel reads back
        // as 255.
        return std::clamp(emissive + ambientMaterial * ambientLight + diffuseMaterial * diffuseLight, 0.0f, 1.0f);
    };
    return {channel(material.dcvEmissive.r, material.dcvAmbient.r, ambientSum.r, material.dcvDiffuse.r, diffuseSum.r),
            channel(material.dcvEmissive.g, material.dcvAmbient.g, ambientSum.g, material.dcvDiffuse.g, diffuseSum.g),
            channel(material.dcvEmissive.b, material.dcvAmbient.b, ambientSum.b, material.dcvDiffuse.b, diffuseSum.b)};
}

uint32_t ToColor(Rgb c)
{
    // Rounds to the nearest byte and forces alpha to 0xFF: 0.545 × 255 = 138.975 becomes 139.
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)); };
    return 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

D3DVERTEX Vertex(float x, float y, float z, Vec3 normal)
{
    // Texture coordinates are zero because these tests draw without textures.
    return D3DVERTEX{x, y, z, normal.x, normal.y, normal.z, 0.0f, 0.0f};
}

D3DMATERIAL7 Material()
{
    // The material's channels all differ, so each colour channel of the expected result comes out
    // different. Only red has an emissive part.
    D3DMATERIAL7 material{};
    material.dcvDiffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    material.dcvAmbient = {0.2f, 0.4f, 0.6f, 1.0f};
    material.dcvEmissive = {0.1f, 0.0f, 0.0f, 0.0f};
    return material;
}

D3DLIGHT7 Directional(Vec3 direction, D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient = {0, 0, 0, 0})
{
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse = diffuse;
    light.dcvAmbient = ambient;
    light.dvDirection = {direction.x, direction.y, direction.z};
    // Range is set to its maximum even though ReferenceLighting never tests range for directional
    // lights.
    light.dvRange = D3DLIGHT_RANGE_MAX;
    return light;
}

// a0, a1 and a2 are the constant, linear and quadratic terms of the attenuation denominator. The
// diffuse and ambient colours are fixed here.
D3DLIGHT7 Point(Vec3 position, float range, float a0, float a1, float a2)
{
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_POINT;
    light.dcvDiffuse = {1.0f, 0.9f, 0.8f, 1.0f};
    light.dcvAmbient = {0.05f, 0.05f, 0.05f, 0.0f};
    light.dvPosition = {position.x, position.y, position.z};
    light.dvRange = range;
    light.dvAttenuation0 = a0;
    light.dvAttenuation1 = a1;
    light.dvAttenuation2 = a2;
    return light;
}

// World coordinates of the centre of pixel (i, j) of an 8x8 target under an
// identity view and projection.
Vec3 PixelCentre(int i, int j, float z)
{
    // i = j = 4 maps to (0, 0). x grows with i, and y falls as j grows, because rows count
    // downwards.
    return {2.0f * i / 8.0f - 1.0f, 1.0f - 2.0f * j / 8.0f, z};
}

class Lighting : public testing::Test {
protected:
    HeadlessDevice gpu{8, 8};
    D3DMATERIAL7 material = Material();
    // Red 0x20, green 0x30, blue 0x40 in ARGB order, with alpha 0.
    static constexpr D3DCOLOR kAmbient = 0x00203040;

    void SetUp() override
    {
        // Each test starts from a black target and a depth of 1. Later draws in a test use ever
        // smaller z so they stay in front of the earlier planes.
        gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        gpu.device->SetMaterial(&material);
        gpu.device->SetRenderState(D3DRENDERSTATE_AMBIENT, kAmbient);
        gpu.device->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE);
    }

    void SetLights(std::vector<D3DLIGHT7> lights)
    {
        // A light's slot is its position in the vector, and every slot is enabled as it is set.
        for (DWORD i = 0; i < lights.size(); ++i) {
            gpu.device->SetLight(i, &lights[i]);
            gpu.device->LightEnable(i, TRUE);
        }
    }

    // The whole target as two triangles in the plane z, facing the viewer.
    void DrawPlane(float z, Vec3 normal = {0, 0, -1})
    {
        // Two triangles, (-1,1) (1,1) (1,-1) and (-1,1) (1,-1) (-1,-1), cover the whole -1..1
        // square under the identity view and projection.
        D3DVERTEX plane[6] = {Vertex(-1, 1, z, normal), Vertex(1, 1, z, normal),  Vertex(1, -1, z, normal),
                              Vertex(-1, 1, z, normal), Vertex(1, -1, z, normal), Vertex(-1, -1, z, normal)};
        ASSERT_EQ(gpu.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, plane, 6, 0), D3D_OK);
    }

    // The colour Gouraud shading gives at pixel (i, j) of the plane: the
    // reference colours of the corners interpolated across their triangle.
    uint32_t ExpectedOnPlane(int i, int j, float z, const std::vector<D3DLIGHT7> &lights)
    {
        Vec3 p = PixelCentre(i, j, z);
        auto light = [&](float x, float y) { return ReferenceLighting({x, y, z}, {0, 0, -1}, material, lights, kAmbient); };
        // Above the diagonal from top-left to bottom-right: (-1,1) (1,1) (1,-1); else (-1,1) (1,-1) (-1,-1).
        bool upper = p.y >= -p.x;
        Rgb a = light(-1, 1), b = upper ? light(1, 1) : light(1, -1), c = upper ? light(1, -1) : light(-1, -1);
        float wa, wb, wc;
        if (upper) {
            // These are barycentric weights of the upper triangle. wa is 1 at x = -1 and wc is 1
            // at y = -1, so at (0, 0) wa = wc = 0.5 and wb = 0.
            wa = (1 - p.x) / 2;
            wc = (1 - p.y) / 2;
        } else {
            // In the lower triangle, wa is 1 at y = 1. The weight (1 + x) / 2 belongs to (1, -1),
            // which is b here, so what is left is c's.
            wa = (1 + p.y) / 2;
            wc = 1 - wa - (1 + p.x) / 2;
        }
        wb = 1 - wa - wc;
        // Per-vertex colours are mixed after they are clamped, matching Gouraud interpolation of
        // already-lit vertices.
        Rgb mixed{a.r * wa + b.r * wb + c.r * wc, a.g * wa + b.g * wb + c.g * wc, a.b * wa + b.b * wb + c.b * wc};
        return ToColor(mixed);
    }
};

} // namespace

TEST_F(Lighting, DirectionalLightWithMaterialAndGlobalAmbient)
{
    // The expected colour works out as follows. Red: 0.1 + 0.2 × (0.125 + 0.1) + 0.5 × 0.8 =
    // 0.545, which gives 139. Green: 0.4 × 0.288 + 0.25 × (0.8 + 0.5 × 0.707) ≈ 0.404. Blue: 0.211
    // + 0.941 clamps to 1.
    std::vector<D3DLIGHT7> lights = {Directional({0, 0, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.1f, 0.1f, 0.1f, 0}),
                                     Directional({1, 0, 1}, {0.0f, 0.5f, 0.2f, 1})};
    SetLights(lights);
    DrawPlane(0.5f);
    // One expected colour serves the whole plane. Directional lights and a constant normal light
    // every vertex alike, so the position passed is irrelevant.
    uint32_t expected = ToColor(ReferenceLighting({0, 0, 0.5f}, {0, 0, -1}, material, lights, kAmbient));
    for (uint32_t pixel : gpu.ReadTarget())
        EXPECT_TRUE(ColorNear(pixel, expected, 1));
}

TEST_F(Lighting, PointLightAttenuatesWithDistanceAndStopsAtItsRange)
{
    // From the light at (0.5, 0.5, 0), the plane's corners lie 0.87, 1.66, 1.66 and 2.18 away.
    // With range 2, the (-1,-1) corner gets no light, and the (1,1) corner's attenuation is 1 /
    // (0.5 + 0.866 + 0.375) ≈ 0.57.
    std::vector<D3DLIGHT7> lights = {Point({0.5f, 0.5f, 0.0f}, 2.0f, 0.5f, 1.0f, 0.5f)};
    SetLights(lights);
    DrawPlane(0.5f);
    std::vector<uint32_t> pixels = gpu.ReadTarget();
    // The samples fall in both triangles. Lighting is per vertex, so the expected value
    // interpolates corner colours rather than lighting each pixel.
    for (auto [i, j] : {std::pair{1, 1}, {6, 1}, {4, 4}, {2, 6}, {6, 6}})
        EXPECT_TRUE(ColorNear(pixels[j * 8 + i], ExpectedOnPlane(i, j, 0.5f, lights), 2)) << i << "," << j;

    // A range that reaches the nearest corner only.
    lights[0].dvRange = 1.0f;
    // Only slot 0's parameters are replaced. It was enabled by SetLights.
    gpu.device->SetLight(0, &lights[0]);
    DrawPlane(0.5f);
    pixels = gpu.ReadTarget();
    for (auto [i, j] : {std::pair{1, 1}, {6, 1}, {4, 4}, {2, 6}, {6, 6}})
        EXPECT_TRUE(ColorNear(pixels[j * 8 + i], ExpectedOnPlane(i, j, 0.5f, lights), 2)) << i << "," << j;
}

TEST_F(Lighting, DisabledLightsAndLightingOffContributeNothing)
{
    std::vector<D3DLIGHT7> lights = {Directional({0, 0, 1}, {1, 1, 1, 1})};
    SetLights(lights);
    gpu.device->LightEnable(0, FALSE);
    DrawPlane(0.5f);
    // With no light enabled, only emissive plus material ambient × global ambient remains. That is
    // 0.1 + 0.2 × 0.125, 0.4 × 0.188 and 0.6 × 0.251, giving 0xFF201326.
    EXPECT_TRUE(ColorNear(gpu.Pixel(3, 3), ToColor(ReferenceLighting({0, 0, 0.5f}, {0, 0, -1}, material, {}, kAmbient))));

    // Unlit vertices without a colour of their own are opaque white.
    gpu.device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    DrawPlane(0.4f);
    EXPECT_EQ(gpu.Pixel(3, 3), 0xFFFFFFFFu);
}

TEST_F(Lighting, NormalsFollowTheWorldMatrixAndAreRenormalised)
{
    std::vector<D3DLIGHT7> lights = {Directional({0, 0, 1}, {1, 1, 1, 1})};
    SetLights(lights);
    material = D3DMATERIAL7{};
    material.dcvDiffuse = {1, 1, 1, 1};
    gpu.device->SetMaterial(&material);
    gpu.device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0);
    // After the world matrix is applied, the plane at z 0.25 lies at z 0.5 and its corners lie at
    // ±2, so it still covers the target.
    D3DMATRIX world = ScaleMatrix(2, 2, 2);
    gpu.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    DrawPlane(0.25f);
    // A white material under a white light with N·L = 1 and no ambient gives exact white.
    EXPECT_EQ(gpu.Pixel(3, 3), 0xFFFFFFFFu);

    // Without renormalising, the inverse transpose of a doubling halves the normal.
    gpu.device->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, FALSE);
    DrawPlane(0.2f);
    // A halved normal gives N·L = 0.5, and 0.5 × 255 rounds to 128, which is 0x80.
    EXPECT_TRUE(ColorNear(gpu.Pixel(3, 3), 0xFF808080, 1));

    // A normal turned away from the light (the plane's back) gets no diffuse light.
    gpu.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    DrawPlane(0.1f, {0, 0, 1});
    // The normal (0, 0, 1) against the surface-to-light vector (0, 0, -1) gives N·L = -1, which is
    // clamped to 0. With no ambient or emissive term the result is black, with alpha 0xFF.
    EXPECT_EQ(gpu.Pixel(3, 3), 0xFF000000u);
}

TEST_F(Lighting, SphereMatchesTheReferenceAtItsPoleAndDarkensTowardsTheRim)
{
    // A sphere of radius 0.75 whose pole faces the viewer, under a light from
    // the viewer's side; depth is squeezed into 0..1 by the world matrix.
    HeadlessDevice big(33, 33);
    big.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000080, 1.0f, 0);
    big.device->SetMaterial(&material);
    big.device->SetRenderState(D3DRENDERSTATE_AMBIENT, kAmbient);
    big.device->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE);
    std::vector<D3DLIGHT7> lights = {Directional({0.0f, 0.0f, 1.0f}, {0.9f, 0.9f, 0.9f, 1})};
    big.device->SetLight(0, &lights[0]);
    big.device->LightEnable(0, TRUE);
    // The sphere's z of -0.75..0.75 becomes -0.1875..0.1875 and, after the 0.5 offset in _43,
    // 0.3125..0.6875, which lies inside the 0..1 depth range.
    D3DMATRIX world = ScaleMatrix(1, 1, 0.25f);
    world._43 = 0.5f;
    big.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);

    // There are 24 × 32 quads of two triangles each, 4608 vertices in all. Ring 24 reaches the
    // back pole, and segment 32 wraps onto phi 0.
    const int rings = 24, segments = 32;
    const float radius = 0.75f, pi = 3.14159265f;
    std::vector<D3DVERTEX> triangles;
    auto point = [&](int ring, int segment) {
        float theta = pi * ring / rings; // 0 at the pole facing the viewer (-z)
        float phi = 2 * pi * segment / segments;
        Vec3 n{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), -std::cos(theta)};
        return Vertex(radius * n.x, radius * n.y, radius * n.z, n);
    };
    for (int ring = 0; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            D3DVERTEX a = point(ring, segment), b = point(ring, segment + 1);
            D3DVERTEX c = point(ring + 1, segment), d = point(ring + 1, segment + 1);
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    big.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(big.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, triangles.data(),
                                        static_cast<DWORD>(triangles.size()), 0),
              D3D_OK);
    std::vector<uint32_t> pixels = big.ReadTarget();
    // The pole's normal stays (0, 0, -1) under the z scale once renormalised. The position does
    // not matter for a directional light.
    uint32_t pole = ToColor(ReferenceLighting({0, 0, -radius}, {0, 0, -1}, material, lights, kAmbient));
    // Row 16, column 16 is the middle pixel of the 33 × 33 target.
    EXPECT_TRUE(ColorNear(pixels[16 * 33 + 16], pole, 2)); // the centre pixel sees the pole
    // The cleared colour 0x00000080 reads back with alpha 0xFF.
    EXPECT_EQ(pixels[0], 0xFF000080u);                     // the corner sees the background
    uint32_t nearRim = pixels[16 * 33 + 29];
    EXPECT_LT(nearRim & 0xFF, pole & 0xFF);
}

TEST_F(Lighting, EightLightSlotsAndNoNinth)
{
    // Eight dim white lights from the viewer's side; a ninth slot does not exist.
    material = D3DMATERIAL7{};
    material.dcvDiffuse = {1, 1, 1, 1};
    gpu.device->SetMaterial(&material);
    gpu.device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0);
    // Eight copies of one light fill slots 0 to 7.
    SetLights(std::vector<D3DLIGHT7>(8, Directional({0, 0, 1}, {0.05f, 0.05f, 0.05f, 1})));
    D3DLIGHT7 red = Directional({0, 0, 1}, {1.0f, 0.0f, 0.0f, 1});
    EXPECT_EQ(gpu.device->SetLight(8, &red), DDERR_INVALIDPARAMS);
    EXPECT_EQ(gpu.device->LightEnable(8, TRUE), DDERR_INVALIDPARAMS);
    DrawPlane(0.5f);
    // With white diffuse and no ambient, the eight lights give 0.4 × 255 = 102, which is 0x66.
    // Seven give 0.35 × 255 ≈ 89, which is 0x59.
    EXPECT_TRUE(ColorNear(gpu.Pixel(3, 3), 0xFF666666, 1)); // 8 x 0.05
    gpu.device->LightEnable(2, FALSE);
    DrawPlane(0.4f);
    EXPECT_TRUE(ColorNear(gpu.Pixel(3, 3), 0xFF595959, 1)); // 7 x 0.05
}

TEST_F(Lighting, SpotLightLightsInsideItsConeOnly)
{
    material = D3DMATERIAL7{};
    material.dcvDiffuse = {1, 1, 1, 1};
    gpu.device->SetMaterial(&material);
    gpu.device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0);
    D3DLIGHT7 spot = Point({0, 0, -1.0f}, 10.0f, 1, 0, 0);
    spot.dltType = D3DLIGHT_SPOT;
    // This replaces Point's default diffuse, whose blue of 0.8 would top out at 204, below the
    // 0xE0 checked on the axis.
    spot.dcvDiffuse = {1, 1, 1, 1};
    spot.dvDirection = {0, 0, 1};
    // Theta and phi are the full angles of the inner and outer cones. The plane's corner lies
    // about acos(1 / √3) ≈ 0.96 radians off the axis, well outside half of phi.
    spot.dvTheta = 0.4f;
    spot.dvPhi = 0.5f;
    spot.dvFalloff = 1.0f;
    SetLights({spot});
    // A fine grid, so that the cone's edge falls between vertices.
    std::vector<D3DVERTEX> grid;
    // A 16 × 16 grid of quads gives 1536 vertices.
    const int n = 16;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float x0 = -1 + 2.0f * i / n, x1 = -1 + 2.0f * (i + 1) / n;
            float y0 = 1 - 2.0f * j / n, y1 = 1 - 2.0f * (j + 1) / n;
            Vec3 normal{0, 0, -1};
            grid.insert(grid.end(), {Vertex(x0, y0, 0, normal), Vertex(x1, y0, 0, normal), Vertex(x1, y1, 0, normal),
                                     Vertex(x0, y0, 0, normal), Vertex(x1, y1, 0, normal), Vertex(x0, y1, 0, normal)});
        }
    gpu.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, grid.data(), static_cast<DWORD>(grid.size()), 0);
    EXPECT_GT(gpu.Pixel(4, 4) & 0xFF, 0xE0u); // on the axis
    EXPECT_EQ(gpu.Pixel(0, 0), 0xFF000000u);  // far outside the cone
}
