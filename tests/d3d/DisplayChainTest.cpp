// The display as the engine brings it up: exclusive mode, a display mode, the
// primary flipping chain with its back buffer and z-buffer, Flip, surface
// loss and frame capture.
#include "platform/d3d/GlDriver.h"
#include "platform/win/Window.h"
#include "support/HeadlessDevice.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// A 32-bit depth format with every bit in the z mask, used for the z-buffer that Start attaches to
// the back buffer.
DDPIXELFORMAT Depth32()
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_ZBUFFER;
    format.dwZBufferBitDepth = 32;
    format.dwZBitMask = 0xFFFFFFFFu;
    return format;
}

// Holds each interface Start creates. A pointer stays null until its step succeeds, so TearDown
// can release only what exists when an ASSERT stops Start part way.
class DisplayChain : public testing::Test {
protected:
    // Its address is the window handed to SetCooperativeLevel. The first test checks that it
    // learns the back-buffer size of the mode.
    HWND__ window{};
    IDirectDraw7 *directDraw = nullptr;
    IDirect3D7 *direct3D = nullptr;
    IDirectDrawSurface7 *primary = nullptr;
    IDirectDrawSurface7 *backBuffer = nullptr;
    IDirectDrawSurface7 *zBuffer = nullptr;
    IDirect3DDevice7 *device = nullptr;

    // Every test sets the headless variable before Start creates the DirectDraw object.
    void SetUp() override { setenv("VELTRA_HEADLESS", "1", 1); }

    // The engine's start-up sequence on the OpenGL driver.
    void Start(DWORD width = 320, DWORD height = 240, DWORD caps2 = 0)
    {
        void *object = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
        directDraw = static_cast<IDirectDraw7 *>(object);
        // Order matters here: exclusive full-screen cooperation comes before SetDisplayMode, which
        // the mode test shows is refused without it. The back buffer must exist before the
        // z-buffer is attached and the device is made on it.
        ASSERT_EQ(directDraw->SetCooperativeLevel(&window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP), DD_OK);
        ASSERT_EQ(directDraw->SetDisplayMode(width, height, 32, 0, 0), DD_OK);
        ASSERT_EQ(directDraw->QueryInterface(IID_IDirect3D7, &object), DD_OK);
        direct3D = static_cast<IDirect3D7 *>(object);
        DDSURFACEDESC2 desc{};
        desc.dwSize = 124;
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        // Two back buffers are asked for and the primary reports 2, but only one is fetched below,
        // as the device's render target.
        desc.dwBackBufferCount = 2;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        desc.ddsCaps.dwCaps2 = caps2;
        ASSERT_EQ(directDraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
        DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
        // The back buffer is not released on its own. TearDown relies on the primary taking its
        // chain with it.
        ASSERT_EQ(primary->GetAttachedSurface(&caps, &backBuffer), DD_OK);
        desc = DDSURFACEDESC2{};
        desc.dwSize = 124;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddpfPixelFormat = Depth32();
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        ASSERT_EQ(directDraw->CreateSurface(&desc, &zBuffer, nullptr), DD_OK);
        ASSERT_EQ(backBuffer->AddAttachedSurface(zBuffer), DD_OK);
        ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, backBuffer, &device), D3D_OK);
        // The viewport covers the whole mode, with depth from 0 to 1.
        D3DVIEWPORT7 viewport{0, 0, width, height, 0.0f, 1.0f};
        ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    }

    // The engine's release order: z-buffer, primary (with its back buffer), device, Direct3D, DirectDraw.
    void TearDown() override
    {
        // Null entries are skipped, so this also works after Start stopped early. The back buffer
        // is left out because it goes with the primary.
        for (IUnknown *object : std::initializer_list<IUnknown *>{zBuffer, primary, device, direct3D, directDraw})
            if (object != nullptr)
                object->Release();
    }

    // Fills the top four rows with color using pretransformed vertices, whose x and y are screen
    // pixels. The width is read from the back buffer, so at 400x300 the quad spans x 0 to 400 and
    // y 0 to 4.
    void DrawTopBand(D3DCOLOR color)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        backBuffer->GetSurfaceDesc(&desc);
        float w = static_cast<float>(desc.dwWidth);
        D3DTLVERTEX quad[4] = {{0, 0, 0.5f, 1, color, 0, 0, 0}, {w, 0, 0.5f, 1, color, 0, 0, 0},
                               {w, 4, 0.5f, 1, color, 0, 0, 0}, {0, 4, 0.5f, 1, color, 0, 0, 0}};
        device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, quad, 4, 0);
    }
};

// EnumDisplayModes callback. context is the vector to fill, and DDENUMRET_OK keeps the enumeration
// going.
HRESULT CollectMode(DDSURFACEDESC2 *mode, void *context)
{
    static_cast<std::vector<DDSURFACEDESC2> *>(context)->push_back(*mode);
    return DDENUMRET_OK;
}

} // namespace

TEST_F(DisplayChain, BackBufferHasTheModeSizeAndTheWindowKnowsIt)
{
    Start(400, 300);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    primary->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.dwBackBufferCount, 2u);
    backBuffer->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.dwWidth, 400u);
    EXPECT_EQ(desc.dwHeight, 300u);
    EXPECT_NE(desc.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER, 0u);
    EXPECT_EQ(window.backBufferWidth, 400);
    EXPECT_EQ(window.backBufferHeight, 300);

    // The clear colour has alpha 0, yet the row-10 check expects 0xFF204060, so pixels must read
    // back with full alpha.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00204060, 1.0f, 0);
    DrawTopBand(0xFFFFFFFF);
    // Index 0 is inside the band. Index 10 * 400 is the first pixel of row 10 at width 400, below
    // the four-row band, so it keeps the clear colour.
    std::vector<uint32_t> pixels = ReadSurface32(backBuffer);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[10 * 400], 0xFF204060u);
    // Only the primary can flip. Flipping the attached back buffer directly must be refused.
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_NOVSYNC), DD_OK);
    EXPECT_EQ(backBuffer->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
}

TEST_F(DisplayChain, ModesAreTheClassicAndVideoSizesAtThirtyTwoBitsAndOneSixteenBitMode)
{
    Start();
    std::vector<DDSURFACEDESC2> modes;
    // With no filter, every mode is listed. The checks ask each classic and video size for a
    // 32-bit mode, plus 640x480 at 16 bits.
    directDraw->EnumDisplayModes(0, nullptr, &modes, CollectMode);
    auto has = [&](DWORD w, DWORD h, DWORD bits) {
        return std::any_of(modes.begin(), modes.end(), [&](const DDSURFACEDESC2 &m) {
            return m.dwWidth == w && m.dwHeight == h && m.ddpfPixelFormat.dwRGBBitCount == bits;
        });
    };
    for (auto [w, h] : {std::pair{320u, 240u}, {400u, 300u}, {512u, 384u}, {640u, 480u}, {800u, 600u},
                        {1024u, 768u}, {1152u, 864u}, {1280u, 720u}, {1280u, 960u}, {1280u, 1024u},
                        {1600u, 1200u}, {1920u, 1080u}})
        EXPECT_TRUE(has(w, h, 32)) << w << "x" << h;
    EXPECT_TRUE(has(640, 480, 16));

    // Filtering on width alone: 1280 matches 1280x720, 1280x960 and 1280x1024, so exactly three
    // modes come back, with no 16-bit one at that width.
    DDSURFACEDESC2 filter{};
    filter.dwSize = sizeof filter;
    filter.dwFlags = DDSD_WIDTH;
    filter.dwWidth = 1280;
    modes.clear();
    directDraw->EnumDisplayModes(0, &filter, &modes, CollectMode);
    EXPECT_EQ(modes.size(), 3u);

    // A size not in the list is refused, not fitted to a nearby mode.
    EXPECT_EQ(directDraw->SetDisplayMode(333, 222, 32, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(directDraw->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    DDSURFACEDESC2 mode{};
    directDraw->GetDisplayMode(&mode);
    EXPECT_EQ(mode.dwWidth, 640u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
    // After returning to normal cooperation, mode changes need exclusive mode again. Exclusive
    // full-screen with a null window is rejected as an invalid parameter.
    directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    EXPECT_EQ(directDraw->SetDisplayMode(640, 480, 32, 0, 0), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(directDraw->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
}

TEST_F(DisplayChain, LostSurfacesFailFlipUntilRestored)
{
    Start();
    IDirectDrawSurface7 *scratch = nullptr;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 16;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    // A system-memory texture serves as the contrast case: it must survive when the video surfaces
    // are lost.
    ASSERT_EQ(directDraw->CreateSurface(&desc, &scratch, nullptr), DD_OK);

    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_NOVSYNC), DD_OK);
    // After this, flipping fails and every surface in the chain, z-buffer included, reports lost.
    LoseOpenGLSurfaces();
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_NOVSYNC), DDERR_SURFACELOST);
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(backBuffer->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(zBuffer->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(scratch->IsLost(), DD_OK); // system memory is never lost
    // The engine's restore path: primary (with its chain), then the z-buffer.
    EXPECT_EQ(primary->Restore(), DD_OK);
    EXPECT_EQ(zBuffer->Restore(), DD_OK);
    // Restoring the primary brought its back buffer back as well.
    EXPECT_EQ(backBuffer->IsLost(), DD_OK);
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_NOVSYNC), DD_OK);
    scratch->Release();
}

TEST_F(DisplayChain, CaptureWritesEveryPresentedFrameTopRowFirst)
{
    // The capture folder is read when the display starts. It is unset right after Start, yet both
    // frames are still written.
    TempDir folder;
    std::string captures = folder.file("frames");
    setenv("VELTRA_CAPTURE", captures.c_str(), 1);
    Start();
    unsetenv("VELTRA_CAPTURE");
    // Two frames, a red band then a green band, over a dark blue clear. Files are numbered from
    // frame-000000, so the second frame is frame-000001.
    for (D3DCOLOR band : {0xFFFF0000u, 0xFF00FF00u}) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000040, 1.0f, 0);
        DrawTopBand(band);
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_NOVSYNC), DD_OK);
    }
    EXPECT_TRUE(std::filesystem::exists(captures + "/frame-000000.png"));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (captures + "/frame-000001.png").c_str()));
    // Read as 8-bit RGB, three bytes per pixel and no alpha.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 240u);
    // The file's first pixel holds the green band of the second frame, so the top row of the frame
    // is written first, not the bottom.
    EXPECT_EQ(rgb[0], 0x00);
    EXPECT_EQ(rgb[1], 0xFF); // the top band of the second frame is green
    // Start of row 239, the last of 240, at 320 pixels times 3 bytes. Its blue byte must be the
    // clear colour's 0x40, not band colour.
    size_t bottom = (239 * 320) * 3;
    EXPECT_EQ(rgb[bottom + 2], 0x40);
}

TEST_F(DisplayChain, AntialiasingHintGivesAMultisampledBackBuffer)
{
    // The antialiasing hint goes into the primary's caps2 in Start, giving a multisampled back
    // buffer.
    Start(320, 240, DDSCAPS2_HINTANTIALIASING);
    // Culling is off so the triangle draws whichever way its vertices wind.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // Draws a white triangle whose long edge runs from (320,0) to (0,100). It then counts pixels
    // whose low byte lies strictly between 0 and 255, the partly covered pixels a multisampled
    // edge leaves.
    auto drawEdge = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DTLVERTEX triangle[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                   {320, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                   {0, 100, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
        device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, triangle, 3, 0);
        std::vector<uint32_t> pixels = ReadSurface32(backBuffer);
        return std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) {
            uint32_t level = p & 0xFF;
            return level > 0 && level < 0xFF;
        });
    };
    device->SetRenderState(D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_SORTINDEPENDENT);
    EXPECT_GT(drawEdge(), 100); // the slanted edge is smoothed
    device->SetRenderState(D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE);
#ifdef VELTRA_GLES
    // OpenGL ES cannot switch multisampling off: the edge stays smoothed.
    EXPECT_GT(drawEdge(), 100);
#else
    // Without antialiasing, each pixel is either fully covered or untouched, so no level in
    // between appears.
    EXPECT_EQ(drawEdge(), 0);
#endif
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_NOVSYNC), DD_OK);
}
