// The device table built from fake adapters: what is listed, how it is
// named, every rejection rule, the capacities, and the two format searches.
#include "display/DeviceTable.h"
#include "display/DisplayState.h"
#include "support/EngineState.h"
#include "support/FakeGraphics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using testing::ElementsAre;

namespace {

const GUID kSecondAdapter = {0x5EC0, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};

// Reads the global table only up to DeviceCount, so entries left over from earlier enumerations
// are never seen.
std::vector<std::string> ListedNames()
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < DeviceCount; ++i)
        names.push_back(DeviceTable[i].Name);
    return names;
}

// Collects widths only up to ModeCount, in table order, so the tests can check both which modes
// were kept and their order.
std::vector<DWORD> ModeWidths(const DriverRecord &record)
{
    std::vector<DWORD> widths;
    for (uint32_t i = 0; i < record.ModeCount; ++i)
        widths.push_back(record.Modes[i].dwWidth);
    return widths;
}

// Wraps the device in a primary driver as its only device. The FakeGraphics lives only for this
// call, but DeviceCount is a global and keeps the result after it is gone.
uint32_t EnumerateWith(FakeDevice device)
{
    FakeDriver driver = FakeDriver::Primary();
    driver.devices = {std::move(device)};
    FakeGraphics graphics({driver});
    EnumerateDevices();
    return DeviceCount;
}

} // namespace

TEST(DeviceTable, ListsTheCapablePrimaryDeviceWithItsThirtyTwoBitModesAndFormats)
{
    // A default FakeGraphics holds one capable primary driver with one device.
    FakeGraphics graphics;
    EnumerateDevices();
    ASSERT_EQ(DeviceCount, 1u);
    const DriverRecord &record = DeviceTable[0];
    EXPECT_STREQ(record.Name, "Fake T&L HAL");
    // The primary driver's record leaves the driver GUID pointer null. The device GUID pointer
    // points at the record's own copy, so copying a record would leave it pointing into the old
    // one.
    EXPECT_EQ(record.DriverGuidPtr, nullptr);
    EXPECT_EQ(record.DeviceGuidPtr, &record.DeviceGuid);
    EXPECT_TRUE(record.DeviceGuid == IID_IDirect3DTnLHalDevice);
    EXPECT_NE(record.HardwareTnL, 0u);
    EXPECT_NE(record.HardwareRasterization, 0u);
    // Only the fake's 32-bit modes are listed, kept in the order the driver reports them.
    EXPECT_THAT(ModeWidths(record), ElementsAre(640u, 800u, 1024u));
    ASSERT_EQ(record.TextureFormatCount, 1u);
    EXPECT_EQ(record.TextureFormats[0].dwRGBBitCount, 32u);
    EXPECT_EQ(record.TextureFormats[0].dwFlags & DDPF_ALPHAPIXELS, 0u);
    EXPECT_STREQ(record.Identifier.szDescription, "Fake Graphics Adapter");
    // LiveObjects counts fake objects not yet released; zero means every interface enumeration
    // obtained was released again.
    EXPECT_EQ(graphics.LiveObjects(), 0) << "enumeration releases every object it made";
    EXPECT_THAT(graphics.log.calls(), testing::Contains("ddraw1.SetCooperativeLevel(null, 0x8)"));
}

TEST(DeviceTable, PrimaryRecordsAreNamedAfterTheDeviceAndSecondaryOnesAfterTheAdapter)
{
    FakeDriver primary = FakeDriver::Primary();
    // Both names are longer than 39 characters, and both records keep only their first 39.
    primary.devices[0].name = std::string(50, 'D');
    FakeDriver secondary = FakeDriver::Secondary(kSecondAdapter, "Second Adapter " + std::string(40, 'S'));
    FakeGraphics graphics({primary, secondary});
    EnumerateDevices();
    ASSERT_EQ(DeviceCount, 2u);
    EXPECT_EQ(std::string(DeviceTable[0].Name), std::string(39, 'D'));
    EXPECT_EQ(std::string(DeviceTable[1].Name), ("Second Adapter " + std::string(40, 'S')).substr(0, 39));
    // Unlike the primary, a secondary record points DriverGuidPtr at its own DriverGuid copy.
    EXPECT_EQ(DeviceTable[1].DriverGuidPtr, &DeviceTable[1].DriverGuid);
    EXPECT_TRUE(DeviceTable[1].DriverGuid == kSecondAdapter);
}

namespace {

// Pairs a label for failure messages with a change that removes exactly one capability from an
// otherwise capable device.
struct Rejection {
    const char *rule;
    std::function<void(FakeDevice &)> spoil;
};

// Each entry must on its own make enumeration list nothing. Some replace a whole caps field with a
// single flag the checks do not accept; "square textures only" instead adds one flag to the
// capable set.
const Rejection kRejections[] = {
    {"software only", [](FakeDevice &d) { d.desc.dwDevCaps = 0; }},
    {"no directional lights", [](FakeDevice &d) { d.desc.dwVertexProcessingCaps = D3DVTXPCAPS_POSITIONALLIGHTS; }},
    {"no positional lights", [](FakeDevice &d) { d.desc.dwVertexProcessingCaps = D3DVTXPCAPS_DIRECTIONALLIGHTS; }},
    {"no culling", [](FakeDevice &d) { d.desc.dpcTriCaps.dwMiscCaps = D3DPMISCCAPS_MASKZ; }},
    {"neither dither nor subpixel", [](FakeDevice &d) { d.desc.dpcTriCaps.dwRasterCaps = D3DPRASTERCAPS_ZTEST; }},
    {"no usable depth test", [](FakeDevice &d) { d.desc.dpcTriCaps.dwZCmpCaps = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_EQUAL; }},
    {"no usable destination blend", [](FakeDevice &d) { d.desc.dpcTriCaps.dwDestBlendCaps = D3DPBLENDCAPS_ZERO; }},
    {"no flat shading", [](FakeDevice &d) { d.desc.dpcTriCaps.dwShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB; }},
    {"no perspective textures", [](FakeDevice &d) { d.desc.dpcTriCaps.dwTextureCaps = D3DPTEXTURECAPS_POW2; }},
    {"square textures only", [](FakeDevice &d) { d.desc.dpcTriCaps.dwTextureCaps |= D3DPTEXTURECAPS_SQUAREONLY; }},
    {"no usable texture operation", [](FakeDevice &d) { d.desc.dwTextureOpCaps = D3DTEXOPCAPS_SELECTARG1; }},
    {"one texture at a time", [](FakeDevice &d) { d.desc.wMaxSimultaneousTextures = 1; }},
    {"only an alpha format at 32 bits",
     [](FakeDevice &d) { d.textureFormats = {RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u)}; }},
    {"no 32-bit rendering", [](FakeDevice &d) { d.desc.dwDeviceRenderBitDepth = DDBD_16 | DDBD_24; }},
};

} // namespace

TEST(DeviceTable, EachCapabilityRuleRejectsADevice)
{
    // A fresh capable device for each rule keeps one spoiled capability from hiding another.
    for (const Rejection &rejection : kRejections) {
        FakeDevice device = FakeDevice::Capable();
        rejection.spoil(device);
        EXPECT_EQ(EnumerateWith(device), 0u) << rejection.rule;
    }
    // The two remaining cases are controls. Hardware rasterization without hardware transform and
    // lighting is still listed on the primary, and zero source-blend caps do not stop a device
    // from being listed.
    FakeDevice rasterOnly = FakeDevice::Capable();
    rasterOnly.desc.dwDevCaps = D3DDEVCAPS_HWRASTERIZATION;
    EXPECT_EQ(EnumerateWith(rasterOnly), 1u) << "either hardware flag will do on the primary driver";
    FakeDevice noSourceBlend = FakeDevice::Capable();
    noSourceBlend.desc.dpcTriCaps.dwSrcBlendCaps = 0;
    EXPECT_EQ(EnumerateWith(noSourceBlend), 1u) << "source blending is not tested";
}

// Both devices have only the transform-and-lighting flag. The primary is listed and the secondary
// is not, so secondary adapters follow a stricter rule.
TEST(DeviceTable, ASecondaryAdapterNeedsHardwareRasterization)
{
    FakeDriver secondary = FakeDriver::Secondary(kSecondAdapter, "Second Adapter");
    secondary.devices[0].desc.dwDevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    FakeDriver primary = FakeDriver::Primary();
    primary.devices[0].desc.dwDevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    FakeGraphics graphics({primary, secondary});
    EnumerateDevices();
    EXPECT_THAT(ListedNames(), ElementsAre("Fake T&L HAL"));
}

TEST(DeviceTable, SixteenAndTwentyFourBitModesAreNeverListed)
{
    FakeDriver driver = FakeDriver::Primary();
    // Of 16-, 24- and 32-bit modes, only the 1024-wide 32-bit one is kept.
    driver.modes = {FakeMode(640, 480, 16), FakeMode(800, 600, 24), FakeMode(1024, 768, 32)};
    FakeGraphics graphics({driver});
    EnumerateDevices();
    ASSERT_EQ(DeviceCount, 1u);
    EXPECT_THAT(ModeWidths(DeviceTable[0]), ElementsAre(1024u));

    // The fake's drivers can be edited after it is built, and the next enumeration sees the
    // change. With no 32-bit mode left, the device is dropped and the count drops back to zero
    // rather than keeping the earlier entry.
    graphics.drivers[0].modes = {FakeMode(640, 480, 16)};
    EnumerateDevices();
    EXPECT_EQ(DeviceCount, 0u);
}

TEST(DeviceTable, ADriverOrDeviceThatFailsAStepIsSkipped)
{
    // Each step fails only on the first driver. The second driver must still be listed alone, and
    // nothing made before the failure may stay alive.
    for (FakeStep step : {FakeStep::CreateDirectDraw, FakeStep::QueryDirect3D, FakeStep::CreatePrimary,
                          FakeStep::CreateDevice}) {
        FakeGraphics graphics({FakeDriver::Primary(), FakeDriver::Secondary(kSecondAdapter, "Second Adapter")});
        graphics.drivers[0].failures.Fail(step);
        EnumerateDevices();
        EXPECT_THAT(ListedNames(), ElementsAre("Second Adapter")) << static_cast<int>(step);
        EXPECT_EQ(graphics.LiveObjects(), 0);
    }
}

TEST(DeviceTable, AnIdentifierThatCannotBeReadEndsThatDriversIdentifiersButKeepsItsDevices)
{
    FakeDriver driver = FakeDriver::Primary();
    driver.devices.push_back(FakeDevice::Capable("Second Device"));
    driver.devices.push_back(FakeDevice::Capable("Third Device"));
    // The second identifier call fails. The log shows exactly two calls, so no third call is made:
    // the later devices are still listed but keep an empty description.
    driver.failures.Fail(FakeStep::GetDeviceIdentifier, 2);
    FakeGraphics graphics({driver});
    EnumerateDevices();
    EXPECT_THAT(ListedNames(), ElementsAre("Fake T&L HAL", "Second Device", "Third Device"));
    EXPECT_STREQ(DeviceTable[0].Identifier.szDescription, "Fake Graphics Adapter");
    EXPECT_STREQ(DeviceTable[1].Identifier.szDescription, "");
    EXPECT_STREQ(DeviceTable[2].Identifier.szDescription, "");
    EXPECT_EQ(graphics.log.Count("ddraw1.GetDeviceIdentifier"), 2u);
    EXPECT_EQ(graphics.LiveObjects(), 0);
}

TEST(DeviceTable, NothingIsWrittenPastTheTablesCapacities)
{
    FakeDriver driver = FakeDriver::Primary();
    // Every list is made longer than its table. The counts stop at the capacities, and the modes,
    // with widths 320 + i, show that the first kMaxDisplayModes reported are the ones kept.
    driver.devices.assign(kMaxDrivers + 3, FakeDevice::Capable());
    driver.modes.clear();
    for (DWORD i = 0; i < kMaxDisplayModes + 40; ++i)
        driver.modes.push_back(FakeMode(320 + i, 240, 32));
    driver.devices[0].textureFormats.assign(kMaxTextureFormats + 8, RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0));
    FakeGraphics graphics({driver});
    EnumerateDevices();
    EXPECT_EQ(DeviceCount, static_cast<uint32_t>(kMaxDrivers));
    EXPECT_EQ(DeviceTable[0].ModeCount, static_cast<uint32_t>(kMaxDisplayModes));
    EXPECT_EQ(DeviceTable[0].Modes[kMaxDisplayModes - 1].dwWidth, 320u + kMaxDisplayModes - 1);
    EXPECT_EQ(DeviceTable[0].TextureFormatCount, static_cast<uint32_t>(kMaxTextureFormats));
    EXPECT_EQ(graphics.LiveObjects(), 0);
}

TEST(DeviceTable, SoundDevicesAreListedInOrder)
{
    // Whatever sound hardware exists, the list starts with the "No sound" entry, so it is never
    // empty.
    ListSoundDevices();
    ASSERT_GE(SoundDeviceCount, 1u);
    EXPECT_LE(SoundDeviceCount, static_cast<uint32_t>(kMaxSoundDevices));
    EXPECT_STREQ(SoundDeviceNames[0], "No sound");
}

TEST(FormatSearch, TheFirstZBufferOfAtLeastTheWantedDepthIsTaken)
{
    EngineStateGuard engineState;
    // The first entry is an RGB colour format, not a depth format. Then come 16-bit, 32-bit with 8
    // stencil bits, 24-bit and 32-bit depth formats.
    DDPIXELFORMAT formats[] = {RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0), FakeDepthFormat(16),
                               FakeDepthFormat(32, 8), FakeDepthFormat(24), FakeDepthFormat(32)};
    // Sets the depth that EnumZBufferFormat compares against, then feeds the formats in order and
    // stops at the first D3DENUMRET_CANCEL, the way an enumeration would.
    auto search = [&](uint16_t depth) {
        TheDisplay.ZBufferDepth = depth;
        DDPIXELFORMAT found{};
        for (DDPIXELFORMAT &format : formats)
            if (EnumZBufferFormat(&format, &found) == D3DENUMRET_CANCEL)
                break;
        return found;
    };
    // Asking for 24 bits skips the colour and 16-bit entries and stops at the 32/8 format, before
    // the exact 24-bit one. Asking for 32 bits stops at the same entry. Nothing reaches 48, so
    // found stays zeroed with dwSize 0.
    DDPIXELFORMAT found = search(24);
    EXPECT_EQ(found.dwSize, 32u);
    EXPECT_EQ(found.dwZBufferBitDepth, 32u) << "stencil bits count towards the depth";
    EXPECT_EQ(found.dwStencilBitDepth, 8u);
    EXPECT_EQ(search(32).dwStencilBitDepth, 8u);
    EXPECT_EQ(search(48).dwSize, 0u);
}

TEST(FormatSearch, TheTextureFormatMatchIgnoresTheAlphaMask)
{
    EngineStateGuard engineState;
    // MatchTextureFormat compares each offered format with this chosen one.
    TheDisplay.ChosenTextureFormat = RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0);
    DDPIXELFORMAT withAlphaFlag = RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    DDPIXELFORMAT otherMasks = RgbPixelFormat(32, 0xFF, 0xFF00, 0xFF0000, 0);
    DDPIXELFORMAT onlyAlphaMaskDiffers = RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0);
    onlyAlphaMaskDiffers.dwRGBAlphaBitMask = 0xFF000000u;
    DDPIXELFORMAT found{};
    // A format built with an alpha mask, and one with red and blue swapped, are both passed over
    // and found stays untouched. The format that differs only in its alpha mask field matches: it
    // is copied into found and ends the search with CANCEL.
    EXPECT_EQ(MatchTextureFormat(&withAlphaFlag, &found), D3DENUMRET_OK);
    EXPECT_EQ(MatchTextureFormat(&otherMasks, &found), D3DENUMRET_OK);
    EXPECT_EQ(found.dwSize, 0u);
    EXPECT_EQ(MatchTextureFormat(&onlyAlphaMaskDiffers, &found), D3DENUMRET_CANCEL);
    EXPECT_EQ(found.dwRGBAlphaBitMask, 0xFF000000u);
}
