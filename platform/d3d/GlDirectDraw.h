// The DirectDraw object of the OpenGL driver and its Direct3D interface (one
// object: QueryInterface moves between the two, and both count references
// together).
#pragma once

#include "platform/d3d/D3D7.h"

#include <vector>

class GlDisplay;

// Implements both DirectDraw 7 and Direct3D 7 with one reference count. The Direct3D side is a
// nested member object with no count of its own. The constructor is private, so instances come
// only through Create.
class GlDirectDraw final : public IDirectDraw7 {
public:
    static HRESULT Create(IDirectDraw7 **directDraw);

    HRESULT QueryInterface(REFIID iid, void **object) override;
    // Each AddRef, whether it comes through this interface or through the nested Direct3D one,
    // raises this single count.
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override;

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                           DWORD flags) override;
    HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2 *filter, void *context,
                             LPDDENUMMODESCALLBACK2 callback) override;
    HRESULT CreateSurface(DDSURFACEDESC2 *desc, IDirectDrawSurface7 **surface, IUnknown *outer) override;
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2 *identifier, DWORD flags) override;
    HRESULT GetDisplayMode(DDSURFACEDESC2 *mode) override;

    GlDisplay *display() const { return display_; }
    IDirect3D7 *direct3D() { return &direct3D_; }
    const D3DDEVICEDESC7 &deviceDesc() const { return deviceDesc_; }

private:
    // Holds a reference to its owner and forwards QueryInterface, AddRef and Release to it. A
    // caller holding only the Direct3D interface therefore keeps the whole object alive. Because
    // it is a member, its lifetime is exactly the owner's.
    class Direct3D final : public IDirect3D7 {
    public:
        explicit Direct3D(GlDirectDraw &owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID iid, void **object) override { return owner_.QueryInterface(iid, object); }
        uint32_t AddRef() override { return owner_.AddRef(); }
        uint32_t Release() override { return owner_.Release(); }
        HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void *context) override;
        HRESULT EnumZBufferFormats(REFCLSID deviceGuid, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                   void *context) override;
        HRESULT CreateDevice(REFCLSID deviceGuid, IDirectDrawSurface7 *renderTarget,
                             IDirect3DDevice7 **device) override;
        HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC *desc, IDirect3DVertexBuffer7 **buffer,
                                   DWORD flags) override;

    private:
        GlDirectDraw &owner_;
    };

    // Private, so Create is the only way in. The count starts at 1, so the object begins with one
    // reference, which Create hands to its caller.
    explicit GlDirectDraw(GlDisplay *display);
    ~GlDirectDraw() override;
    std::vector<DDSURFACEDESC2> DisplayModes() const;

    GlDisplay *display_;
    // direct3D() returns a pointer into this object. That pointer stays usable only as long as the
    // object is held through either interface.
    Direct3D direct3D_;
    // Starts at 1: the first reference belongs to the caller of Create.
    uint32_t references_ = 1;
    D3DDEVICEDESC7 deviceDesc_;
};
