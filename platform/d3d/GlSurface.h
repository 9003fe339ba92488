// A DirectDraw surface of the OpenGL driver. What it holds follows its caps:
//   primary with a flipping chain — no pixels of its own; owns the back buffer
//     and presents it on Flip;
//   back buffer (and a primary without a chain) — a colour texture of the
//     display mode's size with its framebuffer, or a multisample colour buffer
//     when antialiasing was hinted;
//   texture (video memory) — a colour texture, each mip level a surface of
//     its own that shares the texture; with 3DDEVICE caps a render target;
//   z-buffer — a depth renderbuffer, attached to a target's framebuffer;
//   system memory — plain memory, which Lock hands out.
// Rows are stored top row first everywhere, as DirectDraw lays them out.
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3d/GlApi.h"
#include "platform/d3d/GlFormats.h"
#include "platform/d3d/SurfaceDC.h"

#include <memory>
#include <vector>

class GlDisplay;

enum class SurfaceKind { Primary, BackBuffer, Texture, ZBuffer, SystemMemory };

class GlSurface final : public IDirectDrawSurface7 {
public:
    // Validates desc and creates the surface with everything it owns.
    static HRESULT Create(GlDisplay *display, const DDSURFACEDESC2 &desc, GlSurface **surface);

    HRESULT QueryInterface(REFIID iid, void **object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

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

    SurfaceKind kind() const { return kind_; }
    DWORD width() const { return desc_.dwWidth; }
    DWORD height() const { return desc_.dwHeight; }
    DWORD caps() const { return desc_.ddsCaps.dwCaps; }
    const ColorFormat *colorFormat() const { return color_; }
    bool multisampled() const { return samples_ > 1; }
    bool locked() const { return locked_; }

    // A colour surface the device can render into (3DDEVICE caps, own pixels).
    bool IsRenderTarget() const;
    // A texture the device can sample: the top level of a video-memory texture.
    bool IsSampleable() const { return kind_ == SurfaceKind::Texture && root_ == nullptr; }
    GLuint texture() const { return texture_; }
    GlSurface *zBuffer() const { return zBuffer_; }
    // The framebuffer that renders into this surface and its z-buffer.
    GLuint Framebuffer();
    // Copies the whole surface into memory, rows of pitch bytes, in its own format.
    void ReadPixels(void *memory, DWORD pitch);
    // Copies the whole surface into memory as RGBA bytes, rows of pitch bytes.
    void ReadRgba(void *memory, DWORD pitch);
    // The surface's framebuffer with single-sample colour, to read or blit from.
    GLuint ResolvedFramebuffer();

    void MarkLost();

private:
    GlSurface(GlDisplay *display, SurfaceKind kind, const DDSURFACEDESC2 &desc);
    ~GlSurface() override;
    HRESULT CreateStorage(int samples);
    HRESULT CreateChain(DWORD count);
    HRESULT CreateMipLevels(DWORD count);
    GLuint ColorSourceTexture();
    void UploadLockedRect();
    // Sends the locked rectangle to the bound texture.
    void SendLockedRect();
    void AllocateDepth(int samples);

    GlDisplay *display_;
    SurfaceKind kind_;
    DDSURFACEDESC2 desc_;
    uint32_t references_ = 1;
    GlSurface *root_ = nullptr;                     // set on chain members and lower mip levels
    std::vector<GlSurface *> members_;              // back buffer or lower mip levels, owned
    const ColorFormat *color_ = nullptr;
    const DepthFormat *depth_ = nullptr;
    int level_ = 0;
    int samples_ = 0;

    GLuint texture_ = 0;           // colour texture (shared by the levels of a mipmapped texture)
    GLuint colorBuffer_ = 0;       // multisample colour
    GLuint depthBuffer_ = 0;
    GLuint framebuffer_ = 0;
    bool framebufferStale_ = true; // attachments changed since the framebuffer was built
    GLuint resolveTexture_ = 0;    // single-sample copy of multisample colour
    GLuint resolveFramebuffer_ = 0;
    GlSurface *zBuffer_ = nullptr;

    std::vector<uint8_t> memory_;  // pixels of a system-memory surface, or of a lock
    bool locked_ = false;
    RECT lockRect_{};
    DWORD lockFlags_ = 0;
    bool lost_ = false;
    std::unique_ptr<SurfaceDC> dc_;
    bool dcOut_ = false;

    friend class GlSurfaceDC;
};
