/*
 * Sets up the engine state a texture-manager test needs on a device the test supplies, and takes
 * it down again. The constructor installs the image files through SceneData, gives the file access
 * a caching block if it has none, reads the device's capabilities into the driver record, and
 * fills TheDisplay before starting the texture manager. The destructor clears the display objects
 * before the reset, zeroes the manager's record and frees any block it made. SurfaceBytes and
 * FillSurface both lock a surface and walk its rows through one shared helper.
 */
#include "support/TextureEngine.h"

#include "display/DisplayState.h"
#include "texture/TextureManager.h"
#include "vdisk/DiskFile.h"
#include "vdisk/FileAccess.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

TextureEngine::TextureEngine(IDirectDraw7 *directDraw, IDirect3DDevice7 *device, DataAccess access,
                             const std::vector<DataFile> &files, Packing packing)
    : data_(access, files, packing)
{
    // A block is allocated only when no access mode made one; otherwise ownBlock_ stays null and
    // the destructor's free does nothing. The block is split into three buffers at offsets 0,
    // kCacheBufferSize and twice kCacheBufferSize.
    if (TheFileAccess.CacheBuffer1 == nullptr) {
        ownBlock_ = static_cast<uint8_t *>(std::malloc(kCachingBlockSize));
        if (ownBlock_ == nullptr)
            throw std::bad_alloc();
        TheFileAccess.CacheBuffer1 = ownBlock_;
        TheFileAccess.StagingBuffer = ownBlock_ + kCacheBufferSize;
        TheFileAccess.CacheBuffer2 = ownBlock_ + 2 * kCacheBufferSize;
    }
    // The driver record's description is filled by the device itself, so TheDisplay.Driver below
    // points at the device's real capabilities.
    if (FAILED(device->GetCaps(&driver.DeviceDesc)))
        throw std::runtime_error("GetCaps failed");
    TheDisplay.DirectDraw = directDraw;
    TheDisplay.Device = device;
    TheDisplay.Driver = &driver;
    TheDisplay.TextureFormat = TextureFormatX8R8G8B8();
    TheDisplay.TextureDepth = 32;
    TheDisplay.Texturing = 0;
    TheDisplay.RenderTarget = nullptr;
    // Runs only after every display field above is set.
    InitTextures();
}

TextureEngine::~TextureEngine()
{
    // Without display objects the reset releases every texture and scratch
    // surface and makes no new ones.
    TheDisplay.DirectDraw = nullptr;
    TheDisplay.Device = nullptr;
    ResetTextures();
    // Leaves the manager's record all zero, so the next engine in the same process starts from an
    // empty record.
    std::memset(&TheTextureManager, 0, sizeof TheTextureManager);
    std::free(ownBlock_);
}

DDPIXELFORMAT TextureFormatX8R8G8B8()
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = 32;
    format.dwRBitMask = 0xFF0000;
    format.dwGBitMask = 0xFF00;
    format.dwBBitMask = 0xFF;
    return format;
}

namespace {

// Locks the whole surface and hands visit each row's start with a length of dwWidth * 4 bytes.
// Rows step by lPitch, which may be wider than the pixels, so padding is never visited. For
// example, width 3 and pitch 16 give rows at offsets 0, 16 and 32, with 12 bytes each.
template <typename Visit>
void VisitRows(IDirectDrawSurface7 *surface, DWORD flags, Visit visit)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | flags, nullptr)))
        throw std::runtime_error("Lock failed");
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        visit(static_cast<uint8_t *>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch, desc.dwWidth * 4);
    surface->Unlock(nullptr);
}

} // namespace

std::vector<uint8_t> SurfaceBytes(IDirectDrawSurface7 *surface)
{
    std::vector<uint8_t> bytes;
    // Appends row after row, giving dwHeight * dwWidth * 4 bytes with no pitch padding.
    VisitRows(surface, DDLOCK_READONLY, [&](uint8_t *row, size_t length) { bytes.insert(bytes.end(), row, row + length); });
    return bytes;
}

void FillSurface(IDirectDrawSurface7 *surface, uint8_t value)
{
    VisitRows(surface, DDLOCK_WRITEONLY, [&](uint8_t *row, size_t length) { std::memset(row, value, length); });
}
