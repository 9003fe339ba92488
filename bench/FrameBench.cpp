// The cost of the frame a host draws around its scene (begin, clear, end,
// present) on the headless OpenGL driver at 640x480, and what the frame-rate
// line adds to it. Each frame is waited for with glFinish: the driver
// otherwise merges the clears of frames nobody looks at, and only the calls
// would be timed.
#include "AllocationCounter.h"
#include "display/DisplayState.h"
#include "display/FpsOverlay.h"
#include "display/Frame.h"
#include "interface/Timer.h"
#include "platform/d3d/GlApi.h"
#include "platform/win/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The display as start-up makes it: exclusive mode, the flipping chain with a
// 32-bit z-buffer, the device and its viewport, kept in the Engine record.
class HeadlessDisplay {
public:
    HeadlessDisplay()
    {
        setenv("VELTRA_HEADLESS", "1", 1);
        void *object = nullptr;
        DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr);
        TheDisplay.DirectDraw = static_cast<IDirectDraw7 *>(object);
        TheDisplay.DirectDraw->SetCooperativeLevel(&window_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP);
        TheDisplay.DirectDraw->SetDisplayMode(640, 480, 32, 0, 0);
        TheDisplay.DirectDraw->QueryInterface(IID_IDirect3D7, &object);
        TheDisplay.Direct3D = static_cast<IDirect3D7 *>(object);
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 2;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        TheDisplay.DirectDraw->CreateSurface(&desc, &TheDisplay.PrimarySurface, nullptr);
        DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
        TheDisplay.PrimarySurface->GetAttachedSurface(&caps, &TheDisplay.BackBuffer);
        desc = DDSURFACEDESC2{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = 640;
        desc.dwHeight = 480;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
        desc.ddpfPixelFormat.dwZBufferBitDepth = 32;
        desc.ddpfPixelFormat.dwZBitMask = 0xFFFFFFFFu;
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        TheDisplay.DirectDraw->CreateSurface(&desc, &TheDisplay.ZBuffer, nullptr);
        TheDisplay.BackBuffer->AddAttachedSurface(TheDisplay.ZBuffer);
        TheDisplay.Direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, TheDisplay.BackBuffer, &TheDisplay.Device);
        D3DVIEWPORT7 viewport{0, 0, 640, 480, 0.0f, 1.0f};
        TheDisplay.Device->SetViewport(&viewport);
        TheDisplay.Width = 640;
        TheDisplay.Height = 480;
        TheDisplay.BitsPerPixel = 32;
    }
    ~HeadlessDisplay() { ReleaseDisplay(); }

    bool ready() const { return TheDisplay.Device != nullptr; }

private:
    HWND__ window_{};
};

void DrawFrames(benchmark::State &state, bool frameRateLine)
{
    HeadlessDisplay display;
    if (!display.ready()) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    TheDisplay.ShowFps = frameRateLine ? 1 : 0;
    const auto frame = [] {
        BeginRendering();
        ClearBuffers(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        DrawFpsOverlay();
        EndRendering();
        FlipScreen(DDFLIP_NOVSYNC);
        glFinish();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    const uint64_t before = HeapAllocations();
    for (auto _ : state)
        frame();
    ReportAllocations(state, before);
    TheDisplay.ShowFps = 0;
}

void EmptyFrame(benchmark::State &state)
{
    DrawFrames(state, false);
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMicrosecond);

void FrameWithFrameRateLine(benchmark::State &state)
{
    DrawFrames(state, true);
}
BENCHMARK(FrameWithFrameRateLine)->Unit(benchmark::kMicrosecond);

} // namespace
