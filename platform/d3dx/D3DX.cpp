/*
 * Creates textures and fills them from surfaces using only the device, surface and lock
 * interfaces. D3DXCreateTexture fits the wanted size to the device caps, matches the wanted format
 * against those the device enumerates, and creates the surface with the derived mip count.
 * D3DXLoadTextureFromSurface reads a source rectangle into an RGBA image and writes it, scaled,
 * into one level. With D3DX_DEFAULT it also rebuilds each lower level by halving the level above.
 * Pixel conversion and scaling come from D3DXImage.
 */
#include "platform/d3dx/D3DX.h"

#include "platform/d3d/PixelFormat.h"
#include "platform/d3dx/D3DXImage.h"

#include <algorithm>

namespace {


struct KnownFormat {
    D3DX_SURFACEFORMAT format;
    DDPIXELFORMAT pixelFormat;
};

// Each D3DX format paired with its DirectDraw pixel format. The order of this table is also the
// order searched when falling back to any format the device offers.
const KnownFormat kFormats[] = {
    {D3DX_SF_A8R8G8B8, RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u)},
    {D3DX_SF_X8R8G8B8, RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0)},
    {D3DX_SF_R5G6B5, RgbPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0)},
    {D3DX_SF_X1R5G5B5, RgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F, 0)},
    {D3DX_SF_A1R5G5B5, RgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000)},
    {D3DX_SF_A4R4G4B4, RgbPixelFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000)},
};

// Two formats match when both are RGB with the same bit count and colour masks. An alpha mask
// counts only when the alpha flag is set, so a format with a stale alpha mask but no flag equals
// one with no alpha.
bool SameFormat(const DDPIXELFORMAT &a, const DDPIXELFORMAT &b)
{
    DWORD alphaA = (a.dwFlags & DDPF_ALPHAPIXELS) != 0 ? a.dwRGBAlphaBitMask : 0;
    DWORD alphaB = (b.dwFlags & DDPF_ALPHAPIXELS) != 0 ? b.dwRGBAlphaBitMask : 0;
    return (a.dwFlags & DDPF_RGB) != 0 && (b.dwFlags & DDPF_RGB) != 0 && a.dwRGBBitCount == b.dwRGBBitCount &&
           a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask && a.dwBBitMask == b.dwBBitMask &&
           alphaA == alphaB;
}

const KnownFormat *Known(D3DX_SURFACEFORMAT format)
{
    for (const KnownFormat &known : kFormats)
        if (known.format == format)
            return &known;
    return nullptr;
}

struct FormatSearch {
    const DDPIXELFORMAT *wanted;
    bool found;
    std::vector<DDPIXELFORMAT> offered;
};

// EnumTextureFormats callback: it records every offered format and notes whether the wanted one
// appeared. Returning D3DENUMRET_OK keeps the enumeration going.
HRESULT CollectFormat(DDPIXELFORMAT *format, void *context)
{
    auto *search = static_cast<FormatSearch *>(context);
    search->offered.push_back(*format);
    search->found = search->found || SameFormat(*format, *search->wanted);
    return D3DENUMRET_OK;
}

// The wanted format when the device offers it; else the device's 32-bit
// format with or without alpha as wanted, else the first format this library
// can write.
const KnownFormat *ChooseFormat(IDirect3DDevice7 *device, const KnownFormat &wanted)
{
    FormatSearch search{&wanted.pixelFormat, false, {}};
    device->EnumTextureFormats(CollectFormat, &search);
    if (search.found)
        return &wanted;
    bool alpha = (wanted.pixelFormat.dwFlags & DDPF_ALPHAPIXELS) != 0;
    // Both 32-bit formats are in kFormats, so preferred is never null.
    const KnownFormat *preferred = Known(alpha ? D3DX_SF_A8R8G8B8 : D3DX_SF_X8R8G8B8);
    for (const DDPIXELFORMAT &offered : search.offered)
        if (SameFormat(offered, preferred->pixelFormat))
            return preferred;
    // The last fallback takes the first device format, in enumeration order, that matches any
    // table entry.
    for (const DDPIXELFORMAT &offered : search.offered)
        for (const KnownFormat &known : kFormats)
            if (SameFormat(offered, known.pixelFormat))
                return &known;
    return nullptr;
}

// The 0x80000000 limit stops the shift from overflowing to zero, so larger values give 0x80000000.
// For example, 300 gives 512, and 0 or 1 gives 1.
DWORD RoundUpToPowerOfTwo(DWORD value)
{
    DWORD result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

// Counts the levels obtained by halving the larger side down to 1; for example, 256x64 gives 9
// (256, 128, ..., 1).
DWORD FullMipCount(DWORD width, DWORD height)
{
    DWORD count = 1;
    for (DWORD side = std::max(width, height); side > 1; side >>= 1)
        ++count;
    return count;
}

// Null, 0 and D3DX_DEFAULT all mean the value was not given.
DWORD Requested(const DWORD *value, DWORD otherwise)
{
    return value != nullptr && *value != 0 && *value != D3DX_DEFAULT ? *value : otherwise;
}

// Rounds a size to the device's rules.
void FitSize(const D3DDEVICEDESC7 &caps, DWORD *width, DWORD *height)
{
    // The steps run in this order: power of two, square, minimum, maximum, then aspect ratio. For
    // example, 300x100 with POW2 and SQUAREONLY becomes 512x128 and then 512x512.
    DWORD textureCaps = caps.dpcTriCaps.dwTextureCaps;
    if ((textureCaps & D3DPTEXTURECAPS_POW2) != 0) {
        *width = RoundUpToPowerOfTwo(*width);
        *height = RoundUpToPowerOfTwo(*height);
    }
    if ((textureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0)
        *width = *height = std::max(*width, *height);
    *width = std::max(*width, std::max<DWORD>(caps.dwMinTextureWidth, 1));
    *height = std::max(*height, std::max<DWORD>(caps.dwMinTextureHeight, 1));
    if (caps.dwMaxTextureWidth != 0)
        *width = std::min(*width, caps.dwMaxTextureWidth);
    if (caps.dwMaxTextureHeight != 0)
        *height = std::min(*height, caps.dwMaxTextureHeight);
    DWORD ratio = caps.dwMaxTextureAspectRatio;
    if (ratio != 0) {
        // The shorter side doubles until the integer ratio fits. For example, 256x16 with a ratio
        // of 4 becomes 256x32 and then 256x64, where 256 / 64 = 4 stops the loop. Both sides are
        // at least 1 here, so the division is defined.
        while (*width / *height > ratio)
            *height *= 2;
        while (*height / *width > ratio)
            *width *= 2;
    }
}

// Reaches DirectDraw through the device's Direct3D object. The Direct3D reference is released at
// once, and the caller must release the returned DirectDraw reference.
IDirectDraw7 *DirectDrawOf(IDirect3DDevice7 *device)
{
    IDirect3D7 *direct3D = nullptr;
    if (FAILED(device->GetDirect3D(&direct3D)))
        return nullptr;
    void *directDraw = nullptr;
    HRESULT result = direct3D->QueryInterface(IID_IDirectDraw7, &directDraw);
    direct3D->Release();
    return SUCCEEDED(result) ? static_cast<IDirectDraw7 *>(directDraw) : nullptr;
}

bool ValidRect(const RECT &rect, DWORD width, DWORD height)
{
    // The rect must be non-empty and lie inside width x height, with right and bottom exclusive.
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<DWORD>(rect.right) <= width && static_cast<DWORD>(rect.bottom) <= height;
}

HRESULT ReadSurface(IDirectDrawSurface7 *source, const RECT *sourceRect, RgbaImage *image)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    // Only 16-, 24- and 32-bit RGB surfaces can be converted.
    if (FAILED(source->GetSurfaceDesc(&desc)) || !SupportedPixelFormat(desc.ddpfPixelFormat))
        return DDERR_INVALIDPIXELFORMAT;
    RECT area{0, 0, static_cast<LONG>(desc.dwWidth), static_cast<LONG>(desc.dwHeight)};
    if (sourceRect != nullptr) {
        if (!ValidRect(*sourceRect, desc.dwWidth, desc.dwHeight))
            return DDERR_INVALIDPARAMS;
        area = *sourceRect;
    }
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof locked;
    // Locking just the area makes lpSurface point at its top-left pixel, so ReadPixels starts at
    // the rect's first row.
    HRESULT result = source->Lock(&area, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr);
    if (FAILED(result))
        return result;
    *image = ReadPixels(static_cast<const uint8_t *>(locked.lpSurface), locked.lPitch, area.right - area.left,
                        area.bottom - area.top, desc.ddpfPixelFormat);
    // The pixels are copied into image before the unlock, because lpSurface is valid only while
    // the surface is locked.
    source->Unlock(&area);
    return DD_OK;
}

// Writes image into rect of level (null: the whole level), scaled to fit.
HRESULT WriteLevel(IDirectDrawSurface7 *level, const RECT *rect, const RgbaImage &image, bool linear)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(level->GetSurfaceDesc(&desc)) || !SupportedPixelFormat(desc.ddpfPixelFormat))
        return DDERR_INVALIDPIXELFORMAT;
    RECT area{0, 0, static_cast<LONG>(desc.dwWidth), static_cast<LONG>(desc.dwHeight)};
    if (rect != nullptr) {
        if (!ValidRect(*rect, desc.dwWidth, desc.dwHeight))
            return DDERR_INVALIDPARAMS;
        area = *rect;
    }
    // The image is scaled to the target area's exact size before locking, so WritePixels fills the
    // area exactly.
    RgbaImage fitted = Resample(image, area.right - area.left, area.bottom - area.top, linear);
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof locked;
    HRESULT result = level->Lock(&area, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    if (FAILED(result))
        return result;
    WritePixels(fitted, static_cast<uint8_t *>(locked.lpSurface), locked.lPitch, desc.ddpfPixelFormat);
    // The result of Unlock becomes the result of the write.
    return level->Unlock(&area);
}

// The next smaller level is the mipmap surface attached to this one. The result is null at the end
// of the chain or when the texture has no mipmaps.
IDirectDrawSurface7 *NextLevel(IDirectDrawSurface7 *level)
{
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    IDirectDrawSurface7 *next = nullptr;
    return SUCCEEDED(level->GetAttachedSurface(&caps, &next)) ? next : nullptr;
}

} // namespace

HRESULT D3DXInitialize()
{
    return S_OK;
}

HRESULT D3DXCreateTexture(IDirect3DDevice7 *device, DWORD *flags, DWORD *width, DWORD *height,
                          D3DX_SURFACEFORMAT *format, PALETTEENTRY *, IDirectDrawSurface7 **texture,
                          DWORD *mipCount)
{
    if (device == nullptr || texture == nullptr)
        return DDERR_INVALIDPARAMS;
    *texture = nullptr;
    D3DDEVICEDESC7 caps{};
    if (FAILED(device->GetCaps(&caps)))
        return DDERR_GENERIC;

    DWORD textureWidth = Requested(width, 256);
    DWORD textureHeight = Requested(height, 256);
    FitSize(caps, &textureWidth, &textureHeight);
    // A null, unknown or unlisted format falls back to X8R8G8B8 as the wanted format.
    const KnownFormat *wanted = Known(format != nullptr ? *format : D3DX_SF_UNKNOWN);
    const KnownFormat *chosen = ChooseFormat(device, wanted != nullptr ? *wanted : *Known(D3DX_SF_X8R8G8B8));
    if (chosen == nullptr)
        return DDERR_INVALIDPIXELFORMAT;
    DWORD full = FullMipCount(textureWidth, textureHeight);
    // A mip count above the full chain is capped; for example, 256x256 has a full chain of 9, so a
    // request for 12 gives 9.
    DWORD levels = flags != nullptr && (*flags & D3DX_TEXTURE_NOMIPMAP) != 0
                       ? 1
                       : std::min(Requested(mipCount, full), full);

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = textureWidth;
    desc.dwHeight = textureHeight;
    desc.ddpfPixelFormat = chosen->pixelFormat;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    // A single level is created as a plain texture without the mipmap caps.
    if (levels > 1) {
        desc.dwFlags |= DDSD_MIPMAPCOUNT;
        desc.dwMipMapCount = levels;
        desc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    }
    IDirectDraw7 *directDraw = DirectDrawOf(device);
    if (directDraw == nullptr)
        return DDERR_GENERIC;
    HRESULT result = directDraw->CreateSurface(&desc, texture, nullptr);
    directDraw->Release();
    if (FAILED(result))
        return result;

    // The outputs are written only after the surface was created, so a failure leaves them as
    // passed in.
    if (width != nullptr)
        *width = textureWidth;
    if (height != nullptr)
        *height = textureHeight;
    if (format != nullptr)
        *format = chosen->format;
    if (mipCount != nullptr)
        *mipCount = levels;
    return S_OK;
}

HRESULT D3DXLoadTextureFromSurface(IDirect3DDevice7 *, IDirectDrawSurface7 *texture, DWORD mipLevel,
                                   IDirectDrawSurface7 *source, RECT *sourceRect, RECT *destRect,
                                   D3DX_FILTERTYPE filter)
{
    if (texture == nullptr || source == nullptr)
        return DDERR_INVALIDPARAMS;
    if (filter != D3DX_FT_POINT && filter != D3DX_FT_LINEAR && filter != D3DX_FT_DEFAULT)
        return DDERR_INVALIDPARAMS;
    // D3DX_FT_DEFAULT is treated as linear.
    bool linear = filter != D3DX_FT_POINT;
    RgbaImage image;
    HRESULT result = ReadSurface(source, sourceRect, &image);
    if (FAILED(result))
        return result;

    // With D3DX_DEFAULT the walk below is skipped, so the top level receives the copy.
    bool allLevels = mipLevel == D3DX_DEFAULT;
    IDirectDrawSurface7 *level = texture;
    // Walks down mipLevel attached surfaces. Running past the end of the chain gives null, which
    // is rejected.
    for (DWORD i = 0; !allLevels && i < mipLevel && level != nullptr; ++i)
        level = NextLevel(level);
    if (level == nullptr)
        return DDERR_INVALIDPARAMS;
    result = WriteLevel(level, destRect, image, linear);
    if (FAILED(result) || !allLevels)
        return result;

    // Every lower level from the one above it.
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    texture->GetSurfaceDesc(&desc);
    // The source scaled to the top level's full size is the starting image for halving.
    RgbaImage above = Resample(image, static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight), linear);
    if (destRect != nullptr) {
        // Only part of the top level changed: build from what it holds now.
        result = ReadSurface(texture, nullptr, &above);
        if (FAILED(result))
            return result;
    }
    for (level = NextLevel(texture); level != nullptr; level = NextLevel(level)) {
        // If halving leaves the image a different size from the level, WriteLevel resamples it to
        // the level's size.
        above = HalfSize(above, linear);
        result = WriteLevel(level, nullptr, above, linear);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}
