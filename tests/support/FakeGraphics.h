// Fake graphics drivers for engine tests. A FakeGraphics object installs
// itself as the driver provider for its lifetime, so engine code that calls
// DirectDrawEnumerateExA and DirectDrawCreateEx meets the drivers the test
// describes: several adapters (the primary without a GUID, secondaries with
// GUIDs and descriptions), each with its Direct3D devices, display modes,
// texture and z-buffer formats and device identifier. Every object they make
// records its calls in one CallLog and draws nothing; the device is the
// recording device. Any creation or other step can be made to fail on demand.
//
//     FakeGraphics graphics;                          // one capable primary driver
//     graphics.Fail(FakeStep::CreateRenderTarget, 2); // the second render target fails
//     ... engine code ...
//     EXPECT_THAT(graphics.log.Matching("SetRenderState"), ElementsAre(Call::SetRenderState(...), ...));
//
// FakeGraphics owns every object its drivers made: objects the engine did not
// release are freed with it, and LiveObjects() tells how many there are.
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3d/DriverProvider.h"
#include "platform/d3d/PixelFormat.h"
#include "support/CallLog.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// The steps that can be made to fail.
enum class FakeStep {
    EnumerateDrivers,
    CreateDirectDraw,
    SetCooperativeLevel,
    SetDisplayMode,
    EnumDisplayModes,
    QueryDirect3D,            // QueryInterface for IID_IDirect3D7
    GetDeviceIdentifier,
    CreatePrimary,
    CreateZBuffer,
    CreateRenderTarget,       // texture with DDSCAPS_3DDEVICE
    CreateTexture,            // texture in video memory
    CreateSystemMemorySurface,
    GetAttachedSurface,
    AddAttachedSurface,
    EnumDevices,
    EnumZBufferFormats,
    CreateDevice,
    EnumTextureFormats,
    SetViewport,
    SetRenderTarget,
    Clear,
    CreateVertexBuffer,
    LockVertexBuffer,
    UnlockVertexBuffer,
    LockSurface,
    GetDC,
    Flip,                     // fail with DDERR_SURFACELOST to lose the display's surfaces
};

// When steps fail: every call, or only the n-th call (counted from 1), with
// the result given.
class FailurePlan {
public:
    void Fail(FakeStep step, int call = 0, HRESULT result = DDERR_GENERIC);
    // Counts the call of step; true (with its result) when it is to fail.
    bool ShouldFail(FakeStep step, HRESULT *result);
    int Calls(FakeStep step) const;

private:
    struct Rule {
        FakeStep step;
        int call;
        HRESULT result;
    };
    std::vector<Rule> rules_;
    std::map<FakeStep, int> calls_;
};

struct FakeDevice {
    std::string name;        // the Direct3D device name
    std::string description;
    D3DDEVICEDESC7 desc;     // deviceGUID names the device for CreateDevice
    std::vector<DDPIXELFORMAT> textureFormats;
    std::vector<DDPIXELFORMAT> zBufferFormats;

    // A device that passes every test of the engine's device table: hardware
    // rasterization and transform and lighting, 32-bit rendering, 16/24/32-bit
    // z-buffers, anisotropy 16 and antialiasing, X8R8G8B8 among 16-bit and
    // alpha texture formats.
    static FakeDevice Capable(std::string name = "Fake T&L HAL");
};

struct FakeDriver {
    std::optional<GUID> guid; // none for the primary display driver
    std::string description;
    std::string name;
    std::vector<DDSURFACEDESC2> modes;
    std::vector<FakeDevice> devices;
    DDDEVICEIDENTIFIER2 identifier;
    FailurePlan failures; // steps that fail on this driver's objects only

    // "Primary Display Driver" with 640x480 at 16 bits and 640x480, 800x600,
    // 1024x768 at 32 bits, and one capable device.
    static FakeDriver Primary();
    // A secondary adapter with that GUID and description, modes and device as Primary.
    static FakeDriver Secondary(const GUID &guid, std::string description);
};

// Display modes and z-buffer formats for fake descriptions.
DDSURFACEDESC2 FakeMode(DWORD width, DWORD height, DWORD bitsPerPixel);
DDPIXELFORMAT FakeDepthFormat(DWORD bits, DWORD stencilBits = 0);

class RecordingDevice;
class FakeDirectDraw;
class FakeSurface;

// Objects of the display that StartDisplay builds, for tests that want a
// device without running the engine's start-up.
struct FakeDisplay {
    IDirectDraw7 *directDraw;
    IDirect3D7 *direct3D;
    IDirectDrawSurface7 *primary;
    IDirectDrawSurface7 *backBuffer;
    IDirectDrawSurface7 *zBuffer;
    IDirect3DDevice7 *device;
};

class FakeGraphics final : public DriverProvider {
public:
    explicit FakeGraphics(std::vector<FakeDriver> drivers = {FakeDriver::Primary()});
    ~FakeGraphics() override;
    FakeGraphics(const FakeGraphics &) = delete;
    FakeGraphics &operator=(const FakeGraphics &) = delete;

    CallLog log;
    std::vector<FakeDriver> drivers; // may be changed until the engine enumerates
    FailurePlan failures;                // steps that fail on every driver

    void Fail(FakeStep step, int call = 0, HRESULT result = DDERR_GENERIC) { failures.Fail(step, call, result); }

    // The device created last (null before any): its current states.
    RecordingDevice *device() const { return lastDevice_; }
    // The label an object appears under in the log ("null" for none).
    std::string LabelOf(const IUnknown *object) const;
    // Gives an object another label in later log lines (for example "flare").
    void Label(const IUnknown *object, std::string label);
    // Objects made and not yet released.
    int LiveObjects() const;

    // The engine's display start-up on the primary driver at that mode: a
    // chain with a z-buffer, a device and a full viewport. The log is cleared
    // afterwards. The caller owns the references.
    FakeDisplay StartDisplay(DWORD width = 640, DWORD height = 480);

    // DriverProvider
    HRESULT EnumerateDrivers(LPDDENUMCALLBACKEXA callback, void *context, DWORD flags) override;
    HRESULT CreateDirectDraw(GUID *driverGuid, IDirectDraw7 **directDraw) override;

    // Used by the fake objects.
    class Object;
    void Register(Object *object);
    void Unregister(Object *object);
    bool ShouldFail(FakeStep step, FakeDriver *driver, HRESULT *result);
    std::string NewLabel(const std::string &kind);
    void DeviceCreated(RecordingDevice *device) { lastDevice_ = device; }
    void DeviceDestroyed(RecordingDevice *device);
    bool tearingDown() const { return tearingDown_; }

private:
    DriverProvider *previous_;
    std::vector<Object *> objects_;
    std::map<const IUnknown *, std::string> labels_;
    std::map<std::string, int> counters_;
    RecordingDevice *lastDevice_ = nullptr;
    bool tearingDown_ = false;
};

// Base of every fake object: its owner and the label it logs under (kept by
// the object's IUnknown, whichever interface a caller holds).
class FakeGraphics::Object {
public:
    Object(FakeGraphics &graphics, IUnknown *self, const std::string &kind);
    virtual ~Object();
    FakeGraphics &graphics;
    std::string label() const { return graphics.LabelOf(self_); }
    void Log(const std::string &call, std::vector<uint8_t> data = {});
    void LogFailure(const std::string &call, HRESULT result);

private:
    IUnknown *self_;
};

// The states in force at one draw, as the recording device held them.
struct StatesAtDraw {
    std::string call; // the draw's log line
    std::map<DWORD, DWORD> renderStates;
    std::map<std::pair<DWORD, DWORD>, DWORD> stageStates;
    std::string textures[2]; // labels, "null" for none
    D3DMATERIAL7 material;

    // 0 for a state never set, as on the device.
    DWORD RenderState(D3DRENDERSTATETYPE state) const;
    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state) const;
};

// The device of a fake driver: records every call and keeps the states set,
// so that tests can look at them, also as they were at each draw; draws
// nothing.
class RecordingDevice final : public IDirect3DDevice7, public FakeGraphics::Object {
public:
    RecordingDevice(FakeGraphics &graphics, FakeDirectDraw &owner, const FakeDevice &description, FakeSurface *target);
    ~RecordingDevice() override;

    DWORD RenderState(D3DRENDERSTATETYPE state) const;
    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state) const;
    IDirectDrawSurface7 *Texture(DWORD stage) const;
    IDirectDrawSurface7 *Target() const;
    const D3DMATRIX &Transform(D3DTRANSFORMSTATETYPE state) const;
    const D3DMATERIAL7 &Material() const { return material_; }
    const D3DVIEWPORT7 &Viewport() const { return viewport_; }
    bool LightEnabled(DWORD index) const;
    const D3DLIGHT7 *Light(DWORD index) const;
    bool InScene() const { return inScene_; }
    // Every successful draw since the device was made or ClearDraws ran.
    const std::vector<StatesAtDraw> &Draws() const { return draws_; }
    void ClearDraws() { draws_.clear(); }

    HRESULT QueryInterface(REFIID iid, void **object) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override;
    HRESULT GetCaps(D3DDEVICEDESC7 *desc) override;
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void *context) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT GetDirect3D(IDirect3D7 **direct3D) override;
    HRESULT SetRenderTarget(IDirectDrawSurface7 *target, DWORD flags) override;
    HRESULT GetRenderTarget(IDirectDrawSurface7 **target) override;
    HRESULT Clear(DWORD rectCount, D3DRECT *rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                  DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix) override;
    HRESULT SetViewport(D3DVIEWPORT7 *viewport) override;
    HRESULT SetMaterial(D3DMATERIAL7 *material) override;
    HRESULT SetLight(DWORD index, D3DLIGHT7 *light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void *vertices, DWORD vertexCount,
                          DWORD flags) override;
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7 *buffer,
                                   DWORD startVertex, DWORD vertexCount, WORD *indices,
                                   DWORD indexCount, DWORD flags) override;
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7 *texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;

private:
    bool Fails(FakeStep step, const std::string &call, HRESULT *result);
    void RecordDraw(const std::string &call);

    FakeDirectDraw &owner_;
    FakeDriver &driver_;
    FakeDevice description_;
    FakeSurface *target_;
    FakeSurface *textures_[2] = {nullptr, nullptr};
    uint32_t references_ = 1;
    std::map<DWORD, DWORD> renderStates_;
    std::map<std::pair<DWORD, DWORD>, DWORD> stageStates_;
    std::map<DWORD, D3DMATRIX> transforms_;
    std::map<DWORD, D3DLIGHT7> lights_;
    std::map<DWORD, bool> lightEnabled_;
    D3DMATERIAL7 material_{};
    D3DVIEWPORT7 viewport_{};
    bool inScene_ = false;
    std::vector<StatesAtDraw> draws_;
};
