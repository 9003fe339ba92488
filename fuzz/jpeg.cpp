// JPEG loading through the engine's image loader: the file read through the
// file layer into the caching buffer, decoded and converted into the
// texture manager's scratch surface of its width. The scratch surfaces are
// plain memory surfaces of the texture format, as the display would make
// them.
#include "fuzz/FuzzSupport.h"

#include "texture/TextureImage.h"
#include "texture/TextureManager.h"

#include <vector>

namespace {

// A square 32-bit surface in memory: only locking is used by the loader.
class MemorySurface final : public IDirectDrawSurface7 {
public:
    explicit MemorySurface(DWORD side) : side_(side), pixels_(static_cast<size_t>(side) * side * 4) {}

    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT AddAttachedSurface(IDirectDrawSurface7 *) override { return DDERR_UNSUPPORTED; }
    HRESULT GetAttachedSurface(DDSCAPS2 *, IDirectDrawSurface7 **) override { return DDERR_UNSUPPORTED; }
    HRESULT Flip(IDirectDrawSurface7 *, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT GetSurfaceDesc(DDSURFACEDESC2 *desc) override { return Describe(desc); }
    HRESULT IsLost() override { return DD_OK; }
    HRESULT Restore() override { return DD_OK; }
    HRESULT Lock(RECT *, DDSURFACEDESC2 *desc, DWORD, HANDLE) override { return Describe(desc); }
    HRESULT Unlock(RECT *) override { return DD_OK; }
    HRESULT GetDC(HDC *) override { return DDERR_UNSUPPORTED; }
    HRESULT ReleaseDC(HDC) override { return DDERR_UNSUPPORTED; }

private:
    HRESULT Describe(DDSURFACEDESC2 *desc)
    {
        if (desc == nullptr)
            return DDERR_INVALIDPARAMS;
        *desc = {};
        desc->dwSize = sizeof *desc;
        desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
        desc->dwWidth = side_;
        desc->dwHeight = side_;
        desc->lPitch = static_cast<LONG>(side_ * 4);
        desc->lpSurface = pixels_.data();
        desc->ddpfPixelFormat.dwSize = sizeof desc->ddpfPixelFormat;
        desc->ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc->ddpfPixelFormat.dwRGBBitCount = 32;
        desc->ddpfPixelFormat.dwRBitMask = 0x00FF0000;
        desc->ddpfPixelFormat.dwGBitMask = 0x0000FF00;
        desc->ddpfPixelFormat.dwBBitMask = 0x000000FF;
        desc->ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        return DD_OK;
    }

    DWORD side_;
    std::vector<uint8_t> pixels_;
};

void InstallScratchSurfaces()
{
    static std::vector<MemorySurface> surfaces = [] {
        std::vector<MemorySurface> made;
        made.reserve(kScratchSurfaces);
        for (DWORD side : kScratchSides)
            made.emplace_back(side);
        return made;
    }();
    for (int i = 0; i < kScratchSurfaces; ++i)
        TheTextureManager.scratch[i] = &surfaces[static_cast<size_t>(i)];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzWorkFolder folder;
    InstallScratchSurfaces();
    WriteInputFile("image.jpg", data, size);
    RunEngine([] {
        uint32_t width = 0, height = 0;
        ReadTextureImage("image.jpg", width, height);
    });
    return 0;
}
