/*
 * Sets up a rendering target through the DirectDrawCreateEx entry point, for tests to draw into.
 * The constructor creates the DirectDraw and Direct3D interfaces, a 32-bit render target, an
 * optional 24-bit z-buffer attached to it, a TnL HAL device and a full-size viewport. Any failing
 * step throws. Free helpers copy 32-bit pixels into and out of locked surfaces using the surface
 * pitch. Other helpers compare colours channel by channel and build row-vector matrices, with
 * translation in _41.._43.
 */
#include "support/HeadlessDevice.h"

#include "platform/d3d/GlApi.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Turns any failing HRESULT into a std::runtime_error that names the step and the code, so
// construction stops at the first failure.
void Check(HRESULT result, const char *what)
{
    if (FAILED(result)) {
        char text[128];
        std::snprintf(text, sizeof text, "%s failed: 0x%08X", what, static_cast<unsigned>(result));
        throw std::runtime_error(text);
    }
}

DDPIXELFORMAT Rgb32(DWORD alpha)
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_RGB | (alpha != 0 ? DDPF_ALPHAPIXELS : 0);
    format.dwRGBBitCount = 32;
    // The masks lay pixels out as 0xAARRGGBB. The alpha mask is set, with DDPF_ALPHAPIXELS, only
    // when it is nonzero.
    format.dwRBitMask = 0xFF0000;
    format.dwGBitMask = 0xFF00;
    format.dwBBitMask = 0xFF;
    format.dwRGBAlphaBitMask = alpha;
    return format;
}

DDPIXELFORMAT Depth24()
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_ZBUFFER;
    format.dwZBufferBitDepth = 24;
    format.dwZBitMask = 0xFFFFFF;
    return format;
}

} // namespace

DDPIXELFORMAT FormatX8R8G8B8()
{
    return Rgb32(0);
}

DDPIXELFORMAT FormatA8R8G8B8()
{
    return Rgb32(0xFF000000u);
}

HeadlessDevice::HeadlessDevice(int w, int h, bool withZBuffer) : width(w), height(h)
{
    // The variable is set, overwriting any existing value, before any DirectDraw object is
    // created.
    setenv("VELTRA_HEADLESS", "1", 1);
    void *object = nullptr;
    Check(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), "DirectDrawCreateEx");
    directDraw = static_cast<IDirectDraw7 *>(object);
    Check(directDraw->QueryInterface(IID_IDirect3D7, &object), "QueryInterface");
    direct3D = static_cast<IDirect3D7 *>(object);
    target = CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, w, h);
    if (withZBuffer) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<DWORD>(w);
        desc.dwHeight = static_cast<DWORD>(h);
        desc.ddpfPixelFormat = Depth24();
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        Check(directDraw->CreateSurface(&desc, &zBuffer, nullptr), "CreateSurface (z-buffer)");
        // The z-buffer is attached before CreateDevice, so the device is made with it already in
        // place.
        Check(target->AddAttachedSurface(zBuffer), "AddAttachedSurface");
    }
    Check(direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, target, &device), "CreateDevice");
    // The viewport covers the whole target, with a depth range of 0 to 1.
    D3DVIEWPORT7 viewport{0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0.0f, 1.0f};
    Check(device->SetViewport(&viewport), "SetViewport");
}

HeadlessDevice::~HeadlessDevice()
{
    // Releases go in the reverse order of creation, and a member left null is skipped.
    if (device != nullptr)
        device->Release();
    if (zBuffer != nullptr)
        zBuffer->Release();
    if (target != nullptr)
        target->Release();
    if (direct3D != nullptr)
        direct3D->Release();
    if (directDraw != nullptr)
        directDraw->Release();
}

IDirectDrawSurface7 *HeadlessDevice::CreateSurface(DWORD caps, int w, int h, const DDPIXELFORMAT *format,
                                                   DWORD mipCount)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(w);
    desc.dwHeight = static_cast<DWORD>(h);
    desc.ddpfPixelFormat = format != nullptr ? *format : FormatX8R8G8B8();
    desc.ddsCaps.dwCaps = caps;
    // A count of 0 leaves out DDSD_MIPMAPCOUNT, so the surface has a single level.
    if (mipCount != 0) {
        desc.dwFlags |= DDSD_MIPMAPCOUNT;
        desc.dwMipMapCount = mipCount;
    }
    IDirectDrawSurface7 *surface = nullptr;
    Check(directDraw->CreateSurface(&desc, &surface, nullptr), "CreateSurface");
    return surface;
}

IDirectDrawSurface7 *HeadlessDevice::CreateTexture(int w, int h, const std::vector<uint32_t> &pixels,
                                                   const DDPIXELFORMAT *format)
{
    IDirectDrawSurface7 *texture = CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, w, h, format);
    WriteSurface32(texture, pixels);
    return texture;
}

std::vector<uint32_t> HeadlessDevice::ReadTarget()
{
    return ReadSurface32(target);
}

uint32_t HeadlessDevice::Pixel(int x, int y)
{
    // Reads back the whole target on each call. The index is row-major: (3, 2) on a 640-wide
    // target reads entry 2*640 + 3 = 1283.
    return ReadTarget()[static_cast<size_t>(y) * width + x];
}

std::vector<uint32_t> ReadSurface32(IDirectDrawSurface7 *surface)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    Check(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), "Lock");
    // Assumes 4 bytes per pixel. Rows are stepped by lPitch, so padding at the end of a row is
    // skipped.
    std::vector<uint32_t> pixels(static_cast<size_t>(desc.dwWidth) * desc.dwHeight);
    bool alpha = (desc.ddpfPixelFormat.dwFlags & DDPF_ALPHAPIXELS) != 0;
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        const auto *row = static_cast<const uint8_t *>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch;
        for (DWORD x = 0; x < desc.dwWidth; ++x) {
            uint32_t value = 0;
            std::memcpy(&value, row + x * 4, 4);
            // Without DDPF_ALPHAPIXELS, the top byte is forced to 0xFF, so an X8R8G8B8 pixel
            // stored as 0x00123456 reads as 0xFF123456.
            pixels[y * desc.dwWidth + x] = alpha ? value : (value | 0xFF000000u);
        }
    }
    surface->Unlock(nullptr);
    return pixels;
}

void WriteSurface32(IDirectDrawSurface7 *surface, const std::vector<uint32_t> &pixels)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    Check(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), "Lock");
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        auto *row = static_cast<uint8_t *>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch;
        // pixels must hold at least width*height entries. Each row copies width*4 bytes, and row
        // padding is left untouched.
        std::memcpy(row, &pixels[static_cast<size_t>(y) * desc.dwWidth], desc.dwWidth * 4);
    }
    surface->Unlock(nullptr);
}

testing::AssertionResult ColorNear(uint32_t actual, uint32_t expected, int tolerance, bool compareAlpha)
{
    // Compares the blue, green and red bytes, and the alpha byte only when compareAlpha is set.
    // 0xFF102030 against 0xFF122030 with tolerance 2 passes, because the red bytes differ by
    // exactly 2.
    for (int shift = 0; shift < (compareAlpha ? 32 : 24); shift += 8) {
        int a = static_cast<int>((actual >> shift) & 0xFF);
        int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[96];
            std::snprintf(text, sizeof text, "0x%08X is not within %d of 0x%08X", actual, tolerance, expected);
            return testing::AssertionFailure() << text;
        }
    }
    return testing::AssertionSuccess();
}

D3DMATRIX IdentityMatrix()
{
    return D3DMATRIX{{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
}

D3DMATRIX TranslationMatrix(float x, float y, float z)
{
    D3DMATRIX m = IdentityMatrix();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

D3DMATRIX ScaleMatrix(float x, float y, float z)
{
    D3DMATRIX m = IdentityMatrix();
    m._11 = x;
    m._22 = y;
    m._33 = z;
    return m;
}

D3DMATRIX PerspectiveMatrix(float fieldOfView, float aspect, float nearZ, float farZ)
{
    // A field of view of pi/2 gives tan(pi/4) = 1, so yScale is 1. With near 1 and far 101, _33 is
    // 1.01 and _43 is -1.01. _34 = 1 copies view z into w.
    float yScale = 1.0f / std::tan(fieldOfView / 2.0f);
    D3DMATRIX m{};
    m._11 = yScale * aspect;
    m._22 = yScale;
    m._33 = farZ / (farZ - nearZ);
    m._34 = 1.0f;
    m._43 = -nearZ * farZ / (farZ - nearZ);
    return m;
}

unsigned LastOpenGLError()
{
    // Returns and clears the current OpenGL error code.
    return glGetError();
}
