/*
 * Builds DirectDraw surfaces on OpenGL objects. Create checks the description, picks a SurfaceKind
 * and gives it storage: a texture, a multisample renderbuffer for an antialiased back buffer, a
 * depth renderbuffer, or zeroed memory for system-memory surfaces. Back buffers and mip levels are
 * members owned by their root, which forwards their reference counting to itself and deletes them
 * in its destructor; mip levels also share its texture. Render targets get a framebuffer, built in
 * Framebuffer and rebuilt after a z-buffer is attached; ResolvedFramebuffer and ColorSourceTexture
 * blit multisampled pixels into a plain texture before they are read.
 */
#include "platform/d3d/GlSurface.h"

#include "platform/d3d/DriverObject.h"
#include "platform/d3d/GlDisplay.h"

#include <algorithm>

namespace {

// System-memory surfaces are plain memory, not textures, so they are bounded by this side rather
// than by the texture limit.
constexpr DWORD kSystemMemoryMaxSide = 16384;
constexpr DWORD kVideoCaps = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;

// Counts halvings of the longer side down to 1: 256 x 64 gives 256, 128, ..., 1, that is 9 levels.
DWORD FullMipCount(DWORD width, DWORD height)
{
    DWORD count = 1;
    for (DWORD side = std::max(width, height); side > 1; side >>= 1)
        ++count;
    return count;
}

bool HasSize(const DDSURFACEDESC2 &desc)
{
    return (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) == (DDSD_WIDTH | DDSD_HEIGHT) &&
           desc.dwWidth > 0 && desc.dwHeight > 0;
}

#ifndef VELTRA_GLES
struct ClientLayout {
    GLenum format;
    GLenum type;
    DWORD pixelBytes;
};

// Copies level of texture into memory, rows of pitch bytes, in layout.
void ReadTexture(GlState &state, GLuint texture, int level, ClientLayout layout, void *memory, DWORD pitch)
{
    state.BindTextureForUpload(texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / layout.pixelBytes));
    glGetTexImage(GL_TEXTURE_2D, level, layout.format, layout.type, memory);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}
#endif

} // namespace

GlSurface::GlSurface(GlDisplay *display, SurfaceKind kind, const DDSURFACEDESC2 &desc)
    : display_(display), kind_(kind), desc_(desc)
{
    display_->AddRef();
    display_->Register(this);
}

GlSurface::~GlSurface()
{
    // The display's context must be current before its objects are deleted.
    display_->Use();
    for (GlSurface *member : members_)
        delete member;
    GlState &state = display_->state();
    if (framebuffer_ != 0)
        state.DeleteFramebuffer(framebuffer_);
    if (resolveFramebuffer_ != 0)
        state.DeleteFramebuffer(resolveFramebuffer_);
    if (resolveTexture_ != 0)
        state.DeleteTexture(resolveTexture_);
    // Mip-level members hold the root's texture, which only the root deletes; back buffers have a
    // root too but their kind is BackBuffer, so they delete their own storage.
    bool sharesTexture = kind_ == SurfaceKind::Texture && root_ != nullptr;
    if (texture_ != 0 && !sharesTexture)
        state.DeleteTexture(texture_);
    if (colorBuffer_ != 0)
        glDeleteRenderbuffers(1, &colorBuffer_);
    if (depthBuffer_ != 0)
        glDeleteRenderbuffers(1, &depthBuffer_);
    // Releases the reference taken in AddAttachedSurface.
    if (zBuffer_ != nullptr)
        zBuffer_->Release();
    display_->Unregister(this);
    display_->Release();
}

HRESULT GlSurface::Create(GlDisplay *display, const DDSURFACEDESC2 &in, GlSurface **surface)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    // The requested caps count only when DDSD_CAPS says they were given.
    DWORD caps = (in.dwFlags & DDSD_CAPS) != 0 ? in.ddsCaps.dwCaps : 0;
    desc.ddsCaps = in.ddsCaps;
    desc.ddsCaps.dwCaps = caps;
    const GlLimits &limits = display->limits();

    SurfaceKind kind;
    if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) {
        kind = SurfaceKind::Primary;
        DWORD bits = 0;
        // The primary surface takes its size and format from the current display mode, whatever
        // the request says.
        display->CurrentMode(&desc.dwWidth, &desc.dwHeight, &bits);
        desc.ddpfPixelFormat = DisplayFormat(bits)->pixelFormat;
        desc.ddsCaps.dwCaps |= DDSCAPS_FRONTBUFFER | kVideoCaps;
    } else {
        if (!HasSize(in))
            return DDERR_INVALIDPARAMS;
        desc.dwWidth = in.dwWidth;
        desc.dwHeight = in.dwHeight;
        // The system-memory cap is ignored for z-buffers, which are always given video-memory
        // caps.
        bool systemMemory = (caps & DDSCAPS_SYSTEMMEMORY) != 0 && (caps & DDSCAPS_ZBUFFER) == 0;
        DWORD maxSide = systemMemory ? kSystemMemoryMaxSide : static_cast<DWORD>(limits.maxTextureSize);
        if (desc.dwWidth > maxSide || desc.dwHeight > maxSide)
            return DDERR_INVALIDPARAMS;
        if ((caps & DDSCAPS_ZBUFFER) != 0) {
            kind = SurfaceKind::ZBuffer;
            if ((in.dwFlags & DDSD_PIXELFORMAT) == 0 || FindDepthFormat(in.ddpfPixelFormat) == nullptr)
                return DDERR_INVALIDPIXELFORMAT;
            desc.ddpfPixelFormat = FindDepthFormat(in.ddpfPixelFormat)->pixelFormat;
            desc.ddsCaps.dwCaps |= kVideoCaps;
        } else {
            kind = systemMemory ? SurfaceKind::SystemMemory : SurfaceKind::Texture;
            const ColorFormat *format = (in.dwFlags & DDSD_PIXELFORMAT) != 0
                                            ? FindColorFormat(in.ddpfPixelFormat)
                                            : DisplayFormat(display->modeBits());
            if (format == nullptr)
                return DDERR_INVALIDPIXELFORMAT;
            desc.ddpfPixelFormat = format->pixelFormat;
            if (!systemMemory)
                desc.ddsCaps.dwCaps |= kVideoCaps;
        }
    }

    auto *created = new GlSurface(display, kind, desc);
    created->color_ = kind == SurfaceKind::ZBuffer ? nullptr : FindColorFormat(desc.ddpfPixelFormat);
    created->depth_ = kind == SurfaceKind::ZBuffer ? FindDepthFormat(desc.ddpfPixelFormat) : nullptr;
    if (created->color_ != nullptr) {
        created->desc_.dwFlags |= DDSD_PITCH;
        created->desc_.lPitch = static_cast<LONG>(RowPitch(desc.dwWidth, created->color_->bytesPerPixel));
    }

    HRESULT result = DD_OK;
    display->Use();
    switch (kind) {
    case SurfaceKind::Primary:
        // A flipping primary needs at least one back buffer; a plain primary with the 3D-device
        // cap gets its own texture; any other primary has no storage.
        if ((caps & DDSCAPS_FLIP) != 0) {
            if ((in.dwFlags & DDSD_BACKBUFFERCOUNT) == 0 || in.dwBackBufferCount == 0)
                result = DDERR_INVALIDPARAMS;
            else
                result = created->CreateChain(in.dwBackBufferCount);
        } else if ((caps & DDSCAPS_3DDEVICE) != 0) {
            result = created->CreateStorage(0);
        }
        break;
    case SurfaceKind::Texture: {
        DWORD levels = 1;
        // Textures that are render targets get one level only.
        if ((caps & DDSCAPS_MIPMAP) != 0 && (caps & DDSCAPS_3DDEVICE) == 0) {
            DWORD full = FullMipCount(desc.dwWidth, desc.dwHeight);
            // With a full chain of 9 levels, a request for 4 gives 4, one for 20 gives 9, and 0 or
            // no count gives 9.
            levels = (in.dwFlags & DDSD_MIPMAPCOUNT) != 0 && in.dwMipMapCount != 0
                         ? std::min(in.dwMipMapCount, full)
                         : full;
        }
        result = created->CreateStorage(0);
        if (SUCCEEDED(result))
            result = created->CreateMipLevels(levels);
        break;
    }
    case SurfaceKind::ZBuffer:
        glGenRenderbuffers(1, &created->depthBuffer_);
        // Single-sample until it is attached to a multisampled target, which reallocates it.
        created->AllocateDepth(0);
        break;
    case SurfaceKind::SystemMemory:
        created->memory_.assign(static_cast<size_t>(created->desc_.lPitch) * desc.dwHeight, 0);
        break;
    case SurfaceKind::BackBuffer:
        break;
    }
    // The failed surface is released instead of being returned.
    if (FAILED(result)) {
        created->Release();
        return result;
    }
    *surface = created;
    return DD_OK;
}

HRESULT GlSurface::CreateStorage(int samples)
{
    samples_ = samples;
    GLsizei width = static_cast<GLsizei>(desc_.dwWidth);
    GLsizei height = static_cast<GLsizei>(desc_.dwHeight);
    // Only more than one sample gives a renderbuffer; 0 or 1 gives a texture that can also be
    // sampled.
    if (samples > 1) {
        glGenRenderbuffers(1, &colorBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, color_->internalFormat, width, height);
    } else {
        glGenTextures(1, &texture_);
        display_->state().BindTextureForUpload(texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(color_->internalFormat), width, height, 0,
                     color_->format, color_->type, nullptr);
        // With the maximum level at 0 the single level is enough to make the texture complete for
        // sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    // An allocation failure shows up as an OpenGL error and is reported as running out of memory.
    return glGetError() == GL_NO_ERROR ? DD_OK : DDERR_OUTOFMEMORY;
}

HRESULT GlSurface::CreateChain(DWORD count)
{
    desc_.dwFlags |= DDSD_BACKBUFFERCOUNT;
    desc_.dwBackBufferCount = count;
    // The chain's back buffers take turns as the back buffer; presenting
    // copies to the window, so one buffer stands for all of them.
    DDSURFACEDESC2 desc = desc_;
    desc.dwFlags &= ~DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 0;
    desc.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE |
                          kVideoCaps;
    auto *backBuffer = new GlSurface(display_, SurfaceKind::BackBuffer, desc);
    // root_ makes the back buffer forward AddRef and Release to the primary.
    backBuffer->root_ = this;
    backBuffer->color_ = color_;
    members_.push_back(backBuffer);
    bool antialias = (desc_.ddsCaps.dwCaps2 & DDSCAPS2_HINTANTIALIASING) != 0;
    // The antialiasing hint asks for up to 4 samples, capped by the device: a limit of 2 gives 2,
    // and without the hint 0 gives a texture.
    int samples = antialias ? std::min(4, display_->limits().maxSamples) : 0;
    return backBuffer->CreateStorage(samples);
}

HRESULT GlSurface::CreateMipLevels(DWORD count)
{
    display_->state().BindTextureForUpload(texture_);
    for (DWORD level = 1; level < count; ++level) {
        DDSURFACEDESC2 desc = desc_;
        // Each level halves both sides, never below 1: for 256 x 64, level 3 is 32 x 8 and level 7
        // is 2 x 1.
        desc.dwWidth = std::max<DWORD>(1, desc_.dwWidth >> level);
        desc.dwHeight = std::max<DWORD>(1, desc_.dwHeight >> level);
        desc.lPitch = static_cast<LONG>(RowPitch(desc.dwWidth, color_->bytesPerPixel));
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | kVideoCaps;
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level),
                     static_cast<GLint>(color_->internalFormat), static_cast<GLsizei>(desc.dwWidth),
                     static_cast<GLsizei>(desc.dwHeight), 0, color_->format, color_->type, nullptr);
        auto *member = new GlSurface(display_, SurfaceKind::Texture, desc);
        member->root_ = this;
        member->color_ = color_;
        member->texture_ = texture_;
        member->level_ = static_cast<int>(level);
        members_.push_back(member);
    }
    // Limits sampling to exactly the levels allocated; a count of 1 gives 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(count - 1));
    if (count > 1) {
        desc_.dwFlags |= DDSD_MIPMAPCOUNT;
        desc_.dwMipMapCount = count;
        desc_.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    }
    return glGetError() == GL_NO_ERROR ? DD_OK : DDERR_OUTOFMEMORY;
}

void GlSurface::AllocateDepth(int samples)
{
    samples_ = samples;
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    // Counts of 0 and 1 both give single-sample storage.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, depth_->internalFormat,
                                     static_cast<GLsizei>(desc_.dwWidth),
                                     static_cast<GLsizei>(desc_.dwHeight));
}

HRESULT GlSurface::QueryInterface(REFIID, void **object)
{
    if (object != nullptr)
        *object = nullptr;
    return E_NOINTERFACE;
}

uint32_t GlSurface::AddRef()
{
    // Members share the root's count, so a reference to any level or back buffer keeps the whole
    // chain alive.
    if (root_ != nullptr)
        return root_->AddRef();
    return ++references_;
}

uint32_t GlSurface::Release()
{
    if (root_ != nullptr)
        return root_->Release();
    uint32_t count = --references_;
    if (count == 0)
        delete this;
    return count;
}

bool GlSurface::IsRenderTarget() const
{
    // Mip-level members (level above 0) have no framebuffer of their own; the surface also needs
    // the 3D-device cap.
    bool ownPixels = colorBuffer_ != 0 || (texture_ != 0 && level_ == 0);
    return ownPixels && (desc_.ddsCaps.dwCaps & DDSCAPS_3DDEVICE) != 0;
}

HRESULT GlSurface::AddAttachedSurface(IDirectDrawSurface7 *surface)
{
    auto *z = DriverObject<GlSurface>(surface);
    if (z == nullptr)
        return DDERR_INVALIDPARAMS;
    if (z->kind_ != SurfaceKind::ZBuffer || !IsRenderTarget())
        return DDERR_CANNOTATTACHSURFACE;
    if (zBuffer_ != nullptr)
        return DDERR_SURFACEALREADYATTACHED;
    if (z->width() < width() || z->height() < height())
        return DDERR_CANNOTATTACHSURFACE;
    // A framebuffer cannot mix sample counts, so the depth storage is reallocated to match this
    // target.
    if (z->samples_ != samples_) {
        display_->Use();
        z->AllocateDepth(samples_);
    }
    z->AddRef();
    zBuffer_ = z;
    // The next Framebuffer call attaches the new depth buffer.
    framebufferStale_ = true;
    return DD_OK;
}

HRESULT GlSurface::GetAttachedSurface(DDSCAPS2 *caps, IDirectDrawSurface7 **surface)
{
    if (caps == nullptr || surface == nullptr)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if ((caps->dwCaps & DDSCAPS_ZBUFFER) != 0) {
        if (zBuffer_ == nullptr)
            return DDERR_NOTFOUND;
        zBuffer_->AddRef();
        *surface = zBuffer_;
        return DD_OK;
    }
    if ((caps->dwCaps & DDSCAPS_BACKBUFFER) != 0 && kind_ == SurfaceKind::Primary && !members_.empty()) {
        *surface = members_[0];
        return DD_OK;
    }
    // members_[k] holds level k + 1, so the current level indexes the next one: level 0 gives
    // members_[0], level 1 gives members_[1], and the last level finds nothing.
    if ((caps->dwCaps & DDSCAPS_MIPMAP) != 0 && kind_ == SurfaceKind::Texture) {
        const GlSurface *top = root_ != nullptr ? root_ : this;
        size_t next = static_cast<size_t>(level_);
        if (next < top->members_.size()) {
            *surface = top->members_[next];
            return DD_OK;
        }
    }
    return DDERR_NOTFOUND;
}

HRESULT GlSurface::GetSurfaceDesc(DDSURFACEDESC2 *desc)
{
    if (desc == nullptr)
        return DDERR_INVALIDPARAMS;
    *desc = desc_;
    return DD_OK;
}

void GlSurface::MarkLost()
{
    // System-memory surfaces are never lost, since their pixels are plain memory.
    if (kind_ != SurfaceKind::SystemMemory)
        lost_ = true;
}

HRESULT GlSurface::IsLost()
{
    return lost_ ? DDERR_SURFACELOST : DD_OK;
}

HRESULT GlSurface::Restore()
{
    // Only the flags are cleared; no storage is reallocated.
    lost_ = false;
    for (GlSurface *member : members_)
        member->lost_ = false;
    return DD_OK;
}

GLuint GlSurface::Framebuffer()
{
    bool ownPixels = colorBuffer_ != 0 || (texture_ != 0 && level_ == 0);
    if (!ownPixels)
        return 0;
    GlState &state = display_->state();
    if (framebuffer_ == 0)
        glGenFramebuffers(1, &framebuffer_);
    if (framebufferStale_) {
        // The framebuffer is bound only while its attachments are rebuilt; an up-to-date one is
        // returned unbound.
        state.BindFramebuffer(framebuffer_);
        if (colorBuffer_ != 0)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
        else
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        GLuint depth = zBuffer_ != nullptr ? zBuffer_->depthBuffer_ : 0;
        bool stencil = zBuffer_ != nullptr && zBuffer_->depth_->stencil;
        // Clearing the combined attachment first drops any stencil left by an earlier z-buffer
        // before a depth-only one is attached; with no z-buffer, nothing is attached.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depth);
        framebufferStale_ = false;
    }
    return framebuffer_;
}

GLuint GlSurface::ResolvedFramebuffer()
{
    if (!multisampled())
        return Framebuffer();
    GlState &state = display_->state();
    GLsizei width = static_cast<GLsizei>(desc_.dwWidth);
    GLsizei height = static_cast<GLsizei>(desc_.dwHeight);
    // The resolve texture and framebuffer are made once; the blit below runs on every call so they
    // hold the latest drawing.
    if (resolveFramebuffer_ == 0) {
        glGenTextures(1, &resolveTexture_);
        state.BindTextureForUpload(resolveTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(color_->internalFormat), width, height, 0,
                     color_->format, color_->type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glGenFramebuffers(1, &resolveFramebuffer_);
        state.BindFramebuffer(resolveFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture_, 0);
    }
    // The scissor test also clips glBlitFramebuffer, so it is turned off to copy the whole
    // surface.
    state.Scissor(false);
    // Framebuffer() runs as an argument, before BindReadDraw, so the binding it may make while
    // rebuilding is replaced.
    state.BindReadDraw(Framebuffer(), resolveFramebuffer_);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return resolveFramebuffer_;
}

GLuint GlSurface::ColorSourceTexture()
{
    if (!multisampled())
        return texture_;
    ResolvedFramebuffer();
    return resolveTexture_;
}

void GlSurface::ReadPixels(void *memory, DWORD pitch)
{
#ifdef VELTRA_GLES
    // OpenGL ES has no glGetTexImage, so pixels are read as RGBA8 into the display's scratch
    // memory, then converted to the surface's layout.
    DWORD rgbaPitch = width() * 4;
    uint8_t *rgba = display_->PixelScratch(static_cast<size_t>(rgbaPitch) * height());
    ReadRgba(rgba, rgbaPitch);
    ConvertFromRgba8(color_->layout, {rgba, rgbaPitch}, {static_cast<uint8_t *>(memory), pitch}, width(), height());
#else
    display_->Use();
    // Elsewhere the level is read directly in the surface's own format.
    ReadTexture(display_->state(), ColorSourceTexture(), level_, {color_->format, color_->type, color_->bytesPerPixel},
                memory, pitch);
#endif
}

void GlSurface::ReadRgba(void *memory, DWORD pitch)
{
    display_->Use();
#ifdef VELTRA_GLES
    display_->ReadTextureRgba(ColorSourceTexture(), level_, static_cast<GLsizei>(width()),
                              static_cast<GLsizei>(height()), memory, static_cast<GLint>(pitch / 4));
#else
    ReadTexture(display_->state(), ColorSourceTexture(), level_, {GL_RGBA, GL_UNSIGNED_BYTE, 4}, memory, pitch);
#endif
}
