// The fake drivers and the recording device that engine tests use.
#include "platform/d3dx/D3DX.h"
#include "platform/win/Window.h"
#include "support/FakeGraphics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using testing::ElementsAre;

namespace {

// GUID of the second fake driver. Tests pass copies of it because creation takes a non-const
// pointer.
const GUID kSecondGuid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

// One enumerated driver: whether it came with a GUID, and its description.
struct Listed {
    bool hasGuid;
    std::string description;
};

BOOL CollectDriver(GUID *guid, char *description, char *, void *context, HMONITOR)
{
    static_cast<std::vector<Listed> *>(context)->push_back({guid != nullptr, description});
    return TRUE;
}

// Gives null rather than an HRESULT on failure, so tests compare with nullptr. A null guid asks
// for the primary driver.
IDirectDraw7 *CreateDirectDraw(GUID *guid = nullptr)
{
    void *object = nullptr;
    return SUCCEEDED(DirectDrawCreateEx(guid, &object, IID_IDirectDraw7, nullptr)) ? static_cast<IDirectDraw7 *>(object)
                                                                                    : nullptr;
}

// Builds a desc whose caps, size and pixel format are all marked valid in dwFlags.
DDSURFACEDESC2 SurfaceDesc(DWORD caps, DWORD width, DWORD height, DDPIXELFORMAT format)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = format;
    desc.ddsCaps.dwCaps = caps;
    return desc;
}

} // namespace

TEST(FakeGraphics, DriversAreEnumeratedInOrderAndCreatedByGuid)
{
    // Drivers are enumerated in the order given to FakeGraphics. The primary comes with no GUID.
    FakeGraphics graphics({FakeDriver::Primary(), FakeDriver::Secondary(kSecondGuid, "Second Adapter")});
    std::vector<Listed> drivers;
    ASSERT_EQ(DirectDrawEnumerateExA(CollectDriver, &drivers, 7), DD_OK);
    ASSERT_EQ(drivers.size(), 2u);
    EXPECT_FALSE(drivers[0].hasGuid);
    EXPECT_EQ(drivers[0].description, "Primary Display Driver");
    EXPECT_TRUE(drivers[1].hasGuid);
    EXPECT_EQ(drivers[1].description, "Second Adapter");

    GUID second = kSecondGuid;
    IDirectDraw7 *directDraw = CreateDirectDraw(&second);
    ASSERT_NE(directDraw, nullptr);
    GUID unknown{};
    EXPECT_EQ(CreateDirectDraw(&unknown), nullptr);
    // The log has one text entry per call, with its outcome. The created object is labelled
    // ddraw1, and a failed creation carries its HRESULT in hex.
    EXPECT_THAT(graphics.log.calls(), ElementsAre("DirectDrawEnumerateExA(7)", "DirectDrawCreateEx(guid) -> ddraw1",
                                                  "DirectDrawCreateEx(guid) -> FAILED 0x80070057"));
    directDraw->Release();
    // After the one created DirectDraw is released, the fake's count of live objects is back to 0.
    EXPECT_EQ(graphics.LiveObjects(), 0);
}

TEST(FakeGraphics, RecordingDeviceLogsCallsInOrderAndKeepsTheStates)
{
    FakeGraphics graphics;
    // StartDisplay runs the whole start-up and returns every interface in a FakeDisplay. The
    // viewport takes the 800x600 size, as checked below.
    FakeDisplay display = graphics.StartDisplay(800, 600);
    IDirect3DDevice7 *device = display.device;
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x7F4000);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTexture(1, display.zBuffer);
    device->LightEnable(3, TRUE);
    D3DMATRIX world = {{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}}};
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    D3DTLVERTEX quad[4] = {};
    quad[2].color = 0x80FFFFFF;
    // The log keeps a copy of the vertex bytes, 4 D3DTLVERTEX, which LastData returns for the
    // latest DrawPrimitive.
    device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, quad, 4, 0);

    // Entries show state names without their prefix, values in hex or decimal as given, surfaces
    // by label (the z-buffer is zbuffer1) and matrices row by row.
    EXPECT_THAT(graphics.log.calls(),
                ElementsAre("SetRenderState(AMBIENT, 0x007F4000)", "SetRenderState(LIGHTING, 1)",
                            "SetTextureStageState(0, COLOROP, 4)", "SetTexture(1, zbuffer1)", "LightEnable(3, 1)",
                            "SetTransform(WORLD, [2 0 0 0 / 0 2 0 0 / 0 0 2 0 / 1 2 3 1])",
                            "DrawPrimitive(TRIANGLEFAN, 0x1C4, 4, 0)"));
    // Entries also compare equal to Call values built from the same arguments, so a test need not
    // spell out the text.
    EXPECT_EQ(graphics.log.calls()[0], Call::SetRenderState(D3DRENDERSTATE_AMBIENT, 0x7F4000));
    EXPECT_EQ(graphics.log.calls()[5], Call::SetTransform(D3DTRANSFORMSTATE_WORLD, world));
    std::vector<uint8_t> vertices = graphics.log.LastData("DrawPrimitive");
    ASSERT_EQ(vertices.size(), 4 * sizeof(D3DTLVERTEX));
    EXPECT_EQ(reinterpret_cast<const D3DTLVERTEX *>(vertices.data())[2].color, 0x80FFFFFFu);

    // The device from StartDisplay is itself the recording device. Besides logging, it remembers
    // the last value set for each state.
    RecordingDevice *recorded = graphics.device();
    ASSERT_EQ(recorded, device);
    EXPECT_EQ(recorded->RenderState(D3DRENDERSTATE_AMBIENT), 0x7F4000u);
    EXPECT_EQ(recorded->StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(recorded->Texture(1), display.zBuffer);
    EXPECT_TRUE(recorded->LightEnabled(3));
    // _41 is row 4, column 1 of the world matrix, which holds 1 in the array above.
    EXPECT_EQ(recorded->Transform(D3DTRANSFORMSTATE_WORLD)._41, 1.0f);
    EXPECT_EQ(recorded->Viewport().dwWidth, 800u);
    EXPECT_EQ(recorded->Target(), display.backBuffer);
    // Count matches on the call name. Matching("SetTex") picks both SetTextureStageState and
    // SetTexture, giving 2.
    EXPECT_EQ(graphics.log.Count("SetRenderState"), 2u);
    EXPECT_EQ(graphics.log.Matching("SetTex").size(), 2u);
}

TEST(FakeGraphics, EngineReleaseOrderFreesEverythingAndLabelsHelpReading)
{
    FakeGraphics graphics;
    FakeDisplay display = graphics.StartDisplay();
    // From here on, the label replaces the object's generated name in the log.
    graphics.Label(display.zBuffer, "screen depth");
    // The count left after each Release is logged. The z-buffer and Direct3D still show 1 after
    // their own Release, yet nothing is alive once DirectDraw reaches 0.
    display.zBuffer->Release();
    display.primary->Release(); // takes the back buffer with it
    display.device->Release();
    display.direct3D->Release();
    display.directDraw->Release();
    EXPECT_EQ(graphics.LiveObjects(), 0);
    EXPECT_THAT(graphics.log.Matching("screen depth"), ElementsAre("screen depth.Release() -> 1"));
    EXPECT_THAT(graphics.log.calls(), ElementsAre("screen depth.Release() -> 1", "primary1.Release() -> 1",
                                                  "device1.Release() -> 0", "d3d1.Release() -> 1",
                                                  "ddraw1.Release() -> 0"));
}

TEST(FakeGraphics, ObjectsLeftUnreleasedAreFreedWithTheFakes)
{
    // live is read inside the block, before the fakes are destroyed.
    int live = 0;
    {
        FakeGraphics graphics;
        // The display is dropped without any Release. Destroying FakeGraphics at the end of the
        // block frees the 4 objects it still counts.
        graphics.StartDisplay();
        live = graphics.LiveObjects();
    }
    EXPECT_EQ(live, 4); // DirectDraw with Direct3D, primary with back buffer, z-buffer, device
}

TEST(FakeGraphics, EachStepFailsOnDemandWithTheResultAsked)
{
    // Each case names a step to fail and a call that reaches that step on a freshly started
    // display.
    struct Case {
        FakeStep step;
        std::function<HRESULT(FakeDisplay &)> call;
    };
    HWND__ window{};
    const Case cases[] = {
        {FakeStep::SetCooperativeLevel, [&](FakeDisplay &d) { return d.directDraw->SetCooperativeLevel(&window, 0x811); }},
        {FakeStep::SetDisplayMode, [](FakeDisplay &d) { return d.directDraw->SetDisplayMode(640, 480, 32, 0, 0); }},
        {FakeStep::QueryDirect3D, [](FakeDisplay &d) { void *o; return d.directDraw->QueryInterface(IID_IDirect3D7, &o); }},
        {FakeStep::GetDeviceIdentifier, [](FakeDisplay &d) { DDDEVICEIDENTIFIER2 id; return d.directDraw->GetDeviceIdentifier(&id, 0); }},
        {FakeStep::CreatePrimary, [](FakeDisplay &d) {
             DDSURFACEDESC2 desc{};
             desc.dwFlags = DDSD_CAPS;
             desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
             IDirectDrawSurface7 *s;
             return d.directDraw->CreateSurface(&desc, &s, nullptr); }},
        {FakeStep::CreateZBuffer, [](FakeDisplay &d) {
             DDSURFACEDESC2 desc = SurfaceDesc(DDSCAPS_ZBUFFER, 640, 480, FakeDepthFormat(24));
             IDirectDrawSurface7 *s;
             return d.directDraw->CreateSurface(&desc, &s, nullptr); }},
        {FakeStep::CreateRenderTarget, [](FakeDisplay &d) {
             DDSURFACEDESC2 desc = SurfaceDesc(0x7000, 512, 512, RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0));
             IDirectDrawSurface7 *s;
             return d.directDraw->CreateSurface(&desc, &s, nullptr); }},
        {FakeStep::CreateTexture, [](FakeDisplay &d) {
             DDSURFACEDESC2 desc = SurfaceDesc(DDSCAPS_TEXTURE, 64, 64, RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0));
             IDirectDrawSurface7 *s;
             return d.directDraw->CreateSurface(&desc, &s, nullptr); }},
        {FakeStep::CreateSystemMemorySurface, [](FakeDisplay &d) {
             DDSURFACEDESC2 desc = SurfaceDesc(0x1800, 64, 64, RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0));
             IDirectDrawSurface7 *s;
             return d.directDraw->CreateSurface(&desc, &s, nullptr); }},
        {FakeStep::GetAttachedSurface, [](FakeDisplay &d) { DDSCAPS2 c{DDSCAPS_BACKBUFFER, 0, 0, 0}; IDirectDrawSurface7 *s; return d.primary->GetAttachedSurface(&c, &s); }},
        {FakeStep::AddAttachedSurface, [](FakeDisplay &d) { return d.primary->AddAttachedSurface(d.zBuffer); }},
        {FakeStep::CreateDevice, [](FakeDisplay &d) { IDirect3DDevice7 *v; return d.direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, d.backBuffer, &v); }},
        {FakeStep::EnumTextureFormats, [](FakeDisplay &d) { return d.device->EnumTextureFormats([](DDPIXELFORMAT *, void *) { return D3DENUMRET_OK; }, nullptr); }},
        {FakeStep::EnumZBufferFormats, [](FakeDisplay &d) { return d.direct3D->EnumZBufferFormats(IID_IDirect3DTnLHalDevice, [](DDPIXELFORMAT *, void *) { return D3DENUMRET_OK; }, nullptr); }},
        {FakeStep::SetViewport, [](FakeDisplay &d) { D3DVIEWPORT7 v{0, 0, 64, 64, 0, 1}; return d.device->SetViewport(&v); }},
        {FakeStep::SetRenderTarget, [](FakeDisplay &d) { return d.device->SetRenderTarget(d.backBuffer, 0); }},
        {FakeStep::Clear, [](FakeDisplay &d) { return d.device->Clear(0, nullptr, 3, 0, 1.0f, 0); }},
        {FakeStep::CreateVertexBuffer, [](FakeDisplay &d) {
             D3DVERTEXBUFFERDESC desc{16, 0, D3DFVF_VERTEX, 3};
             IDirect3DVertexBuffer7 *b;
             return d.direct3D->CreateVertexBuffer(&desc, &b, 0); }},
        {FakeStep::LockSurface, [](FakeDisplay &d) { DDSURFACEDESC2 desc{}; return d.backBuffer->Lock(nullptr, &desc, 1, nullptr); }},
        {FakeStep::GetDC, [](FakeDisplay &d) { HDC dc; return d.backBuffer->GetDC(&dc); }},
        {FakeStep::Flip, [](FakeDisplay &d) { return d.primary->Flip(nullptr, 8); }},
    };
    // A new FakeGraphics per case, so a failure set for one step cannot carry over to the next
    // case.
    for (const Case &c : cases) {
        FakeGraphics graphics;
        FakeDisplay display = graphics.StartDisplay();
        // Set after StartDisplay, so start-up goes through and only the case's own call meets the
        // failure. The exact HRESULT must come back and end the last log line.
        graphics.Fail(c.step, 0, static_cast<HRESULT>(0x88761234u));
        // The step's number is printed on failure to show which case broke.
        EXPECT_EQ(c.call(display), static_cast<HRESULT>(0x88761234u)) << static_cast<int>(c.step);
        ASSERT_FALSE(graphics.log.calls().empty());
        EXPECT_THAT(graphics.log.calls().back(), testing::EndsWith("-> FAILED 0x88761234")) << graphics.log.Text();
    }
}

TEST(FakeGraphics, StartUpStepsFailOnDemand)
{
    // These two steps come before any display exists, so they are failed without StartDisplay.
    for (FakeStep step : {FakeStep::CreateDirectDraw, FakeStep::EnumerateDrivers}) {
        FakeGraphics graphics;
        graphics.Fail(step);
        std::vector<Listed> drivers;
        // No result was given to Fail, so only failure is checked here, not a particular code.
        bool failed = step == FakeStep::CreateDirectDraw ? CreateDirectDraw() == nullptr
                                                          : FAILED(DirectDrawEnumerateExA(CollectDriver, &drivers, 7));
        EXPECT_TRUE(failed) << static_cast<int>(step);
    }
}

TEST(FakeGraphics, ANamedCallFailsAloneAndDriverFailuresStayOnTheirDriver)
{
    FakeGraphics graphics({FakeDriver::Primary(), FakeDriver::Secondary(kSecondGuid, "Second")});
    // 2 counts CreateRenderTarget calls: only the second fails, with DDERR_GENERIC and a null
    // surface. The first and third succeed.
    graphics.Fail(FakeStep::CreateRenderTarget, 2);
    // A failure on one driver's own list applies only to DirectDraw objects made from that driver.
    // The primary's identifier still reads as usual.
    graphics.drivers[1].failures.Fail(FakeStep::GetDeviceIdentifier);
    FakeDisplay display = graphics.StartDisplay();
    DDSURFACEDESC2 desc = SurfaceDesc(0x7000, 512, 512, RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0));
    IDirectDrawSurface7 *first = nullptr, *second = nullptr, *third = nullptr;
    EXPECT_EQ(display.directDraw->CreateSurface(&desc, &first, nullptr), DD_OK);
    EXPECT_EQ(display.directDraw->CreateSurface(&desc, &second, nullptr), DDERR_GENERIC);
    EXPECT_EQ(display.directDraw->CreateSurface(&desc, &third, nullptr), DD_OK);
    EXPECT_EQ(second, nullptr);

    DDDEVICEIDENTIFIER2 identifier{};
    EXPECT_EQ(display.directDraw->GetDeviceIdentifier(&identifier, 0), DD_OK);
    EXPECT_STREQ(identifier.szDescription, "Fake Graphics Adapter");
    GUID guid = kSecondGuid;
    IDirectDraw7 *secondary = CreateDirectDraw(&guid);
    EXPECT_EQ(secondary->GetDeviceIdentifier(&identifier, 0), DDERR_GENERIC);
    secondary->Release();
}

TEST(FakeGraphics, LostFlipLosesTheChainUntilItIsRestored)
{
    FakeGraphics graphics;
    // A Flip failing with DDERR_SURFACELOST also marks the primary, back buffer and z-buffer as
    // lost until they are restored.
    graphics.Fail(FakeStep::Flip, 1, DDERR_SURFACELOST);
    FakeDisplay display = graphics.StartDisplay();
    EXPECT_EQ(display.primary->Flip(nullptr, DDFLIP_NOVSYNC), DDERR_SURFACELOST);
    EXPECT_EQ(display.primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(display.backBuffer->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(display.zBuffer->IsLost(), DDERR_SURFACELOST);
    // The Restore results are not checked. The failure was for the first Flip only, so after both
    // restores the next Flip succeeds.
    display.primary->Restore();
    display.zBuffer->Restore();
    EXPECT_EQ(display.backBuffer->IsLost(), DD_OK);
    EXPECT_EQ(display.primary->Flip(nullptr, DDFLIP_NOVSYNC), DD_OK);
}

TEST(FakeGraphics, TextThroughADeviceContextIsLogged)
{
    FakeGraphics graphics;
    FakeDisplay display = graphics.StartDisplay();
    HDC dc = nullptr;
    ASSERT_EQ(display.backBuffer->GetDC(&dc), DD_OK);
    // GDI calls on the surface's DC are logged under the surface label. ExtTextOutA is logged with
    // its position and string.
    SetTextColor(dc, 0x00FFFFFF);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutA(dc, 0, 0, 0, nullptr, "12.00 fps", 9, nullptr);
    display.backBuffer->ReleaseDC(dc);
    EXPECT_THAT(graphics.log.calls(),
                ElementsAre("backbuffer1.GetDC()", "backbuffer1.SetTextColor(0x00FFFFFF)", "backbuffer1.SetBkMode(1)",
                            "backbuffer1.ExtTextOutA(0, 0, \"12.00 fps\")", "backbuffer1.ReleaseDC()"));
}

TEST(FakeGraphics, D3DXRoundsToTheFakeDevicesRulesAndLoadsThroughLocks)
{
    FakeDriver driver = FakeDriver::Primary();
    // A minimum texture size of 8 makes the 4x2 request below round up to 8x8.
    driver.devices[0].desc.dwMinTextureWidth = 8;
    driver.devices[0].desc.dwMinTextureHeight = 8;
    FakeGraphics graphics({driver});
    FakeDisplay display = graphics.StartDisplay();
    DWORD width = 4, height = 2, mips = 0;
    IDirectDrawSurface7 *texture = nullptr;
    // mips 0 asks for a full chain: 8x8 gives levels 8, 4, 2 and 1, so 4.
    ASSERT_EQ(D3DXCreateTexture(display.device, nullptr, &width, &height, nullptr, nullptr, &texture, &mips), S_OK);
    EXPECT_EQ(width, 8u);
    EXPECT_EQ(height, 8u);
    EXPECT_EQ(mips, 4u);
    DDSURFACEDESC2 desc = SurfaceDesc(0x1800, 16, 16, RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0));
    IDirectDrawSurface7 *scratch = nullptr;
    ASSERT_EQ(display.directDraw->CreateSurface(&desc, &scratch, nullptr), DD_OK);
    // Cleared so the counts below see only the load.
    graphics.log.Clear();
    RECT source{0, 0, 8, 8};
    ASSERT_EQ(D3DXLoadTextureFromSurface(display.device, texture, D3DX_DEFAULT, scratch, &source, nullptr,
                                         D3DX_FT_POINT),
              S_OK);
    // Each mip level is locked once and the system-memory source once, so the load writes through
    // Lock on every surface it touches.
    for (const char *level : {"texture1.Lock", "texture2.Lock", "texture3.Lock", "texture4.Lock"})
        EXPECT_EQ(graphics.log.Count(level), 1u) << level; // every level written once
    EXPECT_EQ(graphics.log.Count("system1.Lock"), 1u);
}
