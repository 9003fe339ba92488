// The two texture stages of the OpenGL device: operations and arguments,
// untextured stages, texture transforms, addressing, filtering and mip levels.
#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

namespace {

// Opaque red, green and blue, as ARGB.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

D3DTLVERTEX Tl(float x, float y, D3DCOLOR color, float u, float v)
{
    // Depth 0.5 and rhw 1 for every vertex, so texture coordinates interpolate linearly across the
    // screen.
    return D3DTLVERTEX{x, y, 0.5f, 1.0f, color, 0, u, v};
}

// The whole 8x8 target as a pre-transformed quad with texture coordinates
// running from (u0, v0) to (u1, v1).
void DrawScreenQuad(IDirect3DDevice7 *device, D3DCOLOR color, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1,
                    float size = 8)
{
    // Corners run clockwise on screen, which the device's default culling keeps; size 4 covers
    // pixels 0 to 3 only.
    D3DTLVERTEX quad[4] = {Tl(0, 0, color, u0, v0), Tl(size, 0, color, u1, v0), Tl(size, size, color, u1, v1),
                           Tl(0, size, color, u0, v1)};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
}

// The whole target as untransformed, unlit vertices with two coordinate sets.
void DrawPlane(IDirect3DDevice7 *device, float u1 = 1, float v1 = 1)
{
    // Position, a normal, then two coordinate pairs; the second pair always runs 0..1, while the
    // first runs to (u1, v1).
    struct Vertex2 {
        float x, y, z, nx, ny, nz, u, v, u2, v2;
    };
    // x and y from -1 to 1, under the device's default transforms, are taken by these tests to
    // fill the 8x8 target with y = 1 at the top; the normal points along -z.
    Vertex2 quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0, 0, 0},
                       {1, 1, 0.5f, 0, 0, -1, u1, 0, 1, 0},
                       {1, -1, 0.5f, 0, 0, -1, u1, v1, 1, 1},
                       {-1, -1, 0.5f, 0, 0, -1, 0, v1, 0, 1}};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_VERTEX2, quad, 4, 0), D3D_OK);
}

class TextureStages : public testing::Test {
protected:
    HeadlessDevice gpu{8, 8};
    void SetUp() override { gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }
    // After each test, any OpenGL error raised during it fails the test.
    void TearDown() override { EXPECT_EQ(LastOpenGLError(), 0u); }
};

} // namespace

TEST_F(TextureStages, UntexturedStageReadsOpaqueWhite)
{
    // MODULATE(TEXTURE, CURRENT) without a texture shows the diffuse colour.
    DrawScreenQuad(gpu.device, 0xFF336699);
    // With no texture bound, the texture argument reads as opaque white, so modulation leaves the
    // diffuse colour unchanged.
    EXPECT_EQ(gpu.Pixel(4, 4), 0xFF336699u);
}

TEST_F(TextureStages, ModulateMultipliesTextureAndDiffuse)
{
    IDirectDrawSurface7 *texture = gpu.CreateTexture(1, 1, {0xFF808080});
    gpu.device->SetTexture(0, texture);
    DrawScreenQuad(gpu.device, 0xFFFF8000);
    // 0x80 x 0xFF / 255 = 0x80, 0x80 x 0x80 / 255 is about 0x40, and 0x80 x 0 = 0.
    EXPECT_TRUE(ColorNear(gpu.Pixel(4, 4), 0xFF804000));
    gpu.device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(TextureStages, OperationsOfStageZero)
{
    IDirectDrawSurface7 *texture = gpu.CreateTexture(1, 1, {0xFF80C0FF});
    gpu.device->SetTexture(0, texture);
    struct Case {
        D3DTEXTUREOP op;
        DWORD arg1, arg2;
        uint32_t expected;
    };
    // Texture (0x80, 0xC0, 0xFF) and diffuse (0x40, 0x80, 0x20) with alpha 0x40.
    const Case cases[] = {
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF80C0FF},
        {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF408020},
        {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFC0FFFF},
        {D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF4040DF},
        {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF40C040},
        // a1 x alpha + a2 x (1 - alpha), alpha = 0x40 / 255
        {D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF509058},
        {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF408020},
    };
    // Worked numbers: ADD gives 0x80 + 0x40 = 0xC0 and 0xC0 + 0x80 clamped to 0xFF; SUBTRACT gives
    // 0xFF - 0x20 = 0xDF; MODULATE2X gives 2 x 0x80 x 0x40 / 255, about 0x40; BLENDDIFFUSEALPHA
    // with alpha about 0.251 gives 0x80 x 0.251 + 0x40 x 0.749, about 0x50; DISABLE shows the
    // diffuse colour alone.
    for (const Case &c : cases) {
        gpu.device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        gpu.device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        gpu.device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        DrawScreenQuad(gpu.device, 0x40408020);
        // A tolerance of 1 absorbs rounding in the products.
        EXPECT_TRUE(ColorNear(gpu.Pixel(4, 4), c.expected, 1)) << "op " << c.op;
    }
    gpu.device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(TextureStages, StageOneAddsItsTextureToTheLitTexturedColour)
{
    // The engine's two-texture draw: lit colour x texture 0, plus texture 1.
    D3DMATERIAL7 material{};
    // Half-grey material under a white light shining along +z onto a plane whose normal is -z
    // gives full incidence, so the lit colour is 0x80 grey.
    material.dcvDiffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    gpu.device->SetMaterial(&material);
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse = {1, 1, 1, 1};
    light.dvDirection = {0, 0, 1};
    light.dvRange = D3DLIGHT_RANGE_MAX;
    gpu.device->SetLight(0, &light);
    gpu.device->LightEnable(0, TRUE);
    IDirectDrawSurface7 *base = gpu.CreateTexture(1, 1, {0xFFFF8040});
    IDirectDrawSurface7 *added = gpu.CreateTexture(1, 1, {0xFF102030});
    gpu.device->SetTexture(0, base);
    gpu.device->SetTexture(1, added);
    // Stage 1 reads the plane's second coordinate pair.
    gpu.device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    // ADD takes the stage's default arguments: its texture plus the colour from stage 0.
    gpu.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    DrawPlane(gpu.device);
    EXPECT_TRUE(ColorNear(gpu.Pixel(4, 4), 0xFF906050, 1)); // 0x80 x (FF, 80, 40) + (10, 20, 30)

    gpu.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    DrawPlane(gpu.device);
    // With stage 1 disabled, only lit x texture 0 remains: 0x80 x (FF, 80, 40) = (80, 40, 20).
    EXPECT_TRUE(ColorNear(gpu.Pixel(4, 4), 0xFF804020, 1));
    gpu.device->SetTexture(0, nullptr);
    gpu.device->SetTexture(1, nullptr);
    base->Release();
    added->Release();
}

TEST_F(TextureStages, FormatWithoutAlphaSamplesOpaque)
{
    // The X byte of X8R8G8B8 is 0 here; blending by the texture's alpha must still be opaque.
    IDirectDrawSurface7 *texture = gpu.CreateTexture(1, 1, {0x0000FF00});
    gpu.device->SetTexture(0, texture);
    gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0);
    gpu.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    gpu.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    gpu.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Had alpha 0 been used, SRCALPHA/INVSRCALPHA would keep the red background; green shows the
    // texel counted as opaque.
    DrawScreenQuad(gpu.device, 0xFFFFFFFF);
    EXPECT_EQ(gpu.Pixel(4, 4), kGreen);
    gpu.device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(TextureStages, TextureTransformWithTwoCountsShiftsByItsThirdRow)
{
    // Red on the left half of the texture, green on the right.
    IDirectDrawSurface7 *texture = gpu.CreateTexture(2, 1, {kRed, kGreen});
    gpu.device->SetTexture(0, texture);
    gpu.device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    DrawPlane(gpu.device);
    // Pixel 1 samples u of about 0.19 (red) and pixel 6 about 0.81 (green).
    EXPECT_EQ(gpu.Pixel(1, 4), kRed);
    EXPECT_EQ(gpu.Pixel(6, 4), kGreen);

    D3DMATRIX shift = IdentityMatrix();
    shift.m[2][0] = 0.5f; // m[8]: (u, v, 1, 0) x M moves u by a half
    gpu.device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &shift);
    // COUNT2 takes coordinates as (u, v, 1), so the third row adds its values: 0.19 + 0.5 lands in
    // green, and 0.81 + 0.5 = 1.31 wraps to 0.31, red.
    gpu.device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    DrawPlane(gpu.device);
    EXPECT_EQ(gpu.Pixel(1, 4), kGreen);
    EXPECT_EQ(gpu.Pixel(6, 4), kRed);

    // Pre-transformed vertices take their coordinates as they are.
    DrawScreenQuad(gpu.device, 0xFFFFFFFF);
    // The transform is still set but leaves these coordinates alone: pixel 1 stays red.
    EXPECT_EQ(gpu.Pixel(1, 4), kRed);

    // Turning the flags off brings back the untransformed coordinates.
    gpu.device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    DrawPlane(gpu.device);
    EXPECT_EQ(gpu.Pixel(1, 4), kRed);
    gpu.device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(TextureStages, WrapRepeatsAndClampHoldsTheEdge)
{
    IDirectDrawSurface7 *texture = gpu.CreateTexture(2, 1, {kRed, kGreen});
    gpu.device->SetTexture(0, texture);
    // Pixel x samples u = x / 4: pixel 0 at 0 is red, 3 at 0.75 is green, 4 at 1.0 wraps to red, 7
    // at 1.75 is green.
    DrawScreenQuad(gpu.device, 0xFFFFFFFF, 0, 0, 2, 1); // u runs 0..2: wrap is the default
    EXPECT_EQ(gpu.Pixel(0, 4), kRed);
    EXPECT_EQ(gpu.Pixel(3, 4), kGreen);
    EXPECT_EQ(gpu.Pixel(4, 4), kRed);
    EXPECT_EQ(gpu.Pixel(7, 4), kGreen);

    // Clamping holds u at or above 1 on the right texel, so pixels 4 to 7 stay green.
    gpu.device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    gpu.device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    DrawScreenQuad(gpu.device, 0xFFFFFFFF, 0, 0, 2, 1);
    EXPECT_EQ(gpu.Pixel(0, 4), kRed);
    EXPECT_EQ(gpu.Pixel(3, 4), kGreen);
    EXPECT_EQ(gpu.Pixel(4, 4), kGreen);
    EXPECT_EQ(gpu.Pixel(7, 4), kGreen);

    // D3DTSS_ADDRESS sets U and V at once, bringing wrapping back.
    gpu.device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    DrawScreenQuad(gpu.device, 0xFFFFFFFF, 0, 0, 2, 1);
    EXPECT_EQ(gpu.Pixel(4, 4), kRed);
    gpu.device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(TextureStages, PointSamplesTheNearestTexelAndLinearBlends)
{
    IDirectDrawSurface7 *texture = gpu.CreateTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
    gpu.device->SetTexture(0, texture);
    // Clamping keeps linear filtering at the edges from mixing in the opposite texel.
    gpu.device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    DrawScreenQuad(gpu.device, 0xFFFFFFFF); // point filtering is the device's default
    // Pixel 3 samples u = 0.375 in the black texel; pixel 4 lands on the texel boundary at u = 0.5
    // and takes the white one.
    EXPECT_EQ(gpu.Pixel(3, 4), 0xFF000000u);
    EXPECT_EQ(gpu.Pixel(4, 4), 0xFFFFFFFFu);

    for (DWORD filter : {static_cast<DWORD>(D3DTFG_LINEAR), static_cast<DWORD>(D3DTFG_ANISOTROPIC)}) {
        gpu.device->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
        gpu.device->SetTextureStageState(0, D3DTSS_MINFILTER, filter == D3DTFG_LINEAR ? D3DTFN_LINEAR : D3DTFN_ANISOTROPIC);
        gpu.device->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, 8);
        DrawScreenQuad(gpu.device, 0xFFFFFFFF);
        // At u = 0.375 the texel coordinate is 0.75, a quarter of the way from the black centre to
        // the white one, about 0x40, inside the 0x20..0xE0 window.
        uint32_t middle = gpu.Pixel(3, 4) & 0xFF;
        EXPECT_GT(middle, 0x20u) << filter;
        EXPECT_LT(middle, 0xE0u) << filter;
        // Pixel 0 at u = 0 sits left of the black texel's centre, and clamping keeps it pure
        // black.
        EXPECT_EQ(gpu.Pixel(0, 4), 0xFF000000u) << filter;
    }
    gpu.device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(TextureStages, MipFilterPicksTheLevelForTheSizeDrawn)
{
    // A 16x16 texture whose levels are red, green, blue, ...; drawn 4x4 it
    // is minified four times: level 2.
    IDirectDrawSurface7 *texture =
        gpu.CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY, 16, 16);
    // One colour per level: 16, 8, 4, 2 and 1 texels wide.
    const uint32_t colors[] = {kRed, kGreen, kBlue, 0xFFFFFF00, 0xFF00FFFF};
    IDirectDrawSurface7 *level = texture;
    for (uint32_t color : colors) {
        ASSERT_NE(level, nullptr);
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        level->GetSurfaceDesc(&desc);
        WriteSurface32(level, std::vector<uint32_t>(desc.dwWidth * desc.dwHeight, color));
        // Each level's attachment with these caps is the next smaller level; the loop moves on to
        // whatever came back and stops on null after the 1x1 level.
        DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface7 *next = nullptr;
        level->GetAttachedSurface(&caps, &next);
        level = next;
    }
    EXPECT_EQ(level, nullptr); // 16, 8, 4, 2, 1: five levels
    gpu.device->SetTexture(0, texture);

    // Sixteen texels over four pixels is a ratio of 4, log2 4 = 2: level 2, blue.
    DrawScreenQuad(gpu.device, 0xFFFFFFFF, 0, 0, 1, 1, 4);
    EXPECT_EQ(gpu.Pixel(1, 1), kRed); // no mip filter: the top level only

    gpu.device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
    DrawScreenQuad(gpu.device, 0xFFFFFFFF, 0, 0, 1, 1, 4);
    EXPECT_EQ(gpu.Pixel(1, 1), kBlue);

    // Level 2 falls exactly on a level, so linear mip filtering gives no weight to its neighbours
    // and stays blue.
    gpu.device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_LINEAR);
    gpu.device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    DrawScreenQuad(gpu.device, 0xFFFFFFFF, 0, 0, 1, 1, 4);
    EXPECT_EQ(gpu.Pixel(1, 1), kBlue);
    gpu.device->SetTexture(0, nullptr);
    texture->Release();
}
