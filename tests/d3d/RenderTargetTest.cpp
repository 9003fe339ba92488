// Rendering into a 512x512 texture with its own z-buffer, then drawing with it.
#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

namespace {

// Every vertex built here sits at depth 0.5 with rhw 1, so two quads drawn in this file always
// share one depth; u and v default to 0.
D3DTLVERTEX Tl(float x, float y, D3DCOLOR color, float u = 0, float v = 0)
{
    return D3DTLVERTEX{x, y, 0.5f, 1.0f, color, 0, u, v};
}

void DrawQuad(IDirect3DDevice7 *device, float x1, float y1, float x2, float y2, D3DCOLOR color)
{
    // Texture corners follow the screen corners, (0, 0) at top left to (1, 1) at bottom right, so
    // the texture is drawn upright with its row 0 at the top of the quad.
    D3DTLVERTEX quad[4] = {Tl(x1, y1, color, 0, 0), Tl(x2, y1, color, 1, 0), Tl(x2, y2, color, 1, 1),
                           Tl(x1, y2, color, 0, 1)};
    // ASSERT_EQ inside a helper leaves only the helper on failure; the calling test goes on.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
}

} // namespace

TEST(RenderTarget, SceneRenderedIntoATextureIsSampledBack)
{
    HeadlessDevice gpu(8, 8);
    // The texture carries both TEXTURE and 3DDEVICE caps, so it can be drawn into and then
    // sampled.
    IDirectDrawSurface7 *texture = gpu.CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 512, 512);
    DDPIXELFORMAT depth{};
    depth.dwSize = sizeof depth;
    depth.dwFlags = DDPF_ZBUFFER;
    depth.dwZBufferBitDepth = 32;
    depth.dwZBitMask = 0xFFFFFFFFu;
    // A 32-bit z-buffer of the texture's own size is attached so that draws into the texture get a
    // depth buffer of their own.
    IDirectDrawSurface7 *zBuffer = gpu.CreateSurface(DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 512, 512, &depth);
    ASSERT_EQ(texture->AddAttachedSurface(zBuffer), DD_OK);

    ASSERT_EQ(gpu.device->SetRenderTarget(texture, 0), D3D_OK);
    // The viewport is set to the full 512x512 so the clear and the quad reach the whole texture.
    D3DVIEWPORT7 full{0, 0, 512, 512, 0.0f, 1.0f};
    ASSERT_EQ(gpu.device->SetViewport(&full), D3D_OK);
    // The clear colour 0x000000FF leaves the right half of the texture blue.
    gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
    DrawQuad(gpu.device, 0, 0, 256, 512, 0xFFFF0000); // left half red
    IDirectDrawSurface7 *current = nullptr;
    // The test releases the reference GetRenderTarget handed out, after checking it is the
    // texture.
    gpu.device->GetRenderTarget(&current);
    EXPECT_EQ(current, texture);
    current->Release();

    ASSERT_EQ(gpu.device->SetRenderTarget(gpu.target, 0), D3D_OK);
    // The viewport goes back to 8x8, because a viewport wider than the current target is refused.
    D3DVIEWPORT7 screen{0, 0, 8, 8, 0.0f, 1.0f};
    ASSERT_EQ(gpu.device->SetViewport(&screen), D3D_OK);
    gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    gpu.device->SetTexture(0, texture);
    // White diffuse modulated by the texture shows the texel colours unchanged.
    DrawQuad(gpu.device, 0, 0, 8, 8, 0xFFFFFFFF);
    // With pixel centres on whole coordinates, pixel 1 samples u = 1/8 (red) and pixel 6 samples u
    // = 6/8 (blue).
    EXPECT_EQ(gpu.Pixel(1, 4), 0xFFFF0000u);
    EXPECT_EQ(gpu.Pixel(6, 4), 0xFF0000FFu);
    // Row 0 of the texture is its top, as everywhere else.
    EXPECT_EQ(ReadSurface32(texture)[0], 0xFFFF0000u);

    gpu.device->SetTexture(0, nullptr);
    zBuffer->Release();
    texture->Release();
}

TEST(RenderTarget, TargetWithoutZBufferDrawsWithoutDepthTest)
{
    HeadlessDevice gpu(8, 8);
    IDirectDrawSurface7 *texture = gpu.CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 8, 8);
    ASSERT_EQ(gpu.device->SetRenderTarget(texture, 0), D3D_OK);
    gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    DrawQuad(gpu.device, 0, 0, 8, 8, 0xFF00FF00);
    DrawQuad(gpu.device, 0, 0, 4, 8, 0xFFFF0000); // same depth: drawn over all the same
    std::vector<uint32_t> pixels = ReadSurface32(texture);
    // Index 1 of row 0 lies in the left half (red quad); index 6 lies in the right half, which
    // only the green quad covers.
    EXPECT_EQ(pixels[1], 0xFFFF0000u);
    EXPECT_EQ(pixels[6], 0xFF00FF00u);
    // The device's own target is restored before the texture is released.
    gpu.device->SetRenderTarget(gpu.target, 0);
    texture->Release();
}

TEST(RenderTarget, OnlyRenderableSurfacesAndViewportsInsideThemAreTaken)
{
    HeadlessDevice gpu(8, 8);
    IDirectDrawSurface7 *plain = gpu.CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 8, 8);
    IDirectDrawSurface7 *memory = gpu.CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 8, 8);
    // A texture without the 3DDEVICE cap, or one in system memory, is refused as a render target.
    EXPECT_EQ(gpu.device->SetRenderTarget(plain, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(gpu.device->SetRenderTarget(memory, 0), DDERR_INVALIDPARAMS);
    // Stage 2 lies past the device's two stages; a system-memory surface is refused as a texture.
    EXPECT_EQ(gpu.device->SetTexture(0, memory), DDERR_INVALIDPARAMS);
    EXPECT_EQ(gpu.device->SetTexture(2, plain), DDERR_INVALIDPARAMS);
    // x 4 plus width 8 reaches 12, past the 8-pixel target.
    D3DVIEWPORT7 tooWide{4, 0, 8, 8, 0.0f, 1.0f};
    EXPECT_EQ(gpu.device->SetViewport(&tooWide), DDERR_INVALIDPARAMS);
    // minZ 0.6 above maxZ 0.5 is refused.
    D3DVIEWPORT7 badDepth{0, 0, 8, 8, 0.6f, 0.5f};
    EXPECT_EQ(gpu.device->SetViewport(&badDepth), DDERR_INVALIDPARAMS);
    plain->Release();
    memory->Release();
}
