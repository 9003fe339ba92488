/*
 * Builds the table of rendering devices the engine accepts. DirectDraw calls EnumDriver once per
 * driver; it makes a DirectDraw object, its Direct3D interface and a test surface, and gathers the
 * driver's display modes into a scratch record. EnumDevice then copies each acceptable device into
 * the next DeviceTable slot. The file-scope scan holds those per-driver objects while the nested
 * enumerations run, so EnumDevice and ListTextureFormats depend on EnumDriver having set it. Sound
 * devices are listed separately from the sound library, and two more callbacks serve display
 * creation's format searches.
 */
#include "display/DeviceTable.h"

#include "display/DisplayState.h"
#include "platform/sound/Bass.h"

#include <cstring>

// Entries below DeviceCount are accepted devices; the slot at DeviceCount is the one EnumDevice
// fills, and it keeps it only by incrementing the count.
DriverRecord DeviceTable[kMaxDrivers];
uint32_t DeviceCount;
char *SoundDeviceNames[kMaxSoundDevices];
uint32_t SoundDeviceCount;
uint32_t ChosenSoundDevice;

namespace {

// One display driver being looked at: the record its devices start from
// (name, driver GUID, every display mode it reports) and the objects its
// devices are tried on.
struct DriverScan {
    // Filled by StartScratchRecord and EnumDisplayMode, then read as EnumDevice's context.
    DriverRecord scratch;
    IDirect3D7 *direct3D;
    IDirectDrawSurface7 *testSurface;
};

// Shared by the nested callbacks of one EnumDriver call; EnumDriver nulls its pointers once it is
// done with a driver.
DriverScan scan;

// One byte of Name is kept for the terminator.
constexpr size_t kNameLength = sizeof DriverRecord::Name - 1;

// Zero-fills and then copies at most kNameLength characters, so the name is always terminated; a
// null source leaves it empty.
void CopyName(char (&destination)[sizeof DriverRecord::Name], const char *source)
{
    std::memset(destination, 0, sizeof destination);
    if (source != nullptr)
        std::memcpy(destination, source, strnlen(source, kNameLength));
}

// True only when every bit of wanted is set.
bool HasAll(DWORD caps, DWORD wanted)
{
    return (caps & wanted) == wanted;
}

// True when at least one bit of wanted is set; a wanted of zero gives false.
bool HasAny(DWORD caps, DWORD wanted)
{
    return (caps & wanted) != 0;
}

// The capabilities every frame of the engine relies on.
bool CanDrawTheEngine(const D3DDEVICEDESC7 &desc)
{
    const D3DPRIMCAPS &tri = desc.dpcTriCaps;
    // Requires both light kinds, some culling mode, dithering or subpixel accuracy, one of three
    // depth tests, one of two destination blends, flat shading, and perspective texturing that is
    // not square-only. It also needs one of three texture ops and at least two texture stages.
    return HasAll(desc.dwVertexProcessingCaps, D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS) &&
           HasAny(tri.dwMiscCaps, D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW) &&
           HasAny(tri.dwRasterCaps, D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_SUBPIXEL) &&
           HasAny(tri.dwZCmpCaps, D3DPCMPCAPS_LESS | D3DPCMPCAPS_LESSEQUAL | D3DPCMPCAPS_ALWAYS) &&
           HasAny(tri.dwDestBlendCaps, D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_INVSRCALPHA) &&
           HasAll(tri.dwShadeCaps, D3DPSHADECAPS_COLORFLATMONO) &&
           HasAll(tri.dwTextureCaps, D3DPTEXTURECAPS_PERSPECTIVE) &&
           !HasAny(tri.dwTextureCaps, D3DPTEXTURECAPS_SQUAREONLY) &&
           HasAny(desc.dwTextureOpCaps,
                  D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_BLENDDIFFUSEALPHA) &&
           desc.wMaxSimultaneousTextures >= 2;
}

// The device's texture formats the engine can use, through a device made
// for the purpose on the driver's test surface; false when none.
bool ListTextureFormats(DriverRecord &record)
{
    // Reset first, so a failed device creation leaves an empty list.
    record.TextureFormatCount = 0;
    std::memset(record.TextureFormats, 0, sizeof record.TextureFormats);
    IDirect3DDevice7 *device = nullptr;
    if (FAILED(scan.direct3D->CreateDevice(record.DeviceGuid, scan.testSurface, &device)))
        return false;
    // EnumTextureFormat appends the acceptable formats to record; the device is needed only for
    // this enumeration and is released at once.
    device->EnumTextureFormats(EnumTextureFormat, &record);
    device->Release();
    return record.TextureFormatCount > 0;
}

// The driver's 32-bit modes, when the device renders at 32 bits; false when none.
bool ListDisplayModes(DriverRecord &record)
{
    // Without 32-bit rendering the device is dropped, even when the driver has 32-bit modes.
    if (!HasAll(record.DeviceDesc.dwDeviceRenderBitDepth, DDBD_32))
        return false;
    // Copies only the 32-bit modes from the driver's scratch list, in order; EnumDevice zeroed
    // record.ModeCount beforehand.
    for (uint32_t i = 0; i < scan.scratch.ModeCount; ++i)
        if (scan.scratch.Modes[i].ddpfPixelFormat.dwRGBBitCount == 32)
            record.Modes[record.ModeCount++] = scan.scratch.Modes[i];
    return record.ModeCount > 0;
}

// Creates the test surface a driver's devices are tried on.
bool CreateTestSurface(IDirectDraw7 *directDraw)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    // The surface ListTextureFormats creates each trial device on.
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE;
    // Cleared so that a failed creation leaves no stale pointer from the previous driver.
    scan.testSurface = nullptr;
    return SUCCEEDED(directDraw->CreateSurface(&desc, &scan.testSurface, nullptr));
}

void StartScratchRecord(GUID *driverGuid, const char *description)
{
    std::memset(&scan.scratch, 0, sizeof scan.scratch);
    CopyName(scan.scratch.Name, description);
    // A null GUID stands for the primary display driver; DriverGuidPtr then stays null, which
    // EnumDevice uses to tell primary from secondary drivers.
    if (driverGuid != nullptr) {
        scan.scratch.DriverGuid = *driverGuid;
        scan.scratch.DriverGuidPtr = &scan.scratch.DriverGuid;
    }
}

} // namespace

void EnumerateDevices()
{
    // Devices are appended across all drivers, so the count is reset only here.
    DeviceCount = 0;
    // The flags make secondary and non-display drivers enumerate too, each reaching EnumDriver.
    DirectDrawEnumerateExA(EnumDriver, nullptr,
                           DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES |
                               DDENUM_NONDISPLAYDEVICES);
}

void ListSoundDevices()
{
    SoundDeviceCount = 0;
    // Device indices start at 0; the loop stops at the first index without a description or at the
    // list's capacity.
    while (SoundDeviceCount < kMaxSoundDevices &&
           BASS_GetDeviceDescription(static_cast<int>(SoundDeviceCount), &SoundDeviceNames[SoundDeviceCount]))
        ++SoundDeviceCount;
}

BOOL EnumDriver(GUID *driverGuid, char *description, char *, void *, HMONITOR)
{
    void *object = nullptr;
    // Every failure returns TRUE, so the enumeration goes on with the next driver.
    if (FAILED(DirectDrawCreateEx(driverGuid, &object, IID_IDirectDraw7, nullptr)))
        return TRUE;
    auto *directDraw = static_cast<IDirectDraw7 *>(object);
    directDraw->SetCooperativeLevel(GetForegroundWindow(), DDSCL_NORMAL);
    if (FAILED(directDraw->QueryInterface(IID_IDirect3D7, &object))) {
        directDraw->Release();
        return TRUE;
    }
    scan.direct3D = static_cast<IDirect3D7 *>(object);
    if (!CreateTestSurface(directDraw)) {
        scan.direct3D->Release();
        directDraw->Release();
        return TRUE;
    }
    StartScratchRecord(driverGuid, description);
    // Modes go into scan.scratch first; EnumDevice later picks out the 32-bit ones for each
    // device.
    directDraw->EnumDisplayModes(0, nullptr, &scan.scratch, EnumDisplayMode);

    // Marks where this driver's devices start, so the identifier loop touches only them.
    uint32_t first = DeviceCount;
    scan.direct3D->EnumDevices(EnumDevice, &scan.scratch);
    // Each new device gets its driver's identifier; the first failure leaves the remaining devices
    // without one.
    for (uint32_t i = first; i < DeviceCount; ++i)
        if (FAILED(directDraw->GetDeviceIdentifier(&DeviceTable[i].Identifier, 0)))
            break;

    // Released in reverse order of creation, and the pointers nulled so no later call sees this
    // driver's objects.
    scan.testSurface->Release();
    scan.direct3D->Release();
    directDraw->Release();
    scan.testSurface = nullptr;
    scan.direct3D = nullptr;
    return TRUE;
}

HRESULT EnumDevice(char *, char *name, D3DDEVICEDESC7 *desc, void *context)
{
    // Returning OK rather than cancel lets the enumeration finish while adding nothing.
    if (DeviceCount >= kMaxDrivers)
        return D3DENUMRET_OK; // the table is full: further devices are left out
    // context is scan.scratch: the driver's name, GUID and modes.
    const DriverRecord &driver = *static_cast<DriverRecord *>(context);
    DriverRecord &record = DeviceTable[DeviceCount];
    // The same slot is rewritten for each candidate until one is accepted.
    std::memset(&record, 0, sizeof record);
    record.DeviceDesc = *desc;
    record.DeviceGuid = desc->deviceGUID;
    record.DeviceGuidPtr = &record.DeviceGuid;

    record.HardwareTnL = desc->dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    record.HardwareRasterization = desc->dwDevCaps & D3DDEVCAPS_HWRASTERIZATION;
    // A device with neither hardware transform and lighting nor hardware rasterization is
    // rejected.
    if (record.HardwareTnL == 0 && record.HardwareRasterization == 0)
        return D3DENUMRET_OK;

    record.ModeCount = 0;
    // Devices of a secondary driver take the driver's description as their name; devices of the
    // primary driver keep their own name.
    if (driver.DriverGuidPtr != nullptr) {
        record.DriverGuid = driver.DriverGuid;
        record.DriverGuidPtr = &record.DriverGuid;
        CopyName(record.Name, driver.Name);
    } else {
        record.DriverGuidPtr = nullptr;
        CopyName(record.Name, name);
    }
    // On a secondary driver, hardware rasterization is required; hardware transform alone is not
    // enough.
    if (record.DriverGuidPtr != nullptr && record.HardwareRasterization == 0)
        return D3DENUMRET_OK;
    if (!CanDrawTheEngine(record.DeviceDesc))
        return D3DENUMRET_OK;
    // Short-circuit: the modes are listed only when some texture format was found.
    if (!ListTextureFormats(record) || !ListDisplayModes(record))
        return D3DENUMRET_OK;
    // Only here does the slot become part of the table.
    ++DeviceCount;
    return D3DENUMRET_OK;
}

HRESULT EnumDisplayMode(DDSURFACEDESC2 *mode, void *context)
{
    auto &record = *static_cast<DriverRecord *>(context);
    // Cancel ends the enumeration once kMaxDisplayModes modes are held.
    if (record.ModeCount >= kMaxDisplayModes)
        return DDENUMRET_CANCEL; // the first modes reported are the ones kept
    record.Modes[record.ModeCount++] = *mode;
    return DDENUMRET_OK;
}

HRESULT EnumTextureFormat(DDPIXELFORMAT *format, void *context)
{
    auto &record = *static_cast<DriverRecord *>(context);
    // Once kMaxTextureFormats formats are kept, the enumeration stops.
    if (record.TextureFormatCount >= kMaxTextureFormats)
        return D3DENUMRET_CANCEL;
    constexpr DWORD kNotColour = DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV;
    // Keeps only 32-bit RGB formats without alpha, FourCC, luminance or bump data; other formats
    // are skipped and the enumeration goes on.
    if (format->dwRGBBitCount == 32 && (format->dwFlags & DDPF_ALPHAPIXELS) == 0 && format->dwFourCC == 0 &&
        (format->dwFlags & kNotColour) == 0)
        record.TextureFormats[record.TextureFormatCount++] = *format;
    return D3DENUMRET_OK;
}

HRESULT EnumZBufferFormat(DDPIXELFORMAT *format, void *context)
{
    // With ZBufferDepth 24, a 16-bit format is skipped and the first format of 24 or more bits is
    // taken, in the order the runtime reports them.
    if ((format->dwFlags & DDPF_ZBUFFER) == 0 || format->dwZBufferBitDepth < TheDisplay.ZBufferDepth)
        return D3DENUMRET_OK;
    *static_cast<DDPIXELFORMAT *>(context) = *format;
    return D3DENUMRET_CANCEL;
}

HRESULT MatchTextureFormat(DDPIXELFORMAT *format, void *context)
{
    const DDPIXELFORMAT &chosen = TheDisplay.ChosenTextureFormat;
    // Compares the flags, bit count and RGB masks but not the alpha mask; a format that differs
    // lets the enumeration continue.
    if (format->dwFlags != chosen.dwFlags || format->dwRGBBitCount != chosen.dwRGBBitCount ||
        format->dwRBitMask != chosen.dwRBitMask || format->dwGBitMask != chosen.dwGBitMask ||
        format->dwBBitMask != chosen.dwBBitMask)
        return D3DENUMRET_OK;
    *static_cast<DDPIXELFORMAT *>(context) = *format;
    return D3DENUMRET_CANCEL;
}
