/*
 * Implements the fake DirectDraw 7 object, its nested Direct3D 7 interface, its surfaces and its
 * vertex buffers. Each call writes a line through Log, or through LogFailure with the HRESULT.
 * Most calls that can fail first ask graphics.ShouldFail whether a scripted failure applies to
 * their FakeStep and driver. FakeDirectDraw keeps the display mode that primary surfaces and
 * default pixel formats copy. Surfaces form chains: a root owns its back buffer or lower mip
 * levels, which share the root's reference count, and a surface can hold one counted reference to
 * an attached z-buffer.
 */
#include "support/FakeObjects.h"

#include "platform/d3d/VertexFormat.h"
#include "platform/win/Window.h"

#include <cstdio>
#include <cstring>

namespace {

// The 16-byte buffer fits "0x" plus the eight hex digits of the largest DWORD and the terminator.
std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Formats sizes for log lines, for example 640 and 480 give "640x480".
std::string Size(DWORD width, DWORD height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Depth formats use the z-buffer depth and all others use the RGB bit count, rounded up to whole
// bytes: 24 bits give 3 and 15 bits give 2. A count of 0 falls back to 4 bytes, so pitch and lock
// offsets are never zero.
DWORD BytesPerPixel(const DDPIXELFORMAT &format)
{
    DWORD bits = (format.dwFlags & DDPF_ZBUFFER) != 0 ? format.dwZBufferBitDepth : format.dwRGBBitCount;
    return bits == 0 ? 4 : (bits + 7) / 8;
}

// Device context handed out by FakeSurface::GetDC. It records text calls in the owning surface's
// log instead of drawing.
class FakeDC final : public SurfaceDC {
public:
    explicit FakeDC(FakeGraphics::Object &surface) : surface_(surface) {}
    COLORREF SetTextColor(COLORREF color) override
    {
        char text[48];
        std::snprintf(text, sizeof text, "SetTextColor(0x%08X)", color);
        surface_.Log(text);
        // Forwards to the base class after logging, so the base still keeps the colour and returns
        // the previous one.
        return SurfaceDC::SetTextColor(color);
    }
    int SetBkMode(int mode) override
    {
        surface_.Log("SetBkMode(" + std::to_string(mode) + ")");
        return SurfaceDC::SetBkMode(mode);
    }
    // Only logs, using the name ExtTextOutA, and reports success. The string is built from an
    // explicit length, so the text need not be NUL-terminated.
    bool DrawText(int x, int y, const char *text, UINT length) override
    {
        surface_.Log("ExtTextOutA(" + std::to_string(x) + ", " + std::to_string(y) + ", \"" +
                     std::string(text, length) + "\")");
        return true;
    }
    // GetDC calls this on every hand-out, so a reused context starts each time with colour 0 and
    // opaque background.
    void Reset()
    {
        textColor_ = 0;
        backgroundMode_ = OPAQUE;
    }

private:
    FakeGraphics::Object &surface_;
};

} // namespace

// ---------------------------------------------------------------- DirectDraw

FakeDirectDraw::FakeDirectDraw(FakeGraphics &owner, FakeDriver &description)
    : FakeGraphics::Object(owner, static_cast<IDirectDraw7 *>(this), "ddraw"), driver(description), direct3D_(*this)
{
    // Registered before Label is called, so label() already holds this object's own label when the
    // Direct3D side is named.
    graphics.Register(this);
    // substr(5) keeps what follows the five characters of "ddraw", so the Direct3D interface
    // shares this object's suffix under a "d3d" prefix.
    graphics.Label(&direct3D_, "d3d" + label().substr(5));
    // The starting mode is the first listed 32-bit mode. If there is none, the 640x480 defaults
    // from the header stay.
    for (const DDSURFACEDESC2 &mode : driver.modes)
        if (mode.ddpfPixelFormat.dwRGBBitCount == 32) {
            width_ = mode.dwWidth;
            height_ = mode.dwHeight;
            break;
        }
}

uint32_t FakeDirectDraw::Release()
{
    // Logs the count the object will have after this release. Unreference does the actual
    // decrement.
    Log("Release() -> " + std::to_string(references_ - 1));
    return Unreference();
}

uint32_t FakeDirectDraw::Unreference()
{
    // This one count also covers the nested Direct3D interface, whose AddRef and Release forward
    // here. The DirectDraw object and its Direct3D side therefore die together, when the last
    // reference from either goes.
    uint32_t count = --references_;
    if (count == 0)
        delete this;
    return count;
}

HRESULT FakeDirectDraw::QueryInterface(REFIID iid, void **object)
{
    if (object == nullptr)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    // Both supported interfaces come from this one object, so each success adds a reference to the
    // shared count. An unknown IID returns E_NOINTERFACE without adding one.
    if (iid == IID_IDirectDraw7) {
        Log("QueryInterface(IDirectDraw7)");
        *object = static_cast<IDirectDraw7 *>(this);
    } else if (iid == IID_IDirect3D7) {
        HRESULT result = DD_OK;
        if (graphics.ShouldFail(FakeStep::QueryDirect3D, &driver, &result)) {
            LogFailure("QueryInterface(IDirect3D7)", result);
            return result;
        }
        Log("QueryInterface(IDirect3D7)");
        *object = static_cast<IDirect3D7 *>(&direct3D_);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return DD_OK;
}

HRESULT FakeDirectDraw::SetCooperativeLevel(HWND window, DWORD flags)
{
    std::string call = std::string("SetCooperativeLevel(") + (window != nullptr ? "window" : "null") + ", " +
                       Hex(flags) + ")";
    HRESULT result = DD_OK;
    if (graphics.ShouldFail(FakeStep::SetCooperativeLevel, &driver, &result)) {
        LogFailure(call, result);
        return result;
    }
    Log(call);
    // The window is stored only on success. SetDisplayMode later resizes this window's back
    // buffer.
    window_ = window;
    return DD_OK;
}

HRESULT FakeDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags)
{
    std::string call = "SetDisplayMode(" + std::to_string(width) + ", " + std::to_string(height) + ", " +
                       std::to_string(bitsPerPixel) + ", " + std::to_string(refreshRate) + ", " +
                       std::to_string(flags) + ")";
    // This is the code returned when the requested mode is not in the driver's list. A scripted
    // failure returns whatever ShouldFail leaves in result.
    HRESULT result = DDERR_INVALIDMODE;
    bool listed = false;
    // A mode matches on width, height and bit depth only. The refresh rate and flags are ignored,
    // so 800x600x32 at any rate is accepted if 800x600x32 is listed.
    for (const DDSURFACEDESC2 &mode : driver.modes)
        listed = listed || (mode.dwWidth == width && mode.dwHeight == height &&
                            mode.ddpfPixelFormat.dwRGBBitCount == bitsPerPixel);
    if (graphics.ShouldFail(FakeStep::SetDisplayMode, &driver, &result) || !listed) {
        LogFailure(call, result);
        return result;
    }
    Log(call);
    width_ = width;
    height_ = height;
    bits_ = bitsPerPixel;
    // Keeps the window's back-buffer size equal to the new mode, but only if SetCooperativeLevel
    // gave a window.
    if (window_ != nullptr) {
        window_->backBufferWidth = static_cast<int>(width);
        window_->backBufferHeight = static_cast<int>(height);
    }
    return DD_OK;
}

HRESULT FakeDirectDraw::EnumDisplayModes(DWORD flags, DDSURFACEDESC2 *, void *context,
                                         LPDDENUMMODESCALLBACK2 callback)
{
    std::string call = "EnumDisplayModes(" + std::to_string(flags) + ")";
    HRESULT result = DD_OK;
    if (graphics.ShouldFail(FakeStep::EnumDisplayModes, &driver, &result)) {
        LogFailure(call, result);
        return result;
    }
    Log(call);
    // Each mode is passed as a copy, so the callback can change its argument without altering the
    // driver's list. The filter argument is ignored.
    for (DDSURFACEDESC2 mode : driver.modes)
        if (callback(&mode, context) == DDENUMRET_CANCEL)
            break;
    return DD_OK;
}

HRESULT FakeDirectDraw::CreateSurface(DDSURFACEDESC2 *desc, IDirectDrawSurface7 **surface, IUnknown *)
{
    if (desc == nullptr || surface == nullptr)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    // Without DDSD_CAPS the caps count as 0, which makes the surface a texture.
    DWORD caps = (desc->dwFlags & DDSD_CAPS) != 0 ? desc->ddsCaps.dwCaps : 0;
    std::string kind;
    FakeStep step;
    // The first matching bit decides the kind, in this order: primary, z-buffer, system memory, 3D
    // device, texture. For example, TEXTURE|3DDEVICE gives "rendertarget", and
    // SYSTEMMEMORY|3DDEVICE gives "system".
    if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) {
        kind = "primary";
        step = FakeStep::CreatePrimary;
    } else if ((caps & DDSCAPS_ZBUFFER) != 0) {
        kind = "zbuffer";
        step = FakeStep::CreateZBuffer;
    } else if ((caps & DDSCAPS_SYSTEMMEMORY) != 0) {
        kind = "system";
        step = FakeStep::CreateSystemMemorySurface;
    } else if ((caps & DDSCAPS_3DDEVICE) != 0) {
        kind = "rendertarget";
        step = FakeStep::CreateRenderTarget;
    } else {
        kind = "texture";
        step = FakeStep::CreateTexture;
    }
    DDSURFACEDESC2 made = *desc;
    made.dwSize = sizeof made;
    made.dwFlags |= DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    made.ddsCaps.dwCaps = caps;
    // A primary always takes the current display mode's size and format. Other kinds keep their
    // requested format, and get the mode's format only when none was given.
    if (kind == "primary") {
        made.dwWidth = width_;
        made.dwHeight = height_;
        made.ddpfPixelFormat = FakeMode(width_, height_, bits_).ddpfPixelFormat;
    } else if ((desc->dwFlags & DDSD_PIXELFORMAT) == 0) {
        made.ddpfPixelFormat = FakeMode(width_, height_, bits_).ddpfPixelFormat;
    }
    std::string call = "CreateSurface(" + kind + " " + Size(made.dwWidth, made.dwHeight) + ")";
    HRESULT result = DD_OK;
    // Primaries need no size. Every other kind must give both DDSD_WIDTH and DDSD_HEIGHT with
    // nonzero values, otherwise it fails with DDERR_INVALIDPARAMS.
    bool sized = kind == "primary" || ((desc->dwFlags & DDSD_WIDTH) != 0 && (desc->dwFlags & DDSD_HEIGHT) != 0 &&
                                       desc->dwWidth > 0 && desc->dwHeight > 0);
    if (!sized)
        result = DDERR_INVALIDPARAMS;
    if (graphics.ShouldFail(step, &driver, &result) || !sized) {
        LogFailure(call, result);
        return result;
    }
    auto *created = new FakeSurface(graphics, driver, kind, made, nullptr);
    // A flipping primary gets one back buffer as its only member. The back buffer is renderable
    // and shares the primary's reference count.
    if (kind == "primary" && (caps & DDSCAPS_FLIP) != 0) {
        DDSURFACEDESC2 back = made;
        back.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE |
                              DDSCAPS_VIDEOMEMORY;
        created->AddMember(new FakeSurface(graphics, driver, "backbuffer", back, created));
    }
    if (kind == "texture" && (caps & DDSCAPS_MIPMAP) != 0) {
        // The requested count includes the top level. With width 64 and a count of 4, members are
        // made at 32, 16 and 8. The size stops at 1 instead of reaching 0.
        DWORD levels = (desc->dwFlags & DDSD_MIPMAPCOUNT) != 0 ? desc->dwMipMapCount : 1;
        for (DWORD level = 1; level < levels; ++level) {
            DDSURFACEDESC2 lower = made;
            lower.dwWidth = made.dwWidth >> level > 0 ? made.dwWidth >> level : 1;
            lower.dwHeight = made.dwHeight >> level > 0 ? made.dwHeight >> level : 1;
            lower.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
            created->AddMember(new FakeSurface(graphics, driver, "texture", lower, created));
        }
    }
    Log(call + " -> " + created->label());
    *surface = created;
    return DD_OK;
}

HRESULT FakeDirectDraw::GetDeviceIdentifier(DDDEVICEIDENTIFIER2 *identifier, DWORD flags)
{
    std::string call = "GetDeviceIdentifier(" + std::to_string(flags) + ")";
    HRESULT result = DD_OK;
    if (identifier == nullptr)
        return DDERR_INVALIDPARAMS;
    if (graphics.ShouldFail(FakeStep::GetDeviceIdentifier, &driver, &result)) {
        LogFailure(call, result);
        return result;
    }
    Log(call);
    *identifier = driver.identifier;
    return DD_OK;
}

HRESULT FakeDirectDraw::GetDisplayMode(DDSURFACEDESC2 *mode)
{
    if (mode == nullptr)
        return DDERR_INVALIDPARAMS;
    Log("GetDisplayMode()");
    *mode = FakeMode(width_, height_, bits_);
    return DD_OK;
}

void FakeDirectDraw::Direct3D::LogFailure(const std::string &call, HRESULT result)
{
    char code[32];
    std::snprintf(code, sizeof code, " -> FAILED 0x%08X", static_cast<unsigned>(result));
    Log(call + code);
}

const FakeDevice *FakeDirectDraw::DeviceDescription(REFCLSID guid) const
{
    // Devices are matched by GUID. The returned pointer points into driver.devices, so it is valid
    // only while that list is unchanged.
    for (const FakeDevice &device : driver.devices)
        if (device.desc.deviceGUID == guid)
            return &device;
    return nullptr;
}

HRESULT FakeDirectDraw::Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void *context)
{
    HRESULT result = D3D_OK;
    if (owner_.graphics.ShouldFail(FakeStep::EnumDevices, &owner_.driver, &result)) {
        LogFailure("EnumDevices()", result);
        return result;
    }
    Log("EnumDevices()");
    // A copy: the callback may make objects that log and look at the descriptions.
    std::vector<FakeDevice> devices = owner_.driver.devices;
    for (FakeDevice &device : devices) {
        // The callback takes mutable char pointers, so the strings are copied into NUL-terminated
        // buffers that live for the call. The descriptor is copied as well.
        std::vector<char> description(device.description.begin(), device.description.end());
        std::vector<char> name(device.name.begin(), device.name.end());
        description.push_back('\0');
        name.push_back('\0');
        D3DDEVICEDESC7 desc = device.desc;
        if (callback(description.data(), name.data(), &desc, context) == D3DENUMRET_CANCEL)
            break;
    }
    return D3D_OK;
}

HRESULT FakeDirectDraw::Direct3D::EnumZBufferFormats(REFCLSID deviceGuid, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                                     void *context)
{
    const FakeDevice *device = owner_.DeviceDescription(deviceGuid);
    // An unknown device GUID reports DDERR_INVALIDPARAMS. A scripted failure reports whatever
    // ShouldFail leaves in result.
    HRESULT result = DDERR_INVALIDPARAMS;
    if (device == nullptr || owner_.graphics.ShouldFail(FakeStep::EnumZBufferFormats, &owner_.driver, &result)) {
        LogFailure("EnumZBufferFormats()", result);
        return result;
    }
    Log("EnumZBufferFormats()");
    for (DDPIXELFORMAT format : device->zBufferFormats)
        if (callback(&format, context) == D3DENUMRET_CANCEL)
            break;
    return D3D_OK;
}

HRESULT FakeDirectDraw::Direct3D::CreateDevice(REFCLSID deviceGuid, IDirectDrawSurface7 *renderTarget,
                                               IDirect3DDevice7 **device)
{
    if (device == nullptr)
        return DDERR_INVALIDPARAMS;
    *device = nullptr;
    const FakeDevice *description = owner_.DeviceDescription(deviceGuid);
    // Only FakeSurface targets can work. dynamic_cast gives null for any other surface, and that
    // makes the call fail.
    auto *target = dynamic_cast<FakeSurface *>(renderTarget);
    std::string call = "CreateDevice(" + (description != nullptr ? description->name : std::string("?")) + ", " +
                       owner_.graphics.LabelOf(renderTarget) + ")";
    HRESULT result = DDERR_INVALIDPARAMS;
    // renderable() excludes primaries, so a primary is allowed as a target on its own terms.
    bool usable = description != nullptr && target != nullptr &&
                  (target->renderable() || target->kind() == "primary");
    if (owner_.graphics.ShouldFail(FakeStep::CreateDevice, &owner_.driver, &result) || !usable) {
        LogFailure(call, result);
        return result;
    }
    auto *created = new RecordingDevice(owner_.graphics, owner_, *description, target);
    Log(call + " -> " + created->label());
    *device = created;
    return D3D_OK;
}

HRESULT FakeDirectDraw::Direct3D::CreateVertexBuffer(D3DVERTEXBUFFERDESC *desc, IDirect3DVertexBuffer7 **buffer,
                                                     DWORD flags)
{
    if (desc == nullptr || buffer == nullptr)
        return DDERR_INVALIDPARAMS;
    *buffer = nullptr;
    std::string call = "CreateVertexBuffer(fvf " + Hex(desc->dwFVF) + ", " + std::to_string(desc->dwNumVertices) +
                       " vertices, caps " + Hex(desc->dwCaps) + ", " + std::to_string(flags) + ")";
    VertexLayout layout{};
    HRESULT result = D3DERR_INVALIDVERTEXFORMAT;
    // The stride comes from DescribeVertexFormat, and the buffer holds dwNumVertices times that
    // stride in bytes. An unknown FVF or zero vertices fails with D3DERR_INVALIDVERTEXFORMAT.
    bool valid = DescribeVertexFormat(desc->dwFVF, &layout) && desc->dwNumVertices > 0;
    if (owner_.graphics.ShouldFail(FakeStep::CreateVertexBuffer, &owner_.driver, &result) || !valid) {
        LogFailure(call, result);
        return result;
    }
    auto *created = new FakeVertexBuffer(owner_.graphics, owner_.driver, *desc, layout.stride);
    Log(call + " -> " + created->label());
    *buffer = created;
    return D3D_OK;
}

// ---------------------------------------------------------------- surfaces

FakeSurface::FakeSurface(FakeGraphics &owner, FakeDriver &driver, const std::string &kind,
                         const DDSURFACEDESC2 &desc, FakeSurface *root)
    : FakeGraphics::Object(owner, static_cast<IDirectDrawSurface7 *>(this), kind), driver_(driver), kind_(kind), desc_(desc), root_(root)
{
    // Only chain roots register with graphics. A member's lifetime belongs to its root.
    if (root_ == nullptr)
        graphics.Register(this);
    else if (kind_ == "texture")
        level_ = static_cast<int>(root_->members_.size()) + 1;
    // The pitch is rounded up to a multiple of 4 bytes. Width 5 at 24 bits gives 15 bytes, which
    // becomes 16.
    DWORD pitch = desc_.dwWidth * BytesPerPixel(desc_.ddpfPixelFormat);
    desc_.lPitch = static_cast<LONG>((pitch + 3u) & ~3u);
    desc_.dwFlags |= DDSD_PITCH;
    // Primaries get no pixel memory, so Lock on a primary fails.
    if (kind_ != "primary")
        memory_.assign(static_cast<size_t>(desc_.lPitch) * desc_.dwHeight, 0);
}

FakeSurface::~FakeSurface()
{
    // The root deletes its members directly. Their own references_ counters are never used.
    for (FakeSurface *member : members_)
        delete member;
    // The attached z-buffer's reference is dropped here, except while graphics.tearingDown() is
    // true.
    if (zBuffer_ != nullptr && !graphics.tearingDown())
        zBuffer_->Unreference();
}

HRESULT FakeSurface::QueryInterface(REFIID, void **object)
{
    if (object != nullptr)
        *object = nullptr;
    return E_NOINTERFACE;
}

uint32_t FakeSurface::AddRef()
{
    // Members forward to the root, so the whole chain shares one count.
    return root_ != nullptr ? root_->AddRef() : ++references_;
}

uint32_t FakeSurface::Release()
{
    // The logged count is the root's, because that is the counter Unreference will decrement.
    const FakeSurface *owner = root_ != nullptr ? root_ : this;
    Log("Release() -> " + std::to_string(owner->references_ - 1));
    return Unreference();
}

uint32_t FakeSurface::Unreference()
{
    if (root_ != nullptr)
        return root_->Unreference();
    uint32_t count = --references_;
    if (count == 0)
        delete this;
    return count;
}

HRESULT FakeSurface::AddAttachedSurface(IDirectDrawSurface7 *surface)
{
    auto *z = dynamic_cast<FakeSurface *>(surface);
    std::string call = "AddAttachedSurface(" + graphics.LabelOf(surface) + ")";
    HRESULT result = DDERR_CANNOTATTACHSURFACE;
    // Only a FakeSurface of kind "zbuffer" can be attached, and only to a renderable surface or a
    // primary. A surface that already has a z-buffer fails with DDERR_SURFACEALREADYATTACHED.
    bool attachable = z != nullptr && z->kind_ == "zbuffer" && (renderable() || kind_ == "primary");
    if (zBuffer_ != nullptr)
        result = DDERR_SURFACEALREADYATTACHED;
    if (graphics.ShouldFail(FakeStep::AddAttachedSurface, &driver_, &result) || !attachable || zBuffer_ != nullptr) {
        LogFailure(call, result);
        return result;
    }
    Log(call);
    // The surface keeps its own reference to the z-buffer, which the destructor gives up.
    z->AddRef();
    zBuffer_ = z;
    return DD_OK;
}

HRESULT FakeSurface::GetAttachedSurface(DDSCAPS2 *caps, IDirectDrawSurface7 **surface)
{
    if (caps == nullptr || surface == nullptr)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    std::string call = "GetAttachedSurface(" + Hex(caps->dwCaps) + ")";
    HRESULT result = DDERR_NOTFOUND;
    FakeSurface *found = nullptr;
    if ((caps->dwCaps & DDSCAPS_ZBUFFER) != 0)
        found = zBuffer_;
    else if ((caps->dwCaps & DDSCAPS_BACKBUFFER) != 0 && kind_ == "primary" && !members_.empty())
        found = members_[0];
    else if ((caps->dwCaps & DDSCAPS_MIPMAP) != 0 && kind_ == "texture") {
        const FakeSurface *top = root_ != nullptr ? root_ : this;
        if (static_cast<size_t>(level_) < top->members_.size())
            found = top->members_[static_cast<size_t>(level_)];
    }
    if (graphics.ShouldFail(FakeStep::GetAttachedSurface, &driver_, &result) || found == nullptr) {
        LogFailure(call, result);
        return result;
    }
    Log(call + " -> " + found->label());
    // Only a returned z-buffer gets an added reference. A back buffer or mip level is returned
    // without one.
    if (found == zBuffer_)
        found->AddRef();
    *surface = found;
    return DD_OK;
}

// Marks this surface, its members and its own z-buffer as lost. A member's z-buffer is reached
// only through the member's own MarkLost call.
void FakeSurface::MarkLost()
{
    lost_ = true;
    for (FakeSurface *member : members_)
        member->MarkLost();
    if (zBuffer_ != nullptr)
        zBuffer_->lost_ = true;
}

HRESULT FakeSurface::Flip(IDirectDrawSurface7 *target, DWORD flags)
{
    std::string call = "Flip(" + graphics.LabelOf(target) + ", " + std::to_string(flags) + ")";
    HRESULT result = DDERR_NOTFLIPPABLE;
    bool flippable = kind_ == "primary" && !members_.empty();
    if (lost_)
        result = DDERR_SURFACELOST;
    if (graphics.ShouldFail(FakeStep::Flip, &driver_, &result) || !flippable || lost_) {
        // A loss, whether real or scripted, marks the whole flip chain lost, including the
        // z-buffer attached to the back buffer.
        if (result == DDERR_SURFACELOST) {
            MarkLost();
            if (!members_.empty() && members_[0]->zBuffer_ != nullptr)
                members_[0]->zBuffer_->lost_ = true;
        }
        LogFailure(call, result);
        return result;
    }
    Log(call);
    return DD_OK;
}

HRESULT FakeSurface::GetSurfaceDesc(DDSURFACEDESC2 *desc)
{
    if (desc == nullptr)
        return DDERR_INVALIDPARAMS;
    Log("GetSurfaceDesc()");
    *desc = desc_;
    return DD_OK;
}

HRESULT FakeSurface::IsLost()
{
    Log(std::string("IsLost()") + (lost_ ? " -> lost" : ""));
    return lost_ ? DDERR_SURFACELOST : DD_OK;
}

HRESULT FakeSurface::Restore()
{
    Log("Restore()");
    // Clears the flag on this surface and its direct members. An attached z-buffer stays lost
    // until it is restored itself.
    lost_ = false;
    for (FakeSurface *member : members_)
        member->lost_ = false;
    return DD_OK;
}

HRESULT FakeSurface::Lock(RECT *rect, DDSURFACEDESC2 *desc, DWORD flags, HANDLE)
{
    std::string area = rect != nullptr ? std::to_string(rect->left) + " " + std::to_string(rect->top) + " " +
                                             std::to_string(rect->right) + " " + std::to_string(rect->bottom)
                                       : std::string("all");
    std::string call = "Lock(" + area + ", " + Hex(flags) + ")";
    HRESULT result = DDERR_SURFACEBUSY;
    // The rectangle's right and bottom edges are exclusive: on a 64x64 surface, {0, 0, 64, 64} is
    // valid and {0, 0, 65, 64} is not.
    bool inside = rect == nullptr || (rect->left >= 0 && rect->top >= 0 && rect->left < rect->right &&
                                      rect->top < rect->bottom && static_cast<DWORD>(rect->right) <= desc_.dwWidth &&
                                      static_cast<DWORD>(rect->bottom) <= desc_.dwHeight);
    // A bad rectangle or a surface with no memory reports DDERR_INVALIDPARAMS. An existing lock or
    // an outstanding DC keeps the default DDERR_SURFACEBUSY.
    if (!inside || memory_.empty())
        result = DDERR_INVALIDPARAMS;
    if (desc == nullptr || graphics.ShouldFail(FakeStep::LockSurface, &driver_, &result) || locked_ || dcOut_ ||
        !inside || memory_.empty()) {
        LogFailure(call, result);
        return result;
    }
    Log(call);
    locked_ = true;
    *desc = desc_;
    desc->dwFlags |= DDSD_LPSURFACE;
    // The pointer is moved to the rectangle's top-left corner. For example, top 2 and left 3 on a
    // 32-bit surface with pitch 256 gives 2*256 + 3*4 = 524.
    size_t offset = rect == nullptr ? 0
                                    : static_cast<size_t>(rect->top) * desc_.lPitch +
                                          static_cast<size_t>(rect->left) * BytesPerPixel(desc_.ddpfPixelFormat);
    desc->lpSurface = memory_.data() + offset;
    return DD_OK;
}

HRESULT FakeSurface::Unlock(RECT *)
{
    if (!locked_) {
        LogFailure("Unlock()", DDERR_NOTLOCKED);
        return DDERR_NOTLOCKED;
    }
    Log("Unlock()");
    locked_ = false;
    return DD_OK;
}

HRESULT FakeSurface::GetDC(HDC *dc)
{
    if (dc == nullptr)
        return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    HRESULT result = DDERR_DCALREADYCREATED;
    // GetDC and Lock exclude each other. A second GetDC before ReleaseDC also fails.
    if (graphics.ShouldFail(FakeStep::GetDC, &driver_, &result) || dcOut_ || locked_) {
        LogFailure("GetDC()", result);
        return result;
    }
    Log("GetDC()");
    // One context object is made lazily and reused for every GetDC on this surface.
    if (!dc_)
        dc_ = std::make_unique<FakeDC>(*this);
    static_cast<FakeDC *>(dc_.get())->Reset();
    dcOut_ = true;
    *dc = ToHdc(dc_.get());
    return DD_OK;
}

HRESULT FakeSurface::ReleaseDC(HDC dc)
{
    // Rejects a release when no DC is out, or when the handle does not map back to this surface's
    // context.
    if (!dcOut_ || FromHdc(dc) != dc_.get()) {
        LogFailure("ReleaseDC()", DDERR_INVALIDPARAMS);
        return DDERR_INVALIDPARAMS;
    }
    Log("ReleaseDC()");
    dcOut_ = false;
    return DD_OK;
}

// ---------------------------------------------------------------- vertex buffers

FakeVertexBuffer::FakeVertexBuffer(FakeGraphics &owner, FakeDriver &driver, const D3DVERTEXBUFFERDESC &desc,
                                   DWORD stride)
    : FakeGraphics::Object(owner, static_cast<IDirect3DVertexBuffer7 *>(this), "vb"), driver_(driver), desc_(desc),
      memory_(static_cast<size_t>(desc.dwNumVertices) * stride, 0)
{
    graphics.Register(this);
}

uint32_t FakeVertexBuffer::Release()
{
    Log("Release() -> " + std::to_string(references_ - 1));
    return Unreference();
}

uint32_t FakeVertexBuffer::Unreference()
{
    uint32_t count = --references_;
    if (count == 0)
        delete this;
    return count;
}

HRESULT FakeVertexBuffer::QueryInterface(REFIID, void **object)
{
    if (object != nullptr)
        *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT FakeVertexBuffer::Lock(DWORD flags, void **data, DWORD *size)
{
    if (data == nullptr)
        return DDERR_INVALIDPARAMS;
    *data = nullptr;
    std::string call = "Lock(" + Hex(flags) + ")";
    // An optimized buffer reports D3DERR_VERTEXBUFFEROPTIMIZED ahead of any lock state. Otherwise
    // a second lock reports D3DERR_VERTEXBUFFERLOCKED.
    HRESULT result = optimized_ ? D3DERR_VERTEXBUFFEROPTIMIZED : D3DERR_VERTEXBUFFERLOCKED;
    if (graphics.ShouldFail(FakeStep::LockVertexBuffer, &driver_, &result) || optimized_ || locked_) {
        LogFailure(call, result);
        return result;
    }
    Log(call);
    locked_ = true;
    *data = memory_.data();
    if (size != nullptr)
        *size = static_cast<DWORD>(memory_.size());
    return D3D_OK;
}

HRESULT FakeVertexBuffer::Unlock()
{
    HRESULT result = DDERR_NOTLOCKED;
    if (graphics.ShouldFail(FakeStep::UnlockVertexBuffer, &driver_, &result) || !locked_) {
        LogFailure("Unlock()", result);
        return result;
    }
    Log("Unlock()");
    locked_ = false;
    return D3D_OK;
}

HRESULT FakeVertexBuffer::Optimize(IDirect3DDevice7 *, DWORD flags)
{
    Log("Optimize(" + std::to_string(flags) + ")");
    // A locked buffer cannot be optimized. Once optimized, it can never be locked again, because
    // nothing clears optimized_.
    if (locked_)
        return D3DERR_VERTEXBUFFERLOCKED;
    optimized_ = true;
    desc_.dwCaps |= D3DVBCAPS_OPTIMIZED;
    return D3D_OK;
}

HRESULT FakeVertexBuffer::GetVertexBufferDesc(D3DVERTEXBUFFERDESC *desc)
{
    if (desc == nullptr)
        return DDERR_INVALIDPARAMS;
    Log("GetVertexBufferDesc()");
    *desc = desc_;
    return D3D_OK;
}
