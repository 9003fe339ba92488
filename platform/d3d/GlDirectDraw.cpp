/*
 * Implements the DirectDraw 7 object over OpenGL on an SDL window. Create acquires the shared
 * GlDisplay, and the object gives it back in its destructor once its own count drops to zero. A
 * nested Direct3D object, reached through QueryInterface, reports one device and the depth formats
 * and creates devices and vertex buffers on the same display. SetCooperativeLevel stores the
 * window and flags on the display, and SetDisplayMode needs exclusive level set first, accepts
 * only a mode from OpenGLDisplayModes, then sizes the back buffer and shows the window.
 */
#include "platform/d3d/GlDirectDraw.h"

#include "platform/d3d/DriverObject.h"
#include "platform/d3d/GlDevice.h"
#include "platform/d3d/GlDisplay.h"
#include "platform/d3d/GlDriver.h"
#include "platform/d3d/GlFormats.h"
#include "platform/d3d/GlSurface.h"
#include "platform/d3d/GlVertexBuffer.h"
#include "platform/win/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace {

bool WindowedRequested()
{
    const char *value = std::getenv("VELTRA_WINDOWED");
    // Only the exact value "1" asks for a window.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

bool KnownDevice(REFCLSID guid)
{
    // The hardware transform-and-lighting device and the plain HAL device are both accepted and
    // both get the same OpenGL device.
    return guid == IID_IDirect3DTnLHalDevice || guid == IID_IDirect3DHALDevice;
}

// Full screen keeps the desktop's mode: the back buffer has the chosen size
// and is scaled into the screen. The window is first laid over the whole
// display, which holds also where no window manager carries out full-screen
// requests, then made full screen. VELTRA_WINDOWED=1 gives a normal window of
// the chosen size instead.
void ShowMode(HWND window, DWORD width, DWORD height)
{
    window->backBufferWidth = static_cast<int>(width);
    window->backBufferHeight = static_cast<int>(height);
    SDL_Window *sdl = SdlWindowOf(window);
    // Without an SDL window only the back buffer size is recorded.
    if (sdl == nullptr)
        return;
    if (WindowedRequested()) {
        SDL_SetWindowFullscreen(sdl, 0);
        SDL_SetWindowBordered(sdl, SDL_TRUE);
        SDL_SetWindowSize(sdl, static_cast<int>(width), static_cast<int>(height));
        SDL_SetWindowPosition(sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        SDL_Rect bounds{};
        // If the display bounds cannot be read, the covering step is skipped and only desktop full
        // screen is asked for.
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(sdl), &bounds) == 0) {
            SDL_SetWindowBordered(sdl, SDL_FALSE);
            SDL_SetWindowPosition(sdl, bounds.x, bounds.y);
            SDL_SetWindowSize(sdl, bounds.w, bounds.h);
        }
        SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

} // namespace

HRESULT GlDirectDraw::Create(IDirectDraw7 **directDraw)
{
    GlDisplay *display = GlDisplay::Acquire();
    // With no display there is no object, and *directDraw is left as it was.
    if (display == nullptr)
        return DDERR_GENERIC;
    *directDraw = new GlDirectDraw(display);
    return DD_OK;
}

GlDirectDraw::GlDirectDraw(GlDisplay *display)
    : display_(display), direct3D_(*this), deviceDesc_(OpenGLDeviceDesc(display->limits()))
{
}

GlDirectDraw::~GlDirectDraw()
{
    display_->Release();
}

uint32_t GlDirectDraw::Release()
{
    uint32_t count = --references_;
    // The last release deletes the object, and its destructor releases the display.
    if (count == 0)
        delete this;
    return count;
}

HRESULT GlDirectDraw::QueryInterface(REFIID iid, void **object)
{
    if (object == nullptr)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    // The Direct3D interface is a member of this object, so both interfaces share its count and
    // lifetime, and AddRef below counts on this object either way.
    if (iid == IID_IDirectDraw7)
        *object = static_cast<IDirectDraw7 *>(this);
    else if (iid == IID_IDirect3D7)
        *object = static_cast<IDirect3D7 *>(&direct3D_);
    else
        return E_NOINTERFACE;
    AddRef();
    return DD_OK;
}

HRESULT GlDirectDraw::SetCooperativeLevel(HWND window, DWORD flags)
{
    bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
    // Exclusive and full screen must come together and exclude DDSCL_NORMAL, and without them
    // DDSCL_NORMAL is required: DDSCL_NORMAL alone passes, while DDSCL_EXCLUSIVE without
    // DDSCL_FULLSCREEN fails.
    if (exclusive != fullScreen || (exclusive && (flags & DDSCL_NORMAL) != 0))
        return DDERR_INVALIDPARAMS;
    if (!exclusive && (flags & DDSCL_NORMAL) == 0)
        return DDERR_INVALIDPARAMS;
    if (exclusive && window == nullptr)
        return DDERR_INVALIDPARAMS;
    display_->SetWindow(window, flags);
    return DD_OK;
}

std::vector<DDSURFACEDESC2> GlDirectDraw::DisplayModes() const
{
    return OpenGLDisplayModes();
}

HRESULT GlDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD, DWORD)
{
    if ((display_->cooperativeFlags() & DDSCL_EXCLUSIVE) == 0)
        return DDERR_NOEXCLUSIVEMODE;
    bool listed = false;
    // Width, height and bit count must all match a listed mode; the refresh rate and flags are
    // ignored.
    for (const DDSURFACEDESC2 &mode : DisplayModes())
        listed = listed || (mode.dwWidth == width && mode.dwHeight == height &&
                            mode.ddpfPixelFormat.dwRGBBitCount == bitsPerPixel);
    if (!listed)
        return DDERR_INVALIDMODE;
    display_->SetMode(width, height, bitsPerPixel);
    ShowMode(display_->window(), width, height);
    return DD_OK;
}

HRESULT GlDirectDraw::EnumDisplayModes(DWORD, DDSURFACEDESC2 *filter, void *context,
                                       LPDDENUMMODESCALLBACK2 callback)
{
    if (callback == nullptr)
        return DDERR_INVALIDPARAMS;
    // Each mode is a copy, so the callback may change it.
    for (DDSURFACEDESC2 mode : DisplayModes()) {
        if (filter != nullptr) {
            DWORD flags = filter->dwFlags;
            // A filter field is compared only when its DDSD flag is set.
            if (((flags & DDSD_WIDTH) != 0 && filter->dwWidth != mode.dwWidth) ||
                ((flags & DDSD_HEIGHT) != 0 && filter->dwHeight != mode.dwHeight) ||
                ((flags & DDSD_PIXELFORMAT) != 0 &&
                 filter->ddpfPixelFormat.dwRGBBitCount != mode.ddpfPixelFormat.dwRGBBitCount) ||
                ((flags & DDSD_REFRESHRATE) != 0 && filter->dwRefreshRate != mode.dwRefreshRate))
                continue;
        }
        if (callback(&mode, context) == DDENUMRET_CANCEL)
            break;
    }
    return DD_OK;
}

HRESULT GlDirectDraw::CreateSurface(DDSURFACEDESC2 *desc, IDirectDrawSurface7 **surface, IUnknown *outer)
{
    if (desc == nullptr || surface == nullptr)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    // Aggregation is refused, and *surface is set only on success.
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    GlSurface *created = nullptr;
    HRESULT result = GlSurface::Create(display_, *desc, &created);
    if (SUCCEEDED(result))
        *surface = created;
    return result;
}

HRESULT GlDirectDraw::GetDeviceIdentifier(DDDEVICEIDENTIFIER2 *identifier, DWORD)
{
    if (identifier == nullptr)
        return DDERR_INVALIDPARAMS;
    *identifier = OpenGLIdentifier(display_->limits());
    return DD_OK;
}

HRESULT GlDirectDraw::GetDisplayMode(DDSURFACEDESC2 *mode)
{
    if (mode == nullptr)
        return DDERR_INVALIDPARAMS;
    DWORD width = 0;
    DWORD height = 0;
    DWORD bits = 0;
    display_->CurrentMode(&width, &height, &bits);
    *mode = DisplayModeDesc(width, height, bits, 0);
    return DD_OK;
}

HRESULT GlDirectDraw::Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void *context)
{
    if (callback == nullptr)
        return DDERR_INVALIDPARAMS;
    // The strings are copied into local arrays because the callback takes non-const pointers.
    char description[sizeof kOpenGLDeviceDescription];
    char name[sizeof kOpenGLDeviceName];
    std::memcpy(description, kOpenGLDeviceDescription, sizeof description);
    std::memcpy(name, kOpenGLDeviceName, sizeof name);
    D3DDEVICEDESC7 desc = owner_.deviceDesc_;
    // Exactly one device is reported, and the callback's result is not used.
    callback(description, name, &desc, context);
    return D3D_OK;
}

HRESULT GlDirectDraw::Direct3D::EnumZBufferFormats(REFCLSID deviceGuid, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                                   void *context)
{
    if (callback == nullptr || !KnownDevice(deviceGuid))
        return DDERR_INVALIDPARAMS;
    int count = 0;
    const DepthFormat *formats = DepthFormats(&count);
    for (int i = 0; i < count; ++i) {
        DDPIXELFORMAT format = formats[i].pixelFormat;
        // A cancel from the callback stops the listing, and the call still succeeds.
        if (callback(&format, context) == D3DENUMRET_CANCEL)
            break;
    }
    return D3D_OK;
}

HRESULT GlDirectDraw::Direct3D::CreateDevice(REFCLSID deviceGuid, IDirectDrawSurface7 *renderTarget,
                                             IDirect3DDevice7 **device)
{
    if (device == nullptr)
        return DDERR_INVALIDPARAMS;
    *device = nullptr;
    if (!KnownDevice(deviceGuid))
        return DDERR_INVALIDPARAMS;
    GlDevice *created = nullptr;
    // *device stays null unless creation succeeds.
    HRESULT result = GlDevice::Create(&owner_, DriverObject<GlSurface>(renderTarget), &created);
    if (SUCCEEDED(result))
        *device = created;
    return result;
}

HRESULT GlDirectDraw::Direct3D::CreateVertexBuffer(D3DVERTEXBUFFERDESC *desc, IDirect3DVertexBuffer7 **buffer,
                                                   DWORD)
{
    if (desc == nullptr || buffer == nullptr)
        return DDERR_INVALIDPARAMS;
    *buffer = nullptr;
    GlVertexBuffer *created = nullptr;
    // Vertex buffers are made on the owner's display, the one the devices draw with.
    HRESULT result = GlVertexBuffer::Create(owner_.display_, *desc, &created);
    if (SUCCEEDED(result))
        *buffer = created;
    return result;
}
