// The OpenGL side of the display, one per process while any object of the
// OpenGL driver lives: the context (EGL surfaceless when headless, else an
// SDL context on a hidden helper window that is made current on the engine
// window to present), the display mode and window, and the OpenGL objects
// every device shares: state cache, programs, streaming
// buffers, the index cache, the white texture of untextured stages and the
// text renderer.
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3d/GlApi.h"
#include "platform/d3d/GlIndexCache.h"
#include "platform/d3d/GlPrograms.h"
#include "platform/d3d/GlState.h"
#include "platform/d3d/GlStreamBuffer.h"
#include "platform/d3d/VertexFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
class GlSurface;
class GlText;

struct GlLimits {
    GLint maxTextureSize;
    GLint maxRenderbufferSize;
    GLint maxSamples;
    float maxAnisotropy; // 1 without anisotropic filtering
    char vendor[128];
    char renderer[256];
    char version[128];
};

class GlDisplay {
public:
    // Adds a reference to the display, creating it first; null when no
    // OpenGL 3.3 core context can be made.
    static GlDisplay *Acquire();
    // The display if one exists, without adding a reference.
    static GlDisplay *Existing();
    void AddRef() { ++references_; }
    void Release();

    // Makes the context current on this thread (a dialog may have taken the
    // window system's one; the headless EGL one stays current).
    void Use();

    GlState &state() { return state_; }
    GlPrograms &programs() { return programs_; }
    GlStreamBuffer &vertexStream() { return vertexStream_; }
    GlStreamBuffer &indexStream() { return indexStream_; }
    GlIndexCache &indexCache() { return *indexCache_; }
    const GlLimits &limits() const { return limits_; }
    GLuint whiteTexture() const { return whiteTexture_; }

#ifdef VELTRA_GLES
    // Memory of at least bytes for pixels on their way between a surface's
    // layout and an ES one; kept for the next conversion.
    uint8_t *PixelScratch(size_t bytes);
    // Reads width x height pixels of level of texture as RGBA bytes into
    // rows rowPixels pixels long: ES reads textures through a framebuffer.
    void ReadTextureRgba(GLuint texture, GLint level, GLsizei width, GLsizei height, void *rows, GLint rowPixels);
#endif

    // A vertex array that reads the vertex stream with the layout of fvf.
    GLuint StreamVertexArray(DWORD fvf, const VertexLayout &layout);
    GlText &text();

    // Window and display mode.
    void SetWindow(HWND window, DWORD cooperativeFlags);
    HWND window() const { return window_; }
    DWORD cooperativeFlags() const { return cooperativeFlags_; }
    void SetMode(DWORD width, DWORD height, DWORD bitsPerPixel);
    DWORD modeWidth() const { return modeWidth_; }
    DWORD modeHeight() const { return modeHeight_; }
    DWORD modeBits() const { return modeBits_; }
    // The mode set with SetMode, else the desktop's (640x480 when headless).
    void CurrentMode(DWORD *width, DWORD *height, DWORD *bitsPerPixel) const;
    bool headless() const { return helperWindow_ == nullptr; }

    // Every surface, so that the display can lose them all.
    void Register(GlSurface *surface);
    void Unregister(GlSurface *surface);
    void LoseSurfaces();

    // Shows backBuffer in the window (letterboxed), writes it to the capture
    // folder when one is set and hands it to the recording when one runs.
    void Present(GlSurface *backBuffer, DWORD flags);

private:
    GlDisplay() = default;
    ~GlDisplay();
    bool CreateContext();
    bool CreateSdlContext();
    bool CreateEglContext();
    void DestroyContext();
    void InitialiseGl();
    void ReadLimits();
    void ShowInWindow(GlSurface *backBuffer, DWORD flags);
    // Writes the frame read into frameRows_ to the capture folder.
    void Capture(int width, int height);

    uint32_t references_ = 1;
    // SDL context and the hidden window it was made on, or EGL's.
    SDL_Window *helperWindow_ = nullptr;
    void *sdlContext_ = nullptr;
    void *eglDisplay_ = nullptr;
    void *eglContext_ = nullptr;
    SDL_Window *drawable_ = nullptr; // the window the SDL context is current on
    int swapInterval_ = -1;

    GlState state_;
    GlPrograms programs_;
    GlStreamBuffer vertexStream_;
    GlStreamBuffer indexStream_;
    std::unique_ptr<GlIndexCache> indexCache_;
    GlLimits limits_{};
    GLuint whiteTexture_ = 0;
    struct StreamArray {
        DWORD fvf;
        GLuint vertexArray;
    };
    std::vector<StreamArray> streamArrays_;
    std::unique_ptr<GlText> text_;
#ifdef VELTRA_GLES
    std::vector<uint8_t> pixelScratch_;
    GLuint readFramebuffer_ = 0;
#endif

    HWND window_ = nullptr;
    DWORD cooperativeFlags_ = DDSCL_NORMAL;
    DWORD modeWidth_ = 0;
    DWORD modeHeight_ = 0;
    DWORD modeBits_ = 32;

    std::vector<GlSurface *> surfaces_;

    std::string captureFolder_; // VELTRA_CAPTURE, empty when frames are not captured
    std::vector<uint8_t> frameRows_; // the presented frame, read back to capture or record it
    uint32_t captureNumber_ = 0;
};

// The folder named by VELTRA_CAPTURE (made when missing), or empty.
std::string CaptureFolderFromEnvironment();

// Sets the attribute arrays of the bound vertex array for layout, reading
// buffer; a member the layout lacks keeps the constant value every vertex
// array shares (no normal, opaque white diffuse, black specular, (0, 0)).
// A second coordinate set that the layout lacks reads the first one. Vertex
// 0 is the one start bytes into buffer.
void SetVertexAttributes(GLuint buffer, const VertexLayout &layout, GLintptr start);
