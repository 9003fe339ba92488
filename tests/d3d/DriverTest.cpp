// The OpenGL driver as the engine enumerates it: one primary display driver
// whose one device passes every capability test of the device table.
#include "platform/d3d/DriverProvider.h"
#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One entry from DirectDrawEnumerateExA. The primary display driver is listed with a null GUID, so
// hasGuid is false for it.
struct Driver {
    bool hasGuid;
    std::string description, name;
};

// Appends each entry to the vector passed as context. Returning TRUE asks for the next one.
BOOL CollectDriver(GUID *guid, char *description, char *name, void *context, HMONITOR)
{
    static_cast<std::vector<Driver> *>(context)->push_back({guid != nullptr, description, name});
    return TRUE;
}

struct Device {
    std::string description, name;
    D3DDEVICEDESC7 desc;
};

// The description struct is copied by value into the Device entry.
HRESULT CollectDevice(char *description, char *name, D3DDEVICEDESC7 *desc, void *context)
{
    static_cast<std::vector<Device> *>(context)->push_back({description, name, *desc});
    return D3DENUMRET_OK;
}

HRESULT CollectFormat(DDPIXELFORMAT *format, void *context)
{
    static_cast<std::vector<DDPIXELFORMAT> *>(context)->push_back(*format);
    return D3DENUMRET_OK;
}

// The tests the engine's device table applies to a device description.
bool PassesDeviceTableTests(const D3DDEVICEDESC7 &d)
{
    const D3DPRIMCAPS &tri = d.dpcTriCaps;
    return (d.dwDevCaps & (D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT)) != 0 &&
           (d.dwVertexProcessingCaps & 0x18) == 0x18 && (tri.dwMiscCaps & 0x70) != 0 &&
           (tri.dwRasterCaps & 0x21) != 0 && (tri.dwZCmpCaps & 0x8A) != 0 && (tri.dwDestBlendCaps & 0x22) != 0 &&
           (tri.dwShadeCaps & 0x1) != 0 && (tri.dwTextureCaps & 0x1) != 0 && (tri.dwTextureCaps & 0x20) == 0 &&
           (d.dwTextureOpCaps & 0x848) != 0 && d.wMaxSimultaneousTextures >= 2 && (d.dwDeviceRenderBitDepth & DDBD_32) != 0;
}

// The engine's texture-format filter: 32 bits, no alpha, no FourCC, no luminance or bump.
bool EngineTakesTextureFormat(const DDPIXELFORMAT &f)
{
    // Of all the texture formats offered, the engine keeps only those passing this filter. The
    // test expects exactly one.
    return f.dwRGBBitCount == 32 && (f.dwFlags & DDPF_ALPHAPIXELS) == 0 && f.dwFourCC == 0 && (f.dwFlags & 0xE0000) == 0;
}

} // namespace

TEST(OpenGLDriver, IsThePrimaryDisplayDriverAlone)
{
    // With no provider set, enumeration must list the single primary driver and nothing else.
    SetDriverProvider(nullptr);
    std::vector<Driver> drivers;
    ASSERT_EQ(DirectDrawEnumerateExA(CollectDriver, &drivers, 7), DD_OK);
    ASSERT_EQ(drivers.size(), 1u);
    EXPECT_FALSE(drivers[0].hasGuid);
    EXPECT_FALSE(drivers[0].description.empty());

    // Creation needs the headless variable. setenv leaves it set for later tests in the same
    // process.
    setenv("VELTRA_HEADLESS", "1", 1);
    void *object = nullptr;
    GUID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // A non-null GUID names no driver, asking DirectDrawCreateEx for IDirect3D7 is refused, and an
    // outer object for aggregation is refused. object stays null through all three.
    EXPECT_EQ(DirectDrawCreateEx(&other, &object, IID_IDirectDraw7, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirect3D7, nullptr), E_NOINTERFACE);
    EXPECT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, reinterpret_cast<IUnknown *>(&other)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
}

TEST(OpenGLDriver, DevicePassesTheDeviceTableAndOffersWhatTheEngineTakes)
{
    // An 8x8 device is enough, since only its descriptions and format lists are read.
    HeadlessDevice gpu(8, 8);
    std::vector<Device> devices;
    ASSERT_EQ(gpu.direct3D->EnumDevices(CollectDevice, &devices), D3D_OK);
    ASSERT_EQ(devices.size(), 1u);
    const D3DDEVICEDESC7 &desc = devices[0].desc;
    EXPECT_LE(devices[0].name.size(), 39u);
    EXPECT_TRUE(PassesDeviceTableTests(desc));
    EXPECT_NE(desc.dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_NE(desc.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION, 0u);
    EXPECT_NE(desc.dwDeviceZBufferBitDepth & DDBD_32, 0u);
    EXPECT_GE(desc.dwMinTextureWidth, 1u);
    EXPECT_GE(desc.dwMaxTextureWidth, 2048u);
    EXPECT_NE(desc.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ANISOTROPY, 0u); // llvmpipe has it
    EXPECT_GE(desc.dwMaxAnisotropy, 2u);
    EXPECT_TRUE(desc.deviceGUID == IID_IDirect3DTnLHalDevice);

    std::vector<DDPIXELFORMAT> formats;
    ASSERT_EQ(gpu.device->EnumTextureFormats(CollectFormat, &formats), D3D_OK);
    // Besides the one format the engine takes, formats with alpha and 16-bit formats must also be
    // offered. Every entry must report a dwSize of 32.
    int taken = 0, withAlpha = 0, sixteenBit = 0;
    for (const DDPIXELFORMAT &format : formats) {
        taken += EngineTakesTextureFormat(format) ? 1 : 0;
        withAlpha += (format.dwFlags & DDPF_ALPHAPIXELS) != 0 ? 1 : 0;
        sixteenBit += format.dwRGBBitCount == 16 ? 1 : 0;
        EXPECT_EQ(format.dwSize, 32u);
    }
    EXPECT_EQ(taken, 1); // X8R8G8B8
    EXPECT_GT(withAlpha, 0);
    EXPECT_GT(sixteenBit, 0);

    std::vector<DDPIXELFORMAT> depths;
    ASSERT_EQ(gpu.direct3D->EnumZBufferFormats(IID_IDirect3DTnLHalDevice, CollectFormat, &depths), D3D_OK);
    // Returns the depth of the first z-buffer format with at least bits, or 0. Because the search
    // takes the first match, getting 24 for a request of 24 means a 24-bit format is listed before
    // the 32-bit one.
    auto firstAtLeast = [&](DWORD bits) {
        for (const DDPIXELFORMAT &format : depths)
            if ((format.dwFlags & DDPF_ZBUFFER) != 0 && format.dwZBufferBitDepth >= bits)
                return format.dwZBufferBitDepth;
        return 0u;
    };
    EXPECT_EQ(firstAtLeast(32), 32u);
    EXPECT_EQ(firstAtLeast(24), 24u);

    DDDEVICEIDENTIFIER2 identifier{};
    ASSERT_EQ(gpu.directDraw->GetDeviceIdentifier(&identifier, 0), DD_OK);
    EXPECT_NE(identifier.szDescription[0], '\0');
}

TEST(OpenGLDriver, EnumerationTestSurfaceCarriesATemporaryDevice)
{
    // The engine's enumeration: normal cooperation, a primary test surface
    // with 3-D caps, a device made on it to list the texture formats.
    HeadlessDevice gpu(8, 8);
    // Normal cooperation, not exclusive, and no display mode set, matching the engine's
    // enumeration pass.
    ASSERT_EQ(gpu.directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE;
    IDirectDrawSurface7 *primary = nullptr;
    ASSERT_EQ(gpu.directDraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
    IDirect3DDevice7 *device = nullptr;
    ASSERT_EQ(gpu.direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, primary, &device), D3D_OK);
    std::vector<DDPIXELFORMAT> formats;
    EXPECT_EQ(device->EnumTextureFormats(CollectFormat, &formats), D3D_OK);
    EXPECT_FALSE(formats.empty());
    IDirect3D7 *direct3D = nullptr;
    // The device reports the same Direct3D it was made from, with a reference the test releases.
    ASSERT_EQ(device->GetDirect3D(&direct3D), D3D_OK);
    EXPECT_EQ(direct3D, gpu.direct3D);
    direct3D->Release();
    device->Release();
    primary->Release();
}
