// Flip into a real window: the back buffer shown scaled with its aspect kept
// and black bars around it, top row at the top. Runs where there is a display
// (ctest runs it under Xvfb); skipped headless.
#include "platform/d3d/D3D7.h"
#include "platform/win/Window.h"

#include "XWindowPixel.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

class WindowPresent : public testing::Test {
protected:
    HWND__ window{};
    IDirectDraw7 *directDraw = nullptr;
    IDirect3D7 *direct3D = nullptr;
    IDirectDrawSurface7 *primary = nullptr;
    IDirectDrawSurface7 *backBuffer = nullptr;
    IDirect3DDevice7 *device = nullptr;

    void SetUp() override
    {
        const char *headless = std::getenv("VELTRA_HEADLESS");
        if (std::getenv("DISPLAY") == nullptr || (headless != nullptr && headless[0] == '1') || !PlatformVideoInit())
            GTEST_SKIP() << "no display";
        window.sdl = SDL_CreateWindow("present", 0, 0, 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
        ASSERT_NE(window.sdl, nullptr);
    }

    void TearDown() override
    {
        for (IUnknown *object : std::initializer_list<IUnknown *>{primary, device, direct3D, directDraw})
            if (object != nullptr)
                object->Release();
        if (window.sdl != nullptr)
            SDL_DestroyWindow(window.sdl);
    }

    void Start()
    {
        void *object = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
        directDraw = static_cast<IDirectDraw7 *>(object);
        ASSERT_EQ(directDraw->SetCooperativeLevel(&window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
        ASSERT_EQ(directDraw->SetDisplayMode(320, 240, 32, 0, 0), DD_OK);
        ASSERT_EQ(directDraw->QueryInterface(IID_IDirect3D7, &object), DD_OK);
        direct3D = static_cast<IDirect3D7 *>(object);
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 2;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        ASSERT_EQ(directDraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
        DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
        ASSERT_EQ(primary->GetAttachedSurface(&caps, &backBuffer), DD_OK);
        ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, backBuffer, &device), D3D_OK);
    }

    // Red in the top quarter of the back buffer, blue below; presented.
    void Present()
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000FF, 1.0f, 0);
        D3DRECT top{0, 0, 320, 60};
        device->Clear(1, &top, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0);
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    }

    uint32_t WindowPixel(int x, int y) { return XWindowPixel(window.sdl, x, y); }

    // Lets the window system carry out size changes: until the window is at
    // least minimumWidth wide, for two seconds at most.
    void Settle(int minimumWidth = 0)
    {
        for (int i = 0; i < 200; ++i) {
            SDL_PumpEvents();
            SDL_Delay(10);
            int width = 0, height = 0;
            SDL_GetWindowSize(window.sdl, &width, &height);
            if (i >= 20 && width >= minimumWidth)
                return;
        }
    }
};

} // namespace

TEST_F(WindowPresent, WiderWindowShowsTheFrameBetweenBlackBars)
{
    setenv("VELTRA_WINDOWED", "1", 1);
    Start();
    unsetenv("VELTRA_WINDOWED");
    SDL_SetWindowSize(window.sdl, 640, 240);
    Settle(640);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window.sdl, &width, &height);
    ASSERT_EQ(width, 640);
    Present();
    Settle();
    EXPECT_EQ(WindowPixel(320, 10), 0xFF0000u); // the top band, at the top
    EXPECT_EQ(WindowPixel(320, 200), 0x0000FFu);
    EXPECT_EQ(WindowPixel(40, 120), 0x000000u);  // bars left and right
    EXPECT_EQ(WindowPixel(600, 120), 0x000000u);
    EXPECT_EQ(WindowPixel(170, 120), 0x0000FFu); // the picture spans 160..479
}

TEST_F(WindowPresent, FullScreenFillsTheDesktopWithTheScaledFrame)
{
    Start();
    Settle(321);
    int width = 0, height = 0;
    ASSERT_TRUE(XWindowSize(window.sdl, &width, &height));
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    ASSERT_EQ(width, desktop.w); // the whole screen of the test's X server
    ASSERT_EQ(height, desktop.h);
    Present();
    Settle();
    // The 320x240 frame scaled to fit the screen, bars where the aspects differ.
    PresentRect picture = LetterboxRect(width, height, 320, 240);
    int middle = picture.x + picture.width / 2;
    EXPECT_EQ(WindowPixel(middle, picture.y + 2), 0xFF0000u);
    EXPECT_EQ(WindowPixel(middle, picture.y + picture.height - 3), 0x0000FFu);
    if (picture.y > 0) {
        EXPECT_EQ(WindowPixel(middle, picture.y / 2), 0x000000u);
    }
}
