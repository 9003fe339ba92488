// What the OpenGL device rasterises: pixel centres, culling, flat shading,
// perspective-correct interpolation, depth and blending.
#include "platform/d3d/SurfaceDC.h"
#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

namespace {

D3DTLVERTEX Tl(float x, float y, D3DCOLOR color, float z = 0.5f, float rhw = 1.0f)
{
    return D3DTLVERTEX{x, y, z, rhw, color, 0, 0.0f, 0.0f};
}

// A quad from (x1, y1) to (x2, y2), corners clockwise on screen, as a fan.
void DrawQuad(IDirect3DDevice7 *device, float x1, float y1, float x2, float y2, D3DCOLOR color, float z = 0.5f)
{
    D3DTLVERTEX quad[4] = {Tl(x1, y1, color, z), Tl(x2, y1, color, z), Tl(x2, y2, color, z),
                           Tl(x1, y2, color, z)};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
}

class Raster : public testing::Test {
protected:
    HeadlessDevice gpu{8, 8};
    void SetUp() override { gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }
};

} // namespace

TEST_F(Raster, PretransformedQuadCoversThePixelsWhoseCentresItContains)
{
    // Pixel centres lie on whole coordinates: 1.2..3.2 holds the centres 2 and 3.
    DrawQuad(gpu.device, 1.2f, 1.2f, 3.2f, 3.2f, 0xFFFFFFFF);
    std::vector<uint32_t> pixels = gpu.ReadTarget();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 2 && x <= 3 && y >= 2 && y <= 3;
            EXPECT_EQ(pixels[y * 8 + x], inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
}

TEST_F(Raster, FullTargetQuadCoversEveryPixelOnce)
{
    gpu.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    gpu.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    gpu.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    DrawQuad(gpu.device, 0.0f, 0.0f, 8.0f, 8.0f, 0xFF404040);
    for (uint32_t pixel : gpu.ReadTarget())
        EXPECT_EQ(pixel, 0xFF404040u); // twice would add up to 0x80
}

TEST_F(Raster, CullModesRemoveTrianglesByTheirWindingOnScreen)
{
    // Left triangle clockwise on screen (y runs down), right one counter-clockwise.
    D3DTLVERTEX clockwise[3] = {Tl(0, 0, 0xFFFF0000), Tl(4, 0, 0xFFFF0000), Tl(0, 8, 0xFFFF0000)};
    D3DTLVERTEX counterClockwise[3] = {Tl(4, 0, 0xFF00FF00), Tl(4, 8, 0xFF00FF00), Tl(8, 0, 0xFF00FF00)};
    struct Case {
        D3DCULL mode;
        bool clockwiseDrawn;
        bool counterClockwiseDrawn;
    };
    for (Case c : {Case{D3DCULL_CCW, true, false}, Case{D3DCULL_CW, false, true}, Case{D3DCULL_NONE, true, true}}) {
        gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        gpu.device->SetRenderState(D3DRENDERSTATE_CULLMODE, c.mode);
        gpu.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, clockwise, 3, 0);
        gpu.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, counterClockwise, 3, 0);
        EXPECT_EQ(gpu.Pixel(1, 1), c.clockwiseDrawn ? 0xFFFF0000u : 0xFF000000u) << c.mode;
        EXPECT_EQ(gpu.Pixel(5, 1), c.counterClockwiseDrawn ? 0xFF00FF00u : 0xFF000000u) << c.mode;
    }
}

TEST_F(Raster, FlatShadingTakesTheFirstVertexOfEachTriangle)
{
    gpu.device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    gpu.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // A strip of two triangles: (0, 1, 2) and (1, 2, 3).
    D3DTLVERTEX strip[4] = {Tl(0, 0, 0xFFFF0000), Tl(8, 0, 0xFF00FF00), Tl(0, 8, 0xFF0000FF),
                            Tl(8, 8, 0xFFFFFFFF)};
    gpu.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, strip, 4, 0);
    EXPECT_EQ(gpu.Pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(gpu.Pixel(3, 3), 0xFFFF0000u);
    EXPECT_EQ(gpu.Pixel(6, 6), 0xFF00FF00u);

    gpu.device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    gpu.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, strip, 4, 0);
    EXPECT_NE(gpu.Pixel(3, 3), 0xFFFF0000u);
}

TEST_F(Raster, FlatShadingTakesTheSecondVertexOfEachTriangleOfAFan)
{
    gpu.device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    gpu.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // Triangles (0, 1, 2) over the top right and (0, 2, 3) over the bottom left.
    D3DTLVERTEX fan[4] = {Tl(0, 0, 0xFFFF0000), Tl(8, 0, 0xFF00FF00), Tl(8, 8, 0xFF0000FF), Tl(0, 8, 0xFFFFFFFF)};
    gpu.device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, fan, 4, 0);
    EXPECT_EQ(gpu.Pixel(6, 1), 0xFF00FF00u);
    EXPECT_EQ(gpu.Pixel(1, 6), 0xFF0000FFu);
}

TEST_F(Raster, PretransformedVerticesInterpolateWithPerspective)
{
    // Black at w = 1 on the left, white at w = 4 on the right: halfway across
    // the screen lies a fifth of the way in the scene.
    D3DTLVERTEX quad[4] = {Tl(0, 0, 0xFF000000, 0.5f, 1.0f), Tl(8, 0, 0xFFFFFFFF, 0.5f, 0.25f),
                           Tl(8, 8, 0xFFFFFFFF, 0.5f, 0.25f), Tl(0, 8, 0xFF000000, 0.5f, 1.0f)};
    gpu.device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, quad, 4, 0);
    EXPECT_TRUE(ColorNear(gpu.Pixel(4, 4), 0xFF333333, 2)); // 0.2 x 255 = 51
}

TEST_F(Raster, DepthTestAndDepthWritesFollowTheirStates)
{
    DrawQuad(gpu.device, 0, 0, 8, 8, 0xFFFF0000, 0.8f);
    DrawQuad(gpu.device, 0, 0, 4, 8, 0xFF00FF00, 0.2f);
    DrawQuad(gpu.device, 0, 0, 8, 8, 0xFF0000FF, 0.5f); // behind green, in front of red
    EXPECT_EQ(gpu.Pixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(gpu.Pixel(6, 1), 0xFF0000FFu);

    // Without depth writes a near quad leaves the depth buffer as it was.
    gpu.device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    DrawQuad(gpu.device, 0, 0, 8, 8, 0xFFFFFFFF, 0.1f);
    gpu.device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    DrawQuad(gpu.device, 4, 0, 8, 8, 0xFFFF00FF, 0.4f);
    EXPECT_EQ(gpu.Pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(gpu.Pixel(6, 1), 0xFFFF00FFu);

    // ALWAYS draws whatever is in the depth buffer; ZENABLE FALSE as well.
    gpu.device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
    DrawQuad(gpu.device, 0, 0, 8, 8, 0xFF102030, 0.9f);
    EXPECT_EQ(gpu.Pixel(1, 1), 0xFF102030u);
    gpu.device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    gpu.device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    DrawQuad(gpu.device, 0, 0, 8, 8, 0xFF405060, 1.0f);
    EXPECT_EQ(gpu.Pixel(1, 1), 0xFF405060u);
}

TEST_F(Raster, BlendingMixesWithTheBackgroundByTheFactorsSet)
{
    struct Case {
        D3DBLEND source, destination;
        uint32_t expected;
    };
    // 0x80 alpha red over a 0x40 grey background.
    const Case cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFA02020}, // 255 a + 64 (1 - a), a = 128 / 255
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xFFC04040},         // additive
        {D3DBLEND_ONE, D3DBLEND_ONE, 0xFFFF4040},
    };
    gpu.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    gpu.device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    for (const Case &c : cases) {
        gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00404040, 1.0f, 0);
        gpu.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, c.source);
        gpu.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, c.destination);
        DrawQuad(gpu.device, 0, 0, 8, 8, 0x80FF0000);
        EXPECT_TRUE(ColorNear(gpu.Pixel(3, 3), c.expected)) << c.source << " " << c.destination;
    }
    gpu.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    DrawQuad(gpu.device, 0, 0, 8, 8, 0x80FF0000);
    EXPECT_EQ(gpu.Pixel(3, 3), 0xFFFF0000u);
}

TEST_F(Raster, ClearTakesRectanglesInsideTheViewport)
{
    D3DVIEWPORT7 viewport{2, 2, 4, 4, 0.0f, 1.0f};
    gpu.device->SetViewport(&viewport);
    gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0);
    EXPECT_EQ(gpu.Pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(gpu.Pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(gpu.Pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(gpu.Pixel(6, 6), 0xFF000000u);

    D3DRECT rect{0, 0, 3, 3};
    gpu.device->Clear(1, &rect, D3DCLEAR_TARGET, 0x0000FF00, 1.0f, 0);
    EXPECT_EQ(gpu.Pixel(2, 2), 0xFF00FF00u);
    EXPECT_EQ(gpu.Pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(gpu.Pixel(3, 3), 0xFFFF0000u);
}

// Text drawn on the target between two draws sets the shared OpenGL states
// for its own ends (program, blending, depth, viewport): the second draw must
// send the device's own again, although the device itself changed nothing.
TEST(RasterStates, StatesChangedByTextBetweenTwoDrawsAreSentAgain)
{
    HeadlessDevice gpu(32, 16);
    gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    gpu.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    gpu.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    gpu.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    gpu.device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    DrawQuad(gpu.device, 0, 0, 32, 16, 0xFF202020);
    HDC dc = nullptr;
    ASSERT_EQ(gpu.target->GetDC(&dc), DD_OK);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutA(dc, 0, 0, 0, nullptr, "x", 1, nullptr);
    gpu.target->ReleaseDC(dc);
    DrawQuad(gpu.device, 0, 0, 32, 16, 0xFF202020);
    EXPECT_EQ(gpu.Pixel(28, 12), 0xFF404040u); // added twice, by the device's program
}
