/*
 * Describes fake drivers and serves them to the engine. FailurePlan counts each step's calls and
 * chooses which ones fail. The free functions and the Primary, Secondary and Capable factories
 * build the modes, formats and devices those drivers report. FakeGraphics installs itself as the
 * driver provider, enumerates and creates DirectDraw objects from its driver list, and gives every
 * fake object a label of kind plus counter under which it logs. It deletes, on destruction, any
 * object still registered. StartDisplay builds a whole display through the same entry points and
 * then empties the log.
 */
#include "support/FakeGraphics.h"

#include "platform/win/Window.h"
#include "support/FakeObjects.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

void FailurePlan::Fail(FakeStep step, int call, HRESULT result)
{
    rules_.push_back({step, call, result});
}

bool FailurePlan::ShouldFail(FakeStep step, HRESULT *result)
{
    // Every call is counted, failing or not, from 1; the first matching rule in order of Fail
    // wins. With Fail(step, 2), the first call counts 1 and passes, the second counts 2 and fails;
    // a rule with call 0 fails every call.
    int call = ++calls_[step];
    for (const Rule &rule : rules_)
        if (rule.step == step && (rule.call == 0 || rule.call == call)) {
            *result = rule.result;
            return true;
        }
    return false;
}

int FailurePlan::Calls(FakeStep step) const
{
    auto found = calls_.find(step);
    return found != calls_.end() ? found->second : 0;
}

DDSURFACEDESC2 FakeMode(DWORD width, DWORD height, DWORD bitsPerPixel)
{
    DDSURFACEDESC2 mode{};
    mode.dwSize = sizeof mode;
    mode.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    mode.dwWidth = width;
    mode.dwHeight = height;
    // Rows are packed with no padding: 640 pixels at 32 bits give a pitch of 2560 bytes.
    mode.lPitch = static_cast<LONG>(width * bitsPerPixel / 8);
    // 16-bit modes get 5-6-5 masks; any other depth gets 8-bit red, green and blue masks and no
    // alpha.
    mode.ddpfPixelFormat = bitsPerPixel == 16 ? RgbPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0)
                                              : RgbPixelFormat(bitsPerPixel, 0xFF0000, 0xFF00, 0xFF, 0);
    return mode;
}


DDPIXELFORMAT FakeDepthFormat(DWORD bits, DWORD stencilBits)
{
    DWORD depthBits = bits - stencilBits;
    // Shifting a 32-bit value by 32 is undefined, so a 32-bit depth gets its full mask directly;
    // 16 bits give 0xFFFF.
    DWORD depthMask = depthBits >= 32 ? 0xFFFFFFFFu : (1u << depthBits) - 1u;
    return DepthPixelFormat(bits, depthMask, stencilBits, stencilBits != 0 ? ~depthMask : 0);
}

FakeDevice FakeDevice::Capable(std::string name)
{
    FakeDevice device;
    device.name = std::move(name);
    device.description = "Fake device with hardware transform and lighting";
    D3DDEVICEDESC7 &d = device.desc;
    d = D3DDEVICEDESC7{};
    d.dwDevCaps = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    d.dpcTriCaps.dwSize = sizeof(D3DPRIMCAPS);
    d.dpcTriCaps.dwMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    d.dpcTriCaps.dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_SUBPIXEL | D3DPRASTERCAPS_ANISOTROPY |
                                D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT;
    d.dpcTriCaps.dwZCmpCaps = 0xFF;
    d.dpcTriCaps.dwSrcBlendCaps = 0x3FF;
    d.dpcTriCaps.dwDestBlendCaps = 0x3FF;
    d.dpcTriCaps.dwShadeCaps = D3DPSHADECAPS_COLORFLATMONO | D3DPSHADECAPS_COLORGOURAUDRGB;
    d.dpcTriCaps.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2;
    // Lines report the same capabilities as triangles.
    d.dpcLineCaps = d.dpcTriCaps;
    d.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
    d.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
    d.dwMinTextureWidth = d.dwMinTextureHeight = 1;
    d.dwMaxTextureWidth = d.dwMaxTextureHeight = 2048;
    d.dwMaxAnisotropy = 16;
    d.dwTextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_ADD |
                        D3DTEXOPCAPS_BLENDDIFFUSEALPHA;
    d.wMaxTextureBlendStages = 2;
    d.wMaxSimultaneousTextures = 2;
    d.dwMaxActiveLights = 8;
    d.deviceGUID = IID_IDirect3DTnLHalDevice;
    d.dwVertexProcessingCaps = D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS;
    device.textureFormats = {RgbPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0),
                           RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u),
                           RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0)};
    device.zBufferFormats = {FakeDepthFormat(16), FakeDepthFormat(24), FakeDepthFormat(32)};
    return device;
}

FakeDriver FakeDriver::Primary()
{
    FakeDriver driver;
    driver.description = "Primary Display Driver";
    driver.name = "display";
    driver.modes = {FakeMode(640, 480, 16), FakeMode(640, 480, 32), FakeMode(800, 600, 32), FakeMode(1024, 768, 32)};
    driver.devices = {FakeDevice::Capable()};
    driver.identifier = DDDEVICEIDENTIFIER2{};
    // snprintf cuts the text to the array and always ends it with a null.
    std::snprintf(driver.identifier.szDriver, sizeof driver.identifier.szDriver, "fake.drv");
    std::snprintf(driver.identifier.szDescription, sizeof driver.identifier.szDescription, "Fake Graphics Adapter");
    return driver;
}

FakeDriver FakeDriver::Secondary(const GUID &guid, std::string description)
{
    // Starts as a full copy of Primary, so modes, device and identifier are the same; only the
    // GUID, description and name differ.
    FakeDriver driver = Primary();
    driver.guid = guid;
    driver.description = std::move(description);
    driver.name = "secondary";
    return driver;
}

FakeGraphics::Object::Object(FakeGraphics &owner, IUnknown *self, const std::string &kind)
    : graphics(owner), self_(self)
{
    // The label comes from a per-kind counter, so the first object of a kind gets number 1.
    graphics.Label(self, graphics.NewLabel(kind));
}

FakeGraphics::Object::~Object()
{
    // Leaving the list here keeps ~FakeGraphics from deleting an object the engine already
    // released.
    graphics.Unregister(this);
}

void FakeGraphics::Object::Log(const std::string &call, std::vector<uint8_t> data)
{
    graphics.log.Add(label() + "." + call, std::move(data));
}

void FakeGraphics::Object::LogFailure(const std::string &call, HRESULT result)
{
    char code[32];
    // Eight uppercase hex digits, zero-padded, after the call text.
    std::snprintf(code, sizeof code, " -> FAILED 0x%08X", static_cast<unsigned>(result));
    Log(call + code);
}

FakeGraphics::FakeGraphics(std::vector<FakeDriver> descriptions) : drivers(std::move(descriptions))
{
    // The replaced provider is kept so that the destructor can reinstall it.
    previous_ = SetDriverProvider(this);
}

FakeGraphics::~FakeGraphics()
{
    // The provider is restored first, so no engine call reaches a half-destroyed object;
    // tearingDown_ is set so that the objects being deleted can tell they are freed by their
    // owner.
    SetDriverProvider(previous_);
    tearingDown_ = true;
    // Each delete calls Unregister, which erases from objects_, so the loop runs over a copy.
    std::vector<Object *> remaining = objects_;
    for (Object *object : remaining)
        delete object;
}

std::string FakeGraphics::LabelOf(const IUnknown *object) const
{
    // An object never labelled logs as "unknown".
    if (object == nullptr)
        return "null";
    auto found = labels_.find(object);
    return found != labels_.end() ? found->second : "unknown";
}

void FakeGraphics::Label(const IUnknown *object, std::string label)
{
    labels_[object] = std::move(label);
}

std::string FakeGraphics::NewLabel(const std::string &kind)
{
    // Each kind counts on its own: two "surface" labels become surface1 and surface2 whatever else
    // was made between them.
    return kind + std::to_string(++counters_[kind]);
}

int FakeGraphics::LiveObjects() const
{
    return static_cast<int>(objects_.size());
}

void FakeGraphics::Register(Object *object)
{
    objects_.push_back(object);
}

void FakeGraphics::Unregister(Object *object)
{
    objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
}

void FakeGraphics::DeviceDestroyed(RecordingDevice *device)
{
    // Only the last device is forgotten; device() then returns null instead of a freed object.
    if (lastDevice_ == device)
        lastDevice_ = nullptr;
}

bool FakeGraphics::ShouldFail(FakeStep step, FakeDriver *driver, HRESULT *result)
{
    // The driver's plan is asked first and always, so both plans count every call; when both fail,
    // the global plan's result is the one written last and returned.
    bool driverFails = driver != nullptr && driver->failures.ShouldFail(step, result);
    return failures.ShouldFail(step, result) || driverFails;
}

HRESULT FakeGraphics::EnumerateDrivers(LPDDENUMCALLBACKEXA callback, void *context, DWORD flags)
{
    HRESULT result = DD_OK;
    char line[64];
    std::snprintf(line, sizeof line, "DirectDrawEnumerateExA(%u)", flags);
    // This failure line carries no result code, unlike the others.
    if (ShouldFail(FakeStep::EnumerateDrivers, nullptr, &result)) {
        log.Add(std::string(line) + " -> FAILED");
        return result;
    }
    log.Add(line);
    for (FakeDriver &driver : drivers) {
        GUID guid = driver.guid.value_or(GUID{});
        // The callback takes writable strings, so description and name are copied into
        // null-terminated buffers that live until the call returns.
        std::vector<char> description(driver.description.begin(), driver.description.end());
        std::vector<char> name(driver.name.begin(), driver.name.end());
        description.push_back('\0');
        name.push_back('\0');
        // The primary driver is passed with a null GUID; a callback returning false ends the
        // enumeration.
        if (!callback(driver.guid ? &guid : nullptr, description.data(), name.data(), context, nullptr))
            break;
    }
    return DD_OK;
}

HRESULT FakeGraphics::CreateDirectDraw(GUID *driverGuid, IDirectDraw7 **directDraw)
{
    FakeDriver *driver = nullptr;
    // A null GUID picks a driver without one; otherwise the GUIDs must match; if several match,
    // the last one is used.
    for (FakeDriver &candidate : drivers)
        if (driverGuid == nullptr ? !candidate.guid : candidate.guid && *candidate.guid == *driverGuid)
            driver = &candidate;
    std::string line = std::string("DirectDrawCreateEx(") + (driverGuid == nullptr ? "primary" : "guid") + ")";
    // With no matching driver the plans are not asked and not counted, and the call fails with
    // DDERR_INVALIDPARAMS; a failing plan replaces this with its own result.
    HRESULT result = DDERR_INVALIDPARAMS;
    if (driver == nullptr || ShouldFail(FakeStep::CreateDirectDraw, driver, &result)) {
        char code[32];
        std::snprintf(code, sizeof code, " -> FAILED 0x%08X", static_cast<unsigned>(result));
        log.Add(line + code);
        return result;
    }
    auto *created = new FakeDirectDraw(*this, *driver);
    log.Add(line + " -> " + created->label());
    *directDraw = created;
    return DD_OK;
}

FakeDisplay FakeGraphics::StartDisplay(DWORD width, DWORD height)
{
    // Any failed step throws, so a test using StartDisplay stops at once instead of running on a
    // half-built display.
    auto check = [](HRESULT result, const char *what) {
        if (FAILED(result))
            throw std::runtime_error(std::string("fake display: ") + what + " failed");
    };
    FakeDisplay display{};
    void *object = nullptr;
    // The call goes through the installed provider, so failure plans count these steps as well.
    check(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), "DirectDrawCreateEx");
    display.directDraw = static_cast<IDirectDraw7 *>(object);
    // A static dummy window whose address serves as the handle for the whole process.
    static HWND__ window{};
    check(display.directDraw->SetCooperativeLevel(&window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP),
          "SetCooperativeLevel");
    check(display.directDraw->SetDisplayMode(width, height, 32, 0, 0), "SetDisplayMode");
    check(display.directDraw->QueryInterface(IID_IDirect3D7, &object), "QueryInterface");
    display.direct3D = static_cast<IDirect3D7 *>(object);
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 2;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    check(display.directDraw->CreateSurface(&desc, &display.primary, nullptr), "CreateSurface (primary)");
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    // The back buffer comes from the primary's flipping chain, not from a surface of its own.
    check(display.primary->GetAttachedSurface(&caps, &display.backBuffer), "GetAttachedSurface");
    desc = DDSURFACEDESC2{};
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = FakeDepthFormat(32);
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    check(display.directDraw->CreateSurface(&desc, &display.zBuffer, nullptr), "CreateSurface (z-buffer)");
    // The z-buffer is attached to the back buffer before the device is created on that back
    // buffer.
    check(display.backBuffer->AddAttachedSurface(display.zBuffer), "AddAttachedSurface");
    check(display.direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, display.backBuffer, &display.device),
          "CreateDevice");
    D3DVIEWPORT7 viewport{0, 0, width, height, 0.0f, 1.0f};
    check(display.device->SetViewport(&viewport), "SetViewport");
    // Only the log is emptied: failure-plan counters and label counters keep the counts these
    // steps added.
    log.Clear();
    return display;
}
