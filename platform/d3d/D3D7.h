// The Direct3D 7 and DirectDraw 7 subset the engine draws with: records,
// constants and abstract interfaces with the names and shapes the engine's
// code calls. Declared by this project; implemented on OpenGL 3.3 in
// platform/d3d/ (see docs/platform-graphics.md). Constant values are the
// ones the engine's algorithms are written against.
#pragma once

#include "platform/win/Win32.h"

#include <cfloat>
#include <cstdint>

// Signed, so every code written below with its top bit set is negative, and that sign is what
// FAILED and SUCCEEDED test.
typedef int32_t HRESULT;
typedef float D3DVALUE;
// One colour packed into a single 32-bit value, as opposed to D3DCOLORVALUE's four floats.
typedef uint32_t D3DCOLOR;

// 4 + 2 + 2 + 8 bytes with no padding, so each GUID occupies 16 bytes.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
// GUIDs are passed by reference, so calls taking REFIID or REFCLSID bind to a named GUID object
// such as the IID_ constants below.
typedef const GUID &REFIID;
typedef const GUID &REFCLSID;

inline bool operator==(const GUID &a, const GUID &b)
{
    // The comparison goes member by member and stops at the first difference. Two GUIDs are equal
    // only when all sixteen bytes agree.
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

// ---------------------------------------------------------------- results

constexpr HRESULT DD_OK = 0;
// D3D_OK, S_OK and DD_OK are all 0, so a result from any of these families can be compared with
// any of the three.
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT S_OK = 0;
// The cast takes each unsigned literal with its top bit set into the negative range of int32_t, so
// FAILED holds for it.
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DDERR_INVALIDOBJECT = static_cast<HRESULT>(0x88760082u);
constexpr HRESULT DDERR_NOTFOUND = static_cast<HRESULT>(0x887600FFu);
constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601AEu);
constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2u);
constexpr HRESULT DDERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021Cu);
constexpr HRESULT DDERR_NODC = static_cast<HRESULT>(0x887600C9u);
constexpr HRESULT DDERR_NOTLOCKED = static_cast<HRESULT>(0x887602A0u);
constexpr HRESULT D3DERR_VBUF_CREATE_FAILED = static_cast<HRESULT>(0x88760BA2u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT DDERR_INVALIDMODE = static_cast<HRESULT>(0x8876005Au);
constexpr HRESULT DDERR_INVALIDCAPS = static_cast<HRESULT>(0x88760064u);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = static_cast<HRESULT>(0x88760091u);
constexpr HRESULT DDERR_CANNOTATTACHSURFACE = static_cast<HRESULT>(0x887600E8u);
constexpr HRESULT DDERR_NOTFLIPPABLE = static_cast<HRESULT>(0x887601B6u);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = static_cast<HRESULT>(0x8876019Au);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = static_cast<HRESULT>(0x887600E1u);
constexpr HRESULT DDERR_DCALREADYCREATED = static_cast<HRESULT>(0x8876026Cu);
constexpr HRESULT D3DERR_INVALIDVERTEXFORMAT = static_cast<HRESULT>(0x88760818u);
constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = static_cast<HRESULT>(0x887602A5u);
constexpr HRESULT D3DERR_VERTEXBUFFEROPTIMIZED = static_cast<HRESULT>(0x8876080Cu);
constexpr HRESULT D3DERR_VERTEXBUFFERLOCKED = static_cast<HRESULT>(0x8876080Du);
constexpr HRESULT D3DERR_TEXTURE_BADSIZE = static_cast<HRESULT>(0x887602B6u);

// Any non-negative value counts as success, not only 0. DDENUMRET_OK (1) passes SUCCEEDED.
inline bool FAILED(HRESULT hr) { return hr < 0; }
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

// Enumeration callback results.
constexpr HRESULT DDENUMRET_CANCEL = 0;
constexpr HRESULT DDENUMRET_OK = 1;
constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;

// ---------------------------------------------------------------- records

struct D3DVECTOR {
    D3DVALUE x, y, z;
};

// Colour as four floats in r, g, b, a order, used by lights and materials.
struct D3DCOLORVALUE {
    D3DVALUE r, g, b, a;
};

// Row-major, row vectors: the memory layout of the engine's Matrix4.
struct D3DMATRIX {
    // _rc and m[r][c] name the same float. _41, _42 and _43 are m[3][0..2], the same storage as
    // Matrix4's translation in m[12..14].
    union {
        struct {
            D3DVALUE _11, _12, _13, _14;
            D3DVALUE _21, _22, _23, _24;
            D3DVALUE _31, _32, _33, _34;
            D3DVALUE _41, _42, _43, _44;
        };
        D3DVALUE m[4][4];
    };
};

struct D3DRECT {
    LONG x1, y1, x2, y2;
};

// Numbering starts at 1, so a zero-filled D3DLIGHT7 has no valid type.
enum D3DLIGHTTYPE : uint32_t {
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
};

// sqrt(FLT_MAX): the largest range a light may have.
constexpr D3DVALUE D3DLIGHT_RANGE_MAX = 1.8446743e19f;

// The three attenuation members are the constant, linear and quadratic terms. dvTheta and dvPhi
// are the inner and outer spot cone angles, and dvFalloff shapes the change between them.
struct D3DLIGHT7 {
    D3DLIGHTTYPE dltType;
    D3DCOLORVALUE dcvDiffuse;
    D3DCOLORVALUE dcvSpecular;
    D3DCOLORVALUE dcvAmbient;
    D3DVECTOR dvPosition;
    D3DVECTOR dvDirection;
    // Squaring a range of at most D3DLIGHT_RANGE_MAX gives at most FLT_MAX, so a squared range
    // stays finite.
    D3DVALUE dvRange;
    D3DVALUE dvFalloff;
    D3DVALUE dvAttenuation0;
    D3DVALUE dvAttenuation1;
    D3DVALUE dvAttenuation2;
    D3DVALUE dvTheta;
    D3DVALUE dvPhi;
};

struct D3DMATERIAL7 {
    D3DCOLORVALUE dcvDiffuse;
    D3DCOLORVALUE dcvAmbient;
    D3DCOLORVALUE dcvSpecular;
    D3DCOLORVALUE dcvEmissive;
    // The specular exponent; it only has an effect on the specular colour.
    D3DVALUE dvPower;
};

struct D3DVIEWPORT7 {
    DWORD dwX;
    DWORD dwY;
    DWORD dwWidth;
    DWORD dwHeight;
    // Depth range the viewport maps to, normally 0 to 1, set alongside the origin and size in
    // pixels.
    D3DVALUE dvMinZ;
    D3DVALUE dvMaxZ;
};

struct DDCOLORKEY {
    // An inclusive range of colour values treated as transparent; equal low and high values name
    // one colour.
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

// Eight 32-bit members: dwSize is 32 for a filled format.
struct DDPIXELFORMAT {
    // dwFlags (the DDPF_ constants) says which name in each union below holds. DDPF_RGB reads bit
    // count and colour masks; DDPF_ZBUFFER reads z depth and masks.
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    union {
        // The union members share one DWORD, so setting dwZBufferBitDepth also changes
        // dwRGBBitCount.
        DWORD dwRGBBitCount;
        DWORD dwZBufferBitDepth;
        DWORD dwLuminanceBitCount;
        DWORD dwAlphaBitDepth;
    };
    union {
        DWORD dwRBitMask;
        DWORD dwStencilBitDepth;
        DWORD dwLuminanceBitMask;
    };
    union {
        DWORD dwGBitMask;
        DWORD dwZBitMask;
    };
    union {
        DWORD dwBBitMask;
        DWORD dwStencilBitMask;
    };
    union {
        DWORD dwRGBAlphaBitMask;
        DWORD dwRGBZBitMask;
        DWORD dwLuminanceAlphaBitMask;
    };
};
// Eight DWORDs and no padding; the dwSize value of 32 depends on this.
static_assert(sizeof(DDPIXELFORMAT) == 32);

struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

struct DDSURFACEDESC2 {
    DWORD dwSize;
    // DDSD_ bits in dwFlags mark which of the following members were filled or should be read.
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    union {
        // A pitch in bytes per row for ordinary surfaces, or a total byte size, sharing one slot.
        LONG lPitch;
        DWORD dwLinearSize;
    };
    DWORD dwBackBufferCount;
    union {
        // A texture description uses this slot for its mip level count and a display mode for its
        // refresh rate, told apart by DDSD_MIPMAPCOUNT and DDSD_REFRESHRATE.
        DWORD dwMipMapCount;
        DWORD dwRefreshRate;
    };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    // Set by a successful Lock to the first byte of the locked area; rows lie lPitch bytes apart.
    void *lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};

// Each Caps member holds bits from the matching D3DP*CAPS family below, for example dwZCmpCaps
// takes D3DPCMPCAPS_ bits.
struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};

struct D3DDEVICEDESC7 {
    DWORD dwDevCaps;
    // Capabilities for lines and for triangles are reported separately, so a feature may be
    // present for one and not the other.
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    // DDBD_ bits for the colour and z depths the device can draw to.
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMinTextureWidth;
    DWORD dwMinTextureHeight;
    DWORD dwMaxTextureWidth;
    DWORD dwMaxTextureHeight;
    DWORD dwMaxTextureRepeat;
    DWORD dwMaxTextureAspectRatio;
    DWORD dwMaxAnisotropy;
    D3DVALUE dvGuardBandLeft;
    D3DVALUE dvGuardBandTop;
    D3DVALUE dvGuardBandRight;
    D3DVALUE dvGuardBandBottom;
    D3DVALUE dvExtentsAdjust;
    DWORD dwStencilCaps;
    DWORD dwFVFCaps;
    DWORD dwTextureOpCaps;
    WORD wMaxTextureBlendStages;
    WORD wMaxSimultaneousTextures;
    DWORD dwMaxActiveLights;
    D3DVALUE dvMaxVertexW;
    GUID deviceGUID;
    WORD wMaxUserClipPlanes;
    WORD wMaxVertexBlendMatrices;
    DWORD dwVertexProcessingCaps;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwReserved3;
    DWORD dwReserved4;
};

struct DDDEVICEIDENTIFIER2 {
    // Fixed 512-byte character arrays filled by GetDeviceIdentifier.
    char szDriver[512];
    char szDescription[512];
    LARGE_INTEGER liDriverVersion;
    DWORD dwVendorId;
    DWORD dwDeviceId;
    DWORD dwSubSysId;
    DWORD dwRevision;
    GUID guidDeviceIdentifier;
    DWORD dwWHQLLevel;
};

struct D3DVERTEXBUFFERDESC {
    DWORD dwSize;
    DWORD dwCaps;
    // A D3DFVF_ combination. Together with dwNumVertices it fixes the buffer's size; with one of
    // the three 32-byte formats, 100 vertices take 3200 bytes.
    DWORD dwFVF;
    DWORD dwNumVertices;
};

// Untransformed, unlit vertex (FVF 0x112), 32 bytes.
struct D3DVERTEX {
    D3DVALUE x, y, z;
    D3DVALUE nx, ny, nz;
    D3DVALUE tu, tv;
};
// Each vertex struct must match its FVF's size exactly, because vertex arrays are handed over as
// raw memory with the FVF as their only description.
static_assert(sizeof(D3DVERTEX) == 32);

// Pre-transformed, lit vertex (FVF 0x1C4), 32 bytes.
struct D3DTLVERTEX {
    // Screen-space position with rhw, the reciprocal of w, for vertices that skip the transform
    // stage.
    D3DVALUE sx, sy, sz, rhw;
    D3DCOLOR color;
    D3DCOLOR specular;
    D3DVALUE tu, tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32);

// Untransformed, lit vertex (FVF 0x1E2), 32 bytes.
struct D3DLVERTEX {
    D3DVALUE x, y, z;
    // This slot is why D3DFVF_LVERTEX includes D3DFVF_RESERVED1; without it the colours would sit
    // 4 bytes earlier.
    DWORD dwReserved;
    D3DCOLOR color;
    D3DCOLOR specular;
    D3DVALUE tu, tv;
};
static_assert(sizeof(D3DLVERTEX) == 32);

// ---------------------------------------------------------------- enumerations

enum D3DTRANSFORMSTATETYPE : uint32_t {
    // World, view and projection are 1 to 3; texture matrices start at 16, one per stage.
    D3DTRANSFORMSTATE_WORLD = 1,
    D3DTRANSFORMSTATE_VIEW = 2,
    D3DTRANSFORMSTATE_PROJECTION = 3,
    D3DTRANSFORMSTATE_TEXTURE0 = 16,
    D3DTRANSFORMSTATE_TEXTURE1 = 17,
};

enum D3DRENDERSTATETYPE : uint32_t {
    // Values are the state numbers themselves, not dense indices, so gaps such as 5 and 6 name no
    // state here.
    D3DRENDERSTATE_ANTIALIAS = 2,
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_FILLMODE = 8,
    D3DRENDERSTATE_SHADEMODE = 9,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_ALPHATESTENABLE = 15,
    D3DRENDERSTATE_LASTPIXEL = 16,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23,
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28,
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_SUBPIXEL = 31, // kept from earlier versions; accepted and ignored
    D3DRENDERSTATE_FOGCOLOR = 34,
    D3DRENDERSTATE_CLIPPING = 136,
    D3DRENDERSTATE_LIGHTING = 137,
    D3DRENDERSTATE_AMBIENT = 139,
    D3DRENDERSTATE_COLORVERTEX = 141,
    D3DRENDERSTATE_LOCALVIEWER = 142,
    D3DRENDERSTATE_NORMALIZENORMALS = 143,
};

enum D3DTEXTURESTAGESTATETYPE : uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    // D3DTSS_ADDRESS sets both U and V at once; ADDRESSU and ADDRESSV set one axis each.
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESS = 12,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_MAXANISOTROPY = 21,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
};

enum D3DTEXTUREOP : uint32_t {
    // There is no operation 0; a stage is switched off with D3DTOP_DISABLE (1).
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
};

// Texture-stage arguments.
constexpr DWORD D3DTA_DIFFUSE = 0x00000000;
constexpr DWORD D3DTA_CURRENT = 0x00000001;
constexpr DWORD D3DTA_TEXTURE = 0x00000002;
constexpr DWORD D3DTA_TFACTOR = 0x00000003;
constexpr DWORD D3DTA_SPECULAR = 0x00000004;

enum D3DTEXTUREMAGFILTER : uint32_t {
    D3DTFG_POINT = 1,
    D3DTFG_LINEAR = 2,
    // Anisotropic is 5 for magnification but 3 for minification below, so the value must come from
    // the enum that matches the stage state being set.
    D3DTFG_ANISOTROPIC = 5,
};

enum D3DTEXTUREMINFILTER : uint32_t {
    D3DTFN_POINT = 1,
    D3DTFN_LINEAR = 2,
    D3DTFN_ANISOTROPIC = 3,
};

enum D3DTEXTUREMIPFILTER : uint32_t {
    // Mip filtering has its own numbering: 1 means no mipmapping, 2 and 3 choose point or linear
    // between levels.
    D3DTFP_NONE = 1,
    D3DTFP_POINT = 2,
    D3DTFP_LINEAR = 3,
};

enum D3DTEXTUREADDRESS : uint32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
};

enum D3DTEXTURETRANSFORMFLAGS : uint32_t {
    // The number of texture coordinates sent through the texture matrix; 0 bypasses the matrix.
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
};

enum D3DSHADEMODE : uint32_t {
    D3DSHADE_FLAT = 1,
    D3DSHADE_GOURAUD = 2,
};

enum D3DCULL : uint32_t {
    // Counting starts at 1, so 0 is no valid cull mode.
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

enum D3DCMPFUNC : uint32_t {
    // Values 1 to 8 with no 0. Each value n has a capability bit 1 << (n - 1) in D3DPCMPCAPS: LESS
    // (2) is 0x2, ALWAYS (8) is 0x80.
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

enum D3DBLEND : uint32_t {
    // The same 1 << (n - 1) relation holds for D3DPBLENDCAPS: SRCALPHA (5) is 0x10 and
    // INVDESTCOLOR (10) is 0x200.
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
};

enum D3DANTIALIASMODE : uint32_t {
    D3DANTIALIAS_NONE = 0,
    D3DANTIALIAS_SORTDEPENDENT = 1,
    D3DANTIALIAS_SORTINDEPENDENT = 2,
};

enum D3DPRIMITIVETYPE : uint32_t {
    // The vertex count needed depends on the type: a triangle list takes three per triangle, a
    // strip or fan two plus one per triangle.
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// Flexible vertex formats.
constexpr DWORD D3DFVF_POSITION_MASK = 0x00E;
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_RESERVED1 = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
constexpr DWORD D3DFVF_VERTEX = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;                // 0x112
constexpr DWORD D3DFVF_VERTEX2 = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2;               // 0x212
constexpr DWORD D3DFVF_TLVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1; // 0x1C4
constexpr DWORD D3DFVF_LVERTEX =
    D3DFVF_XYZ | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;     // 0x1E2

// Clear flags.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

// Device capabilities.
constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x00000001;
constexpr DWORD D3DDEVCAPS_EXECUTEVIDEOMEMORY = 0x00000020;
constexpr DWORD D3DDEVCAPS_TLVERTEXVIDEOMEMORY = 0x00000080;
constexpr DWORD D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x00000200;
constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x00000400;
constexpr DWORD D3DDEVCAPS_DRAWPRIMITIVES2 = 0x00002000;
constexpr DWORD D3DDEVCAPS_DRAWPRIMITIVES2EX = 0x00008000;
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x00080000;
// The families below overlap: D3DPMISCCAPS_MASKZ and D3DPCMPCAPS_LESS are both 0x2. A bit has
// meaning only in the D3DDEVICEDESC7 member its prefix names.
constexpr DWORD D3DVTXPCAPS_DIRECTIONALLIGHTS = 0x00000008;
constexpr DWORD D3DVTXPCAPS_POSITIONALLIGHTS = 0x00000010;
constexpr DWORD D3DPMISCCAPS_MASKZ = 0x00000002;
constexpr DWORD D3DPMISCCAPS_CULLNONE = 0x00000010;
constexpr DWORD D3DPMISCCAPS_CULLCW = 0x00000020;
constexpr DWORD D3DPMISCCAPS_CULLCCW = 0x00000040;
constexpr DWORD D3DPRASTERCAPS_DITHER = 0x00000001;
constexpr DWORD D3DPRASTERCAPS_ZTEST = 0x00000010;
constexpr DWORD D3DPRASTERCAPS_SUBPIXEL = 0x00000020;
constexpr DWORD D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT = 0x00000800;
constexpr DWORD D3DPRASTERCAPS_ANISOTROPY = 0x00020000;
constexpr DWORD D3DPCMPCAPS_NEVER = 0x00000001;
constexpr DWORD D3DPCMPCAPS_LESS = 0x00000002;
constexpr DWORD D3DPCMPCAPS_EQUAL = 0x00000004;
constexpr DWORD D3DPCMPCAPS_LESSEQUAL = 0x00000008;
constexpr DWORD D3DPCMPCAPS_GREATER = 0x00000010;
constexpr DWORD D3DPCMPCAPS_NOTEQUAL = 0x00000020;
constexpr DWORD D3DPCMPCAPS_GREATEREQUAL = 0x00000040;
constexpr DWORD D3DPCMPCAPS_ALWAYS = 0x00000080;
constexpr DWORD D3DPBLENDCAPS_ZERO = 0x00000001;
constexpr DWORD D3DPBLENDCAPS_ONE = 0x00000002;
constexpr DWORD D3DPBLENDCAPS_SRCCOLOR = 0x00000004;
constexpr DWORD D3DPBLENDCAPS_INVSRCCOLOR = 0x00000008;
constexpr DWORD D3DPBLENDCAPS_SRCALPHA = 0x00000010;
constexpr DWORD D3DPBLENDCAPS_INVSRCALPHA = 0x00000020;
constexpr DWORD D3DPBLENDCAPS_DESTALPHA = 0x00000040;
constexpr DWORD D3DPBLENDCAPS_INVDESTALPHA = 0x00000080;
constexpr DWORD D3DPBLENDCAPS_DESTCOLOR = 0x00000100;
constexpr DWORD D3DPBLENDCAPS_INVDESTCOLOR = 0x00000200;
constexpr DWORD D3DPSHADECAPS_COLORFLATMONO = 0x00000001;
constexpr DWORD D3DPSHADECAPS_COLORFLATRGB = 0x00000002;
constexpr DWORD D3DPSHADECAPS_COLORGOURAUDMONO = 0x00000004;
constexpr DWORD D3DPSHADECAPS_COLORGOURAUDRGB = 0x00000008;
constexpr DWORD D3DPSHADECAPS_ALPHAFLATBLEND = 0x00001000;
constexpr DWORD D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x00004000;
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x00000004;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;
constexpr DWORD D3DPTEXTURECAPS_TEXREPEATNOTSCALEDBYSIZE = 0x00000040;
constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x00000001;
constexpr DWORD D3DPTFILTERCAPS_LINEAR = 0x00000002;
constexpr DWORD D3DPTFILTERCAPS_MIPNEAREST = 0x00000004;
constexpr DWORD D3DPTFILTERCAPS_MIPLINEAR = 0x00000008;
constexpr DWORD D3DPTFILTERCAPS_LINEARMIPNEAREST = 0x00000010;
constexpr DWORD D3DPTFILTERCAPS_LINEARMIPLINEAR = 0x00000020;
constexpr DWORD D3DPTFILTERCAPS_MINFPOINT = 0x00000100;
constexpr DWORD D3DPTFILTERCAPS_MINFLINEAR = 0x00000200;
constexpr DWORD D3DPTFILTERCAPS_MINFANISOTROPIC = 0x00000400;
constexpr DWORD D3DPTFILTERCAPS_MIPFPOINT = 0x00010000;
constexpr DWORD D3DPTFILTERCAPS_MIPFLINEAR = 0x00020000;
constexpr DWORD D3DPTFILTERCAPS_MAGFPOINT = 0x01000000;
constexpr DWORD D3DPTFILTERCAPS_MAGFLINEAR = 0x02000000;
constexpr DWORD D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x10000000;
constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x00000001;
constexpr DWORD D3DPTADDRESSCAPS_MIRROR = 0x00000002;
constexpr DWORD D3DPTADDRESSCAPS_CLAMP = 0x00000004;
constexpr DWORD D3DPTADDRESSCAPS_BORDER = 0x00000008;
constexpr DWORD D3DPTADDRESSCAPS_INDEPENDENTUV = 0x00000010;
// TEXOPCAPS follows D3DTEXTUREOP the same way, bit 1 << (op - 1): SUBTRACT (10) is 0x200 and
// BLENDTEXTUREALPHA (13) is 0x1000. The address caps map WRAP (1) to BORDER (4) onto 0x1 to 0x8
// likewise.
constexpr DWORD D3DTEXOPCAPS_DISABLE = 0x00000001;
constexpr DWORD D3DTEXOPCAPS_SELECTARG1 = 0x00000002;
constexpr DWORD D3DTEXOPCAPS_SELECTARG2 = 0x00000004;
constexpr DWORD D3DTEXOPCAPS_MODULATE = 0x00000008;
constexpr DWORD D3DTEXOPCAPS_MODULATE2X = 0x00000010;
constexpr DWORD D3DTEXOPCAPS_MODULATE4X = 0x00000020;
constexpr DWORD D3DTEXOPCAPS_ADD = 0x00000040;
constexpr DWORD D3DTEXOPCAPS_ADDSIGNED = 0x00000080;
constexpr DWORD D3DTEXOPCAPS_SUBTRACT = 0x00000200;
constexpr DWORD D3DTEXOPCAPS_BLENDDIFFUSEALPHA = 0x00000800;
constexpr DWORD D3DTEXOPCAPS_BLENDTEXTUREALPHA = 0x00001000;
// The low 16 bits of dwFVFCaps hold the number of texture coordinate sets a vertex may carry.
constexpr DWORD D3DFVFCAPS_TEXCOORDCOUNTMASK = 0x0000FFFF;

// Bit depths of display modes and z-buffers.
constexpr DWORD DDBD_16 = 0x00000400;
constexpr DWORD DDBD_24 = 0x00000200;
constexpr DWORD DDBD_32 = 0x00000100;

// Pixel format flags.
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_FOURCC = 0x00000004;
constexpr DWORD DDPF_RGB = 0x00000040;
constexpr DWORD DDPF_ZBUFFER = 0x00000400;
constexpr DWORD DDPF_STENCILBUFFER = 0x00004000;
constexpr DWORD DDPF_LUMINANCE = 0x00020000;
constexpr DWORD DDPF_BUMPLUMINANCE = 0x00040000;
constexpr DWORD DDPF_BUMPDUDV = 0x00080000;

// Surface description flags.
constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_MIPMAPCOUNT = 0x00020000;
constexpr DWORD DDSD_REFRESHRATE = 0x00040000;

// Surface capabilities.
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
constexpr DWORD DDSCAPS_MIPMAP = 0x00400000;
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
constexpr DWORD DDSCAPS2_HINTANTIALIASING = 0x00000100;

// Cooperative levels.
constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_NORMAL = 0x00000008;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
constexpr DWORD DDSCL_FPUSETUP = 0x00000800;

// Driver enumeration.
constexpr DWORD DDENUM_ATTACHEDSECONDARYDEVICES = 0x00000001;
constexpr DWORD DDENUM_DETACHEDSECONDARYDEVICES = 0x00000002;
constexpr DWORD DDENUM_NONDISPLAYDEVICES = 0x00000004;

// Flip and lock flags.
constexpr DWORD DDFLIP_WAIT = 0x00000001;
constexpr DWORD DDFLIP_NOVSYNC = 0x00000008;
constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDLOCK_READONLY = 0x00000010;
constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;
constexpr DWORD DDLOCK_NOOVERWRITE = 0x00001000;
constexpr DWORD DDLOCK_DISCARDCONTENTS = 0x00002000;

// Vertex-buffer capabilities.
constexpr DWORD D3DVBCAPS_SYSTEMMEMORY = 0x00000800;
// A buffer marked OPTIMIZED is the state D3DERR_VERTEXBUFFEROPTIMIZED refers to.
constexpr DWORD D3DVBCAPS_WRITEONLY = 0x00010000;
constexpr DWORD D3DVBCAPS_OPTIMIZED = 0x80000000;

// ---------------------------------------------------------------- interfaces

extern const GUID IID_IDirectDraw7;
extern const GUID IID_IDirect3D7;
extern const GUID IID_IDirect3DHALDevice;
extern const GUID IID_IDirect3DTnLHalDevice;

class IDirectDraw7;
class IDirect3D7;
class IDirect3DDevice7;
class IDirectDrawSurface7;
class IDirect3DVertexBuffer7;

// Mode, device and format callbacks return the DDENUMRET_ and D3DENUMRET_ values above; the driver
// callback returns a BOOL instead.
typedef HRESULT (*LPDDENUMMODESCALLBACK2)(DDSURFACEDESC2 *mode, void *context);
typedef HRESULT (*LPD3DENUMDEVICESCALLBACK7)(char *description, char *name,
                                              D3DDEVICEDESC7 *desc, void *context);
typedef HRESULT (*LPD3DENUMPIXELFORMATSCALLBACK)(DDPIXELFORMAT *format, void *context);
typedef BOOL (*LPDDENUMCALLBACKEXA)(GUID *driverGuid, char *description, char *name,
                                    void *context, HMONITOR monitor);

// Reference-counted base: the object is destroyed when Release takes the count
// to zero; Release returns the new count. Surfaces made together with another
// one (the back buffer of a flipping chain, the lower levels of a mipmapped
// texture) live as long as the surface they were made with: GetAttachedSurface
// hands them out without adding a reference, and they are not released on
// their own. A surface attached with AddAttachedSurface is a separate object:
// the attachment holds a reference, and GetAttachedSurface adds one.
class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void **object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    // The destructor is protected, so a caller cannot delete through an interface pointer and must
    // end the object's life with Release.
    virtual ~IUnknown() = default;
};

class IDirectDraw7 : public IUnknown {
public:
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // A refresh rate and flags of 0 leave those choices to the display.
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel,
                                   DWORD refreshRate, DWORD flags) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2 *filter, void *context,
                                     LPDDENUMMODESCALLBACK2 callback) = 0;
    // The desc's dwFlags (DDSD_) and ddsCaps pick the kind of surface; the new surface comes back
    // through surface with a reference the caller must Release.
    virtual HRESULT CreateSurface(DDSURFACEDESC2 *desc, IDirectDrawSurface7 **surface,
                                  IUnknown *outer) = 0;
    virtual HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2 *identifier, DWORD flags) = 0;
    // The display mode in force (the desktop's until SetDisplayMode).
    virtual HRESULT GetDisplayMode(DDSURFACEDESC2 *mode) = 0;
};

class IDirect3D7 : public IUnknown {
public:
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void *context) = 0;
    // Reports through the callback each depth format usable with the device named by deviceGuid,
    // one DDPIXELFORMAT at a time.
    virtual HRESULT EnumZBufferFormats(REFCLSID deviceGuid,
                                       LPD3DENUMPIXELFORMATSCALLBACK callback,
                                       void *context) = 0;
    // deviceGuid names a device type such as IID_IDirect3DHALDevice; the render target is the
    // surface the device draws to.
    virtual HRESULT CreateDevice(REFCLSID deviceGuid, IDirectDrawSurface7 *renderTarget,
                                 IDirect3DDevice7 **device) = 0;
    virtual HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC *desc,
                                       IDirect3DVertexBuffer7 **buffer, DWORD flags) = 0;
};

class IDirect3DDevice7 : public IUnknown {
public:
    virtual HRESULT GetCaps(D3DDEVICEDESC7 *desc) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback,
                                       void *context) = 0;
    // Draw calls belong between BeginScene and EndScene, once per frame.
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT GetDirect3D(IDirect3D7 **direct3D) = 0;
    virtual HRESULT SetRenderTarget(IDirectDrawSurface7 *target, DWORD flags) = 0;
    virtual HRESULT GetRenderTarget(IDirectDrawSurface7 **target) = 0;
    virtual HRESULT Clear(DWORD rectCount, D3DRECT *rects, DWORD flags, D3DCOLOR color,
                          D3DVALUE z, DWORD stencil) = 0;
    // Matrix4 shares this record's layout, so the engine's matrices can be passed here by pointer
    // cast.
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix) = 0;
    virtual HRESULT SetViewport(D3DVIEWPORT7 *viewport) = 0;
    virtual HRESULT SetMaterial(D3DMATERIAL7 *material) = 0;
    virtual HRESULT SetLight(DWORD index, D3DLIGHT7 *light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    // fvf describes vertices, so its size must match the array's element type; vertexCount counts
    // vertices, not primitives.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void *vertices,
                                  DWORD vertexCount, DWORD flags) = 0;
    // Indices are WORDs, so at most 65536 distinct vertices can be reached from startVertex.
    virtual HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type,
                                           IDirect3DVertexBuffer7 *buffer, DWORD startVertex,
                                           DWORD vertexCount, WORD *indices,
                                           DWORD indexCount, DWORD flags) = 0;
    // A null texture leaves the stage without a texture.
    virtual HRESULT SetTexture(DWORD stage, IDirectDrawSurface7 *texture) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                         DWORD value) = 0;
};

class IDirectDrawSurface7 : public IUnknown {
public:
    virtual HRESULT AddAttachedSurface(IDirectDrawSurface7 *surface) = 0;
    virtual HRESULT GetAttachedSurface(DDSCAPS2 *caps, IDirectDrawSurface7 **surface) = 0;
    // Flips the front surface with its back buffer; DDFLIP_ flags set waiting and vsync.
    virtual HRESULT Flip(IDirectDrawSurface7 *target, DWORD flags) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2 *desc) = 0;
    // Lost state is reported as a result code, checked with FAILED like every other call here.
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Restore() = 0;
    // Fills desc->lpSurface and lPitch. A Lock must be followed by Unlock with the same rect
    // before the surface is used again.
    virtual HRESULT Lock(RECT *rect, DDSURFACEDESC2 *desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(RECT *rect) = 0;
    // The HDC is valid only until ReleaseDC and serves the text functions at the end of this
    // header.
    virtual HRESULT GetDC(HDC *dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
};

class IDirect3DVertexBuffer7 : public IUnknown {
public:
    // Returns a pointer to the vertices and their byte size, valid until Unlock.
    virtual HRESULT Lock(DWORD flags, void **data, DWORD *size) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT Optimize(IDirect3DDevice7 *device, DWORD flags) = 0;
    // Gives back the FVF, caps and vertex count the buffer was created with.
    virtual HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC *desc) = 0;
};

// Lists every display driver once: the primary display driver with a null GUID.
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void *context, DWORD flags);
// Creates the DirectDraw object of a driver (null GUID: the primary driver).
HRESULT DirectDrawCreateEx(GUID *driverGuid, void **object, REFIID iid, IUnknown *outer);

// Text on a surface's device context (GetDC): one line, default monospace font.
COLORREF SetTextColor(HDC dc, COLORREF color);
// The text functions work only on a device context obtained through GetDC.
int SetBkMode(HDC dc, int mode);
// length gives the character count, so text is read up to that length rather than to a terminating
// zero.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT *clip, const char *text,
                 UINT length, const int *spacing);
