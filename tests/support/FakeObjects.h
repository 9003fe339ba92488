// The DirectDraw, surface and vertex-buffer objects of the fake drivers
// (the device is RecordingDevice in FakeGraphics.h).
#pragma once

#include "platform/d3d/SurfaceDC.h"
#include "support/FakeGraphics.h"

#include <memory>
#include <vector>

// IDirectDraw7 and IDirect3D7 share one object and one reference count: the nested Direct3D
// interface forwards AddRef, Release and QueryInterface to it.
class FakeDirectDraw final : public IDirectDraw7, public FakeGraphics::Object {
public:
    FakeDirectDraw(FakeGraphics &graphics, FakeDriver &driver);

    HRESULT QueryInterface(REFIID iid, void **object) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override;
    // Release without a log line, for references the fake objects hold on each other.
    uint32_t Unreference();
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags) override;
    HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2 *filter, void *context,
                             LPDDENUMMODESCALLBACK2 callback) override;
    HRESULT CreateSurface(DDSURFACEDESC2 *desc, IDirectDrawSurface7 **surface, IUnknown *outer) override;
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2 *identifier, DWORD flags) override;
    HRESULT GetDisplayMode(DDSURFACEDESC2 *mode) override;

    // This is the scripted driver description, holding its modes, devices and identifier. Objects
    // created here keep a reference to it, so it must outlive them.
    FakeDriver &driver;
    IDirect3D7 *direct3D() { return &direct3D_; }

private:
    class Direct3D final : public IDirect3D7 {
    public:
        explicit Direct3D(FakeDirectDraw &owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID iid, void **object) override { return owner_.QueryInterface(iid, object); }
        uint32_t AddRef() override { return owner_.AddRef(); }
        uint32_t Release() override
        {
            Log("Release() -> " + std::to_string(owner_.references_ - 1));
            return owner_.Unreference();
        }
        HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void *context) override;
        HRESULT EnumZBufferFormats(REFCLSID deviceGuid, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                   void *context) override;
        HRESULT CreateDevice(REFCLSID deviceGuid, IDirectDrawSurface7 *renderTarget,
                             IDirect3DDevice7 **device) override;
        HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC *desc, IDirect3DVertexBuffer7 **buffer,
                                   DWORD flags) override;

    private:
        // Logs under the Direct3D interface's own label instead of the DirectDraw object's label.
        void Log(const std::string &call) { owner_.graphics.log.Add(owner_.graphics.LabelOf(this) + "." + call); }
        void LogFailure(const std::string &call, HRESULT result);
        FakeDirectDraw &owner_;
    };

    const FakeDevice *DeviceDescription(REFCLSID guid) const;

    // A member, not a heap object, so its address is stable for the owner's lifetime and
    // direct3D() can return it.
    Direct3D direct3D_;
    uint32_t references_ = 1;
    HWND window_ = nullptr;
    // The mode used when the driver lists no 32-bit mode and SetDisplayMode is never called.
    DWORD width_ = 640;
    DWORD height_ = 480;
    DWORD bits_ = 32;
};

class FakeSurface final : public IDirectDrawSurface7, public FakeGraphics::Object {
public:
    // kind: primary, backbuffer, zbuffer, rendertarget, texture or system.
    FakeSurface(FakeGraphics &graphics, FakeDriver &driver, const std::string &kind, const DDSURFACEDESC2 &desc,
                FakeSurface *root);
    ~FakeSurface() override;

    HRESULT QueryInterface(REFIID iid, void **object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t Unreference();
    HRESULT AddAttachedSurface(IDirectDrawSurface7 *surface) override;
    HRESULT GetAttachedSurface(DDSCAPS2 *caps, IDirectDrawSurface7 **surface) override;
    HRESULT Flip(IDirectDrawSurface7 *target, DWORD flags) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC2 *desc) override;
    HRESULT IsLost() override;
    HRESULT Restore() override;
    HRESULT Lock(RECT *rect, DDSURFACEDESC2 *desc, DWORD flags, HANDLE event) override;
    HRESULT Unlock(RECT *rect) override;
    HRESULT GetDC(HDC *dc) override;
    HRESULT ReleaseDC(HDC dc) override;

    // Makes the lower levels of a mipmapped texture, or the chain's back buffer.
    void AddMember(FakeSurface *member) { members_.push_back(member); }
    const std::string &kind() const { return kind_; }
    // This is true for 3D-device surfaces such as render targets and back buffers, but never for
    // primaries. Callers that also accept primaries test the kind separately.
    bool renderable() const { return (desc_.ddsCaps.dwCaps & DDSCAPS_3DDEVICE) != 0 && kind_ != "primary"; }
    DWORD width() const { return desc_.dwWidth; }
    DWORD height() const { return desc_.dwHeight; }
    void MarkLost();

private:
    FakeDriver &driver_;
    std::string kind_;
    DDSURFACEDESC2 desc_;
    // Null for a chain root. For a back buffer or mip level, it points to the surface that owns it
    // and holds the shared count.
    FakeSurface *root_;
    int level_ = 0;
    // On the root, this lists the back buffer, or the mip levels from largest to smallest, and the
    // root deletes them.
    std::vector<FakeSurface *> members_;
    // The attached z-buffer, for which this surface holds one counted reference.
    FakeSurface *zBuffer_ = nullptr;
    uint32_t references_ = 1;
    // Rows of lPitch bytes, height rows in all. It stays empty for primaries.
    std::vector<uint8_t> memory_;
    bool locked_ = false;
    bool lost_ = false;
    // Set between GetDC and ReleaseDC. While it is set, Lock and further GetDC calls fail.
    bool dcOut_ = false;
    std::unique_ptr<SurfaceDC> dc_;
};

class FakeVertexBuffer final : public IDirect3DVertexBuffer7, public FakeGraphics::Object {
public:
    FakeVertexBuffer(FakeGraphics &graphics, FakeDriver &driver, const D3DVERTEXBUFFERDESC &desc, DWORD stride);

    HRESULT QueryInterface(REFIID iid, void **object) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override;
    uint32_t Unreference();
    HRESULT Lock(DWORD flags, void **data, DWORD *size) override;
    HRESULT Unlock() override;
    HRESULT Optimize(IDirect3DDevice7 *device, DWORD flags) override;
    HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC *desc) override;

    bool locked() const { return locked_; }
    DWORD vertexCount() const { return desc_.dwNumVertices; }
    // Raw bytes, dwNumVertices times the FVF stride. Tests read these to check what was written
    // under Lock.
    const std::vector<uint8_t> &vertices() const { return memory_; }

private:
    FakeDriver &driver_;
    D3DVERTEXBUFFERDESC desc_;
    uint32_t references_ = 1;
    std::vector<uint8_t> memory_;
    bool locked_ = false;
    bool optimized_ = false;
};
