// One line of text through a surface's device context, as the frame-rate
// line draws it: white, transparent background, at (0, 0).
#include "platform/d3d/SurfaceDC.h"
#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// The bounding box of the pixels that differ from background.
Box LitBox(const std::vector<uint32_t> &pixels, int width, uint32_t background)
{
    Box box;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] == background)
            continue;
        int x = static_cast<int>(i) % width;
        int y = static_cast<int>(i) / width;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
    }
    return box;
}

bool DrawLine(IDirectDrawSurface7 *surface, int x, int y, const char *text, int mode = TRANSPARENT)
{
    HDC dc = nullptr;
    if (surface->GetDC(&dc) != DD_OK)
        return false;
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, mode);
    BOOL drawn = ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(std::strlen(text)), nullptr);
    return surface->ReleaseDC(dc) == DD_OK && drawn == TRUE;
}

} // namespace

TEST(SurfaceText, LineIsDrawnWhiteFromTheTopLeftCorner)
{
    HeadlessDevice gpu(160, 40);
    gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000040, 1.0f, 0);
    ASSERT_TRUE(DrawLine(gpu.target, 0, 0, " 60.00 fps (640x480x32)"));
    std::vector<uint32_t> pixels = gpu.ReadTarget();
    Box box = LitBox(pixels, 160, 0xFF000040);
    EXPECT_GE(box.left, 0);
    EXPECT_LT(box.left, 20);  // the first glyph is in the first cells
    EXPECT_LT(box.top, 6);    // digits reach near the top of the cell
    EXPECT_LT(box.bottom, 20); // one line
    EXPECT_GT(box.right, 100); // 23 characters run far to the right
    EXPECT_NE(std::find(pixels.begin(), pixels.end(), 0xFFFFFFFFu), pixels.end());
    for (uint32_t pixel : pixels) {
        // Glyph edges mix white into the background: red and green equal, blue no less.
        uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        EXPECT_EQ(r, g);
        EXPECT_GE(b, r);
    }
}

TEST(SurfaceText, LineStartsWhereItIsAskedAndOpaqueModeFillsTheCells)
{
    HeadlessDevice gpu(160, 60);
    gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_TRUE(DrawLine(gpu.target, 30, 20, "ok"));
    Box box = LitBox(gpu.ReadTarget(), 160, 0xFF000000);
    EXPECT_GE(box.left, 30);
    EXPECT_GE(box.top, 20);
    EXPECT_LT(box.right, 60);

    gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    HDC dc = nullptr;
    ASSERT_EQ(gpu.target->GetDC(&dc), DD_OK);
    SetTextColor(dc, RGB(0, 0, 0));
    ExtTextOutA(dc, 0, 0, 0, nullptr, "  ", 2, nullptr); // a fresh context is opaque: white cells
    gpu.target->ReleaseDC(dc);
    EXPECT_EQ(gpu.Pixel(1, 1), 0xFFFFFFFFu);
}

TEST(SurfaceText, DeviceContextRules)
{
    HeadlessDevice gpu(16, 16);
    HDC dc = nullptr;
    ASSERT_EQ(gpu.target->GetDC(&dc), DD_OK);
    HDC second = nullptr;
    EXPECT_EQ(gpu.target->GetDC(&second), DDERR_DCALREADYCREATED);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(gpu.target->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(SetTextColor(dc, 0x00FFFFFF), 0x000000u);
    EXPECT_EQ(SetTextColor(dc, 0x000000FF), 0xFFFFFFu);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    std::string longLine(1000, 'x');
    EXPECT_EQ(ExtTextOutA(dc, 0, 0, 0, nullptr, longLine.c_str(), 1000, nullptr), TRUE);
    EXPECT_EQ(ExtTextOutA(dc, 0, 0, 0, nullptr, nullptr, 3, nullptr), FALSE);
    EXPECT_EQ(gpu.target->ReleaseDC(reinterpret_cast<HDC>(&desc)), DDERR_INVALIDPARAMS);
    EXPECT_EQ(gpu.target->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);

    IDirectDrawSurface7 *memory = gpu.CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 16, 16);
    EXPECT_EQ(memory->GetDC(&dc), DDERR_NODC);
    EXPECT_EQ(gpu.zBuffer->GetDC(&dc), DDERR_NODC);
    memory->Release();
}
