/*
 * Presents the OpenGL driver to DirectDraw enumeration. The provider reports one primary driver
 * and creates a GlDirectDraw only for the null GUID. The device caps and the identifier are
 * derived from the GlLimits read from the context, so what gets reported follows the actual GL
 * implementation. Display modes merge a fixed list of sizes with SDL's modes for display 0. Losing
 * surfaces goes through the existing display and never creates one.
 */
#include "platform/d3d/GlDriver.h"

#include "platform/d3d/DriverProvider.h"
#include "platform/d3d/GlDirectDraw.h"
#include "platform/d3d/GlFormats.h"
#include "platform/win/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace {

// Refresh rate 0 in the fixed list; only sizes taken from SDL carry a real rate.
struct ModeSize {
    DWORD width, height, refreshRate;
};

// The classic sizes, and the two video sizes a headless recording wants.
const ModeSize kClassicModes[] = {{320, 240, 0},   {400, 300, 0},   {512, 384, 0},   {640, 480, 0},
                                  {800, 600, 0},   {1024, 768, 0},  {1152, 864, 0},  {1280, 720, 0},
                                  {1280, 960, 0},  {1280, 1024, 0}, {1600, 1200, 0}, {1920, 1080, 0}};

// The same caps serve lines and triangles. The antialiasing bit needs more than one sample, and
// the anisotropy bits need maxAnisotropy above 1, the value ReadLimits leaves when no extension is
// present.
D3DPRIMCAPS PrimitiveCaps(const GlLimits &limits)
{
    float maxAnisotropy = limits.maxAnisotropy;
    D3DPRIMCAPS caps{};
    caps.dwSize = sizeof caps;
    caps.dwMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    caps.dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SUBPIXEL |
                        (limits.maxSamples > 1 ? D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT : 0) |
                        (maxAnisotropy > 1.0f ? D3DPRASTERCAPS_ANISOTROPY : 0);
    caps.dwZCmpCaps = 0xFF; // every comparison
    DWORD blends = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR |
                   D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
                   D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_INVDESTCOLOR;
    caps.dwSrcBlendCaps = blends;
    caps.dwDestBlendCaps = blends;
    caps.dwShadeCaps = D3DPSHADECAPS_COLORFLATMONO | D3DPSHADECAPS_COLORFLATRGB |
                       D3DPSHADECAPS_COLORGOURAUDMONO | D3DPSHADECAPS_COLORGOURAUDRGB |
                       D3DPSHADECAPS_ALPHAFLATBLEND | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    caps.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                         D3DPTEXTURECAPS_TEXREPEATNOTSCALEDBYSIZE;
    caps.dwTextureFilterCaps =
        D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPNEAREST |
        D3DPTFILTERCAPS_MIPLINEAR | D3DPTFILTERCAPS_LINEARMIPNEAREST | D3DPTFILTERCAPS_LINEARMIPLINEAR |
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
        D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR |
        (maxAnisotropy > 1.0f ? D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC : 0);
    caps.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                                D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
    return caps;
}

// A stable identifier of the OpenGL implementation (FNV-1a of its strings).
GUID IdentifierGuid(const GlLimits &limits)
{
    // These are the standard 64-bit FNV-1a offset basis and prime. The three strings are hashed
    // one after another with no separator.
    uint64_t hash = 1469598103934665603ull;
    for (const char *text : {limits.vendor, limits.renderer, limits.version})
        for (const char *c = text; *c != '\0'; ++c)
            hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    GUID guid{};
    // Data1 gets the top 32 bits, Data2 bits 16 to 31, and Data3 the low 16. Data4 holds all eight
    // bytes of the hash, lowest first, so it repeats bits the other fields already carry.
    guid.Data1 = static_cast<uint32_t>(hash >> 32);
    guid.Data2 = static_cast<uint16_t>(hash >> 16);
    guid.Data3 = static_cast<uint16_t>(hash);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<uint8_t>(hash >> (i * 8));
    return guid;
}

class OpenGLProvider final : public DriverProvider {
public:
    // Calls the callback exactly once, with a null GUID meaning the primary driver. Its return
    // value and the flags are ignored.
    HRESULT EnumerateDrivers(LPDDENUMCALLBACKEXA callback, void *context, DWORD) override
    {
        char description[] = "Primary Display Driver";
        char name[] = "display";
        callback(nullptr, description, name, context, nullptr);
        return DD_OK;
    }

    HRESULT CreateDirectDraw(GUID *driverGuid, IDirectDraw7 **directDraw) override
    {
        // Only the null GUID is accepted, the one that enumeration reports.
        if (driverGuid != nullptr)
            return DDERR_INVALIDPARAMS;
        return GlDirectDraw::Create(directDraw);
    }
};

} // namespace

DriverProvider &OpenGLDriverProvider()
{
    // A function-local static, built on the first call and shared after that.
    static OpenGLProvider provider;
    return provider;
}

D3DDEVICEDESC7 OpenGLDeviceDesc(const GlLimits &limits)
{
    D3DDEVICEDESC7 desc{};
    desc.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTEVIDEOMEMORY |
                     D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                     D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX |
                     D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
    desc.dpcLineCaps = PrimitiveCaps(limits);
    desc.dpcTriCaps = PrimitiveCaps(limits);
    desc.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
    desc.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
    desc.dwMinTextureWidth = 1;
    desc.dwMinTextureHeight = 1;
    // Width, height and aspect ratio all come from maxTextureSize.
    desc.dwMaxTextureWidth = static_cast<DWORD>(limits.maxTextureSize);
    desc.dwMaxTextureHeight = static_cast<DWORD>(limits.maxTextureSize);
    desc.dwMaxTextureRepeat = 8192;
    desc.dwMaxTextureAspectRatio = static_cast<DWORD>(limits.maxTextureSize);
    // Truncates toward zero: 16.0 becomes 16, and 1.0 (no extension) becomes 1.
    desc.dwMaxAnisotropy = static_cast<DWORD>(limits.maxAnisotropy);
    desc.dwFVFCaps = 2; // texture coordinate sets
    desc.dwTextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                           D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X |
                           D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_SUBTRACT |
                           D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA;
    desc.wMaxTextureBlendStages = 2;
    desc.wMaxSimultaneousTextures = 2;
    desc.dwMaxActiveLights = kMaxActiveLights;
    desc.dvMaxVertexW = 1.0e10f;
    desc.deviceGUID = IID_IDirect3DTnLHalDevice;
    desc.dwVertexProcessingCaps = D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS;
    return desc;
}

DDDEVICEIDENTIFIER2 OpenGLIdentifier(const GlLimits &limits)
{
    DDDEVICEIDENTIFIER2 identifier{};
    // snprintf cuts the version and renderer to the field sizes and terminates them.
    std::snprintf(identifier.szDriver, sizeof identifier.szDriver, "OpenGL %s", limits.version);
    std::snprintf(identifier.szDescription, sizeof identifier.szDescription, "%s", limits.renderer);
    identifier.guidDeviceIdentifier = IdentifierGuid(limits);
    return identifier;
}

// A headless run reports only the fixed sizes. SDL sizes are added only when no entry already has
// that width and height, so the first SDL rate seen for a size wins, and fixed sizes keep refresh
// 0 even when the display lists them.
std::vector<DDSURFACEDESC2> OpenGLDisplayModes()
{
    std::vector<ModeSize> sizes(std::begin(kClassicModes), std::end(kClassicModes));
    if (!PlatformIsHeadless()) {
        int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode{};
            if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
                continue;
            DWORD width = static_cast<DWORD>(mode.w);
            DWORD height = static_cast<DWORD>(mode.h);
            auto same = std::find_if(sizes.begin(), sizes.end(), [&](const ModeSize &size) {
                return size.width == width && size.height == height;
            });
            if (same == sizes.end())
                sizes.push_back({width, height, static_cast<DWORD>(mode.refresh_rate)});
        }
    }
    // Sorts by width, then height. For example, 1280x720 comes before 1280x960, which comes before
    // 1280x1024. Sizes are unique by then, so the unstable sort still gives a single order.
    std::sort(sizes.begin(), sizes.end(), [](const ModeSize &a, const ModeSize &b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    std::vector<DDSURFACEDESC2> modes;
    for (const ModeSize &size : sizes) {
        // The 16-bit 640x480 entry is inserted just before its 32-bit twin.
        if (size.width == 640 && size.height == 480)
            modes.push_back(DisplayModeDesc(640, 480, 16, 0));
        modes.push_back(DisplayModeDesc(size.width, size.height, 32, size.refreshRate));
    }
    return modes;
}

void LoseOpenGLSurfaces()
{
    // Existing adds no reference and creates nothing, so with no display this does nothing.
    if (GlDisplay *display = GlDisplay::Existing())
        display->LoseSurfaces();
}
