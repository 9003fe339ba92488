// Lock, Unlock, GetDC and ReleaseDC of the OpenGL driver's surfaces. A lock
// of a surface that lives in OpenGL reads its pixels into memory (unless the
// lock is write-only) and writes the locked rectangle back at Unlock (unless
// it is read-only).
#include "platform/d3d/GlDisplay.h"
#include "platform/d3d/GlSurface.h"
#include "platform/d3d/GlText.h"

#include <vector>

// The device context GetDC hands out, through which the text functions draw into the surface with
// the display's text renderer.
class GlSurfaceDC final : public SurfaceDC {
public:
    explicit GlSurfaceDC(GlSurface *surface) : surface_(surface) {}
    void Reset()
    {
        // Each GetDC starts it over at black text on an opaque background.
        textColor_ = 0x000000;
        backgroundMode_ = OPAQUE;
    }
    bool DrawText(int x, int y, const char *text, UINT length) override
    {
        // Makes the display's context current before any OpenGL call of the draw.
        surface_->display_->Use();
        return surface_->display_->text().Draw(*surface_, x, y, text, length, textColor_,
                                               backgroundMode_ == OPAQUE);
    }

private:
    GlSurface *surface_;
};

HRESULT GlSurface::Lock(RECT *rect, DDSURFACEDESC2 *desc, DWORD flags, HANDLE)
{
    if (desc == nullptr)
        return DDERR_INVALIDPARAMS;
    // A primary with a flipping chain has neither texture nor colour buffer, so it cannot be
    // locked.
    bool hasPixels = kind_ == SurfaceKind::SystemMemory || texture_ != 0 || colorBuffer_ != 0;
    if (!hasPixels)
        return DDERR_UNSUPPORTED;
    if (lost_)
        return DDERR_SURFACELOST;
    if (locked_ || dcOut_)
        return DDERR_SURFACEBUSY;
    RECT area{0, 0, static_cast<LONG>(width()), static_cast<LONG>(height())};
    if (rect != nullptr) {
        // Right and bottom are exclusive, so the rectangle must be non-empty and lie within the
        // surface.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > area.right || rect->bottom > area.bottom)
            return DDERR_INVALIDPARAMS;
        area = *rect;
    }
    DWORD pitch = static_cast<DWORD>(desc_.lPitch);
    if (kind_ != SurfaceKind::SystemMemory) {
        // The memory covers the whole surface at its pitch even for a smaller rectangle, so the
        // rectangle's rows keep their offsets; a write-only lock skips the read.
        memory_.resize(static_cast<size_t>(pitch) * height());
        if ((flags & DDLOCK_WRITEONLY) == 0)
            ReadPixels(memory_.data(), pitch);
    }
    locked_ = true;
    lockRect_ = area;
    lockFlags_ = flags;
    *desc = desc_;
    desc->dwFlags |= DDSD_LPSURFACE;
    // The pointer is the rectangle's first pixel: for a 16-bit surface of pitch 1280 locked at
    // left 3, top 2 it is 2 × 1280 + 3 × 2 = 2566 bytes in.
    desc->lpSurface = memory_.data() + static_cast<size_t>(area.top) * pitch +
                      static_cast<size_t>(area.left) * color_->bytesPerPixel;
    return DD_OK;
}

HRESULT GlSurface::Unlock(RECT *)
{
    if (!locked_)
        return DDERR_NOTLOCKED;
    locked_ = false;
    if (kind_ == SurfaceKind::SystemMemory)
        return DD_OK;
    if ((lockFlags_ & DDLOCK_READONLY) == 0)
        UploadLockedRect();
    // Swapping with an empty vector frees the storage itself, not just the contents.
    std::vector<uint8_t>().swap(memory_);
    return DD_OK;
}

void GlSurface::UploadLockedRect()
{
    display_->Use();
    GlState &state = display_->state();
    // A multisampled surface takes the pixels into its single-sample colour first and blits them
    // into the multisample buffer afterwards.
    GLuint destination = multisampled() ? ColorSourceTexture() : texture_;
    state.BindTextureForUpload(destination);
    SendLockedRect();
    if (multisampled()) {
        GLsizei w = static_cast<GLsizei>(width());
        GLsizei h = static_cast<GLsizei>(height());
        // An enabled scissor would clip the blit, which copies the whole surface rather than just
        // the locked rectangle.
        state.Scissor(false);
        state.BindReadDraw(resolveFramebuffer_, Framebuffer());
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
}

void GlSurface::SendLockedRect()
{
    DWORD pitch = static_cast<DWORD>(desc_.lPitch);
    DWORD areaWidth = static_cast<DWORD>(lockRect_.right - lockRect_.left);
    DWORD areaHeight = static_cast<DWORD>(lockRect_.bottom - lockRect_.top);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
#ifdef VELTRA_GLES
    // Converted into the ES layout, rows padded to 4 bytes.
    const uint8_t *area = memory_.data() + static_cast<size_t>(lockRect_.top) * pitch +
                          static_cast<size_t>(lockRect_.left) * color_->bytesPerPixel;
    // For ES only the rectangle is converted into scratch rows padded to 4 bytes, so no row length
    // or skips are needed and the upload reads from the scratch's start.
    DWORD esPitch = RowPitch(areaWidth, EsUploadPixelBytes(color_->layout));
    uint8_t *rows = display_->PixelScratch(static_cast<size_t>(esPitch) * areaHeight);
    ConvertToEsUpload(color_->layout, {area, pitch}, {rows, esPitch}, areaWidth, areaHeight);
    glTexSubImage2D(GL_TEXTURE_2D, level_, lockRect_.left, lockRect_.top, static_cast<GLsizei>(areaWidth),
                    static_cast<GLsizei>(areaHeight), color_->format, color_->type, rows);
#else
    // Row length is in pixels, so pitch 1280 of a 2-byte format gives 640; the skips then start
    // the read at the rectangle inside the whole-surface memory.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / color_->bytesPerPixel));
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, lockRect_.left);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, lockRect_.top);
    glTexSubImage2D(GL_TEXTURE_2D, level_, lockRect_.left, lockRect_.top, static_cast<GLsizei>(areaWidth),
                    static_cast<GLsizei>(areaHeight), color_->format, color_->type, memory_.data());
    // Put back to the defaults so later uploads that do not set them are not offset.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
#endif
}

HRESULT GlSurface::GetDC(HDC *dc)
{
    if (dc == nullptr)
        return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    // Only top-level colour surfaces with pixels of their own have a DC; lower mip levels are
    // refused.
    if (kind_ == SurfaceKind::SystemMemory || kind_ == SurfaceKind::ZBuffer || level_ != 0 ||
        (texture_ == 0 && colorBuffer_ == 0))
        return DDERR_NODC;
    if (lost_)
        return DDERR_SURFACELOST;
    if (locked_)
        return DDERR_SURFACEBUSY;
    if (dcOut_)
        return DDERR_DCALREADYCREATED;
    if (!dc_)
        dc_ = std::make_unique<GlSurfaceDC>(this);
    static_cast<GlSurfaceDC *>(dc_.get())->Reset();
    dcOut_ = true;
    *dc = ToHdc(dc_.get());
    return DD_OK;
}

HRESULT GlSurface::ReleaseDC(HDC dc)
{
    // Only the handle this surface gave out, and only while it is out, is taken back.
    if (!dcOut_ || FromHdc(dc) != dc_.get())
        return DDERR_INVALIDPARAMS;
    dcOut_ = false;
    return DD_OK;
}
