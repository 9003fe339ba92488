/*
 * Keeps one OpenGL display per process, shared through a hand-counted reference. Acquire builds it
 * on first use: first a context, then the shared GL objects. Later calls only add references, and
 * Release deletes it and clears the global at zero. The context comes from SDL on a hidden 1x1
 * window unless the run is headless or SDL fails; then a surfaceless EGL context is used. Use must
 * run before GL work, so that the SDL context is current again after others took it.
 * StreamVertexArray caches one vertex array per FVF over the shared vertex stream. Registered
 * surfaces can all be marked lost at once.
 */
#include "platform/d3d/GlDisplay.h"

#include "platform/d3d/GlSurface.h"
#include "platform/d3d/GlText.h"
#include "platform/win/Window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The only instance. It is set only after both context creation and GL initialisation succeed, and
// it is cleared before deletion, so Existing never returns a half-built or dying display.
GlDisplay *theDisplay = nullptr;

// 4 << 20 is 4 MiB for streamed vertices; the index stream below gets 1 << 20, 1 MiB.
constexpr GLsizeiptr kVertexStreamBytes = 4 << 20;
constexpr GLsizeiptr kIndexStreamBytes = 1 << 20;

// snprintf truncates to size and always terminates the text. A null string from GL becomes empty
// text rather than a crash.
void CopyText(char *to, size_t size, const GLubyte *text)
{
    std::snprintf(to, size, "%s", text != nullptr ? reinterpret_cast<const char *>(text) : "");
}

// Walks the indexed extension list one name at a time. A core context has no single extension
// string, so the indexed query is the only way. A count of zero returns false.
bool HasExtension(const char *name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLubyte *extension = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (extension != nullptr && std::strcmp(reinterpret_cast<const char *>(extension), name) == 0)
            return true;
    }
    return false;
}

} // namespace

// On first creation the count keeps its initial 1, and later calls add one. If context creation
// fails, theDisplay stays null, so the next Acquire tries again from scratch.
GlDisplay *GlDisplay::Acquire()
{
    if (theDisplay != nullptr) {
        theDisplay->AddRef();
        return theDisplay;
    }
    auto *display = new GlDisplay();
    if (!display->CreateContext()) {
        delete display;
        return nullptr;
    }
    // Runs only after CreateContext, since every GL call here needs the context it made current.
    display->InitialiseGl();
    theDisplay = display;
    return display;
}

GlDisplay *GlDisplay::Existing()
{
    return theDisplay;
}

// The global is cleared before delete, so Acquire made after this point builds a fresh display.
void GlDisplay::Release()
{
    if (--references_ == 0) {
        theDisplay = nullptr;
        delete this;
    }
}

// Use comes first so that every deletion below reaches this display's context. The context itself
// is destroyed last, because all GL deletions before it need it current.
GlDisplay::~GlDisplay()
{
    Use();
    text_.reset();
    indexCache_.reset();
    for (const StreamArray &array : streamArrays_)
        state_.DeleteVertexArray(array.vertexArray);
    programs_.Destroy(state_);
    vertexStream_.Destroy();
    indexStream_.Destroy();
    state_.DeleteTexture(whiteTexture_);
#ifdef VELTRA_GLES
    if (readFramebuffer_ != 0)
        state_.DeleteFramebuffer(readFramebuffer_);
#endif
    DestroyContext();
}

// A windowed run tries SDL and prints a notice when SDL fails, then falls back to EGL. A headless
// run goes straight to EGL.
bool GlDisplay::CreateContext()
{
    if (!PlatformIsHeadless()) {
        if (CreateSdlContext())
            return true;
        std::fprintf(stderr, "%s is not available through the window system; "
                             "rendering off screen, frames are not shown\n", kGlApiName);
    }
    return CreateEglContext();
}

bool GlDisplay::CreateSdlContext()
{
#ifdef VELTRA_GLES
    // OpenGL ES 3.0; SDL on the web makes it a WebGL 2 context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    // A hidden 1x1 window exists only to host the context. drawable_ remembers that the context is
    // current on it.
    helperWindow_ = SDL_CreateWindow("VeltraDX7", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (helperWindow_ == nullptr)
        return false;
    sdlContext_ = SDL_GL_CreateContext(helperWindow_);
    // Resetting helperWindow_ matters: headless() is defined as helperWindow_ being null, so a
    // later EGL fallback reports headless correctly.
    if (sdlContext_ == nullptr) {
        SDL_DestroyWindow(helperWindow_);
        helperWindow_ = nullptr;
        return false;
    }
    drawable_ = helperWindow_;
    return true;
}

#ifdef __EMSCRIPTEN__
// The web has no off-screen contexts: the page's canvas, through SDL, is the
// only place to draw.
bool GlDisplay::CreateEglContext()
{
    return false;
}
#else
// Uses the surfaceless Mesa platform through the EXT entry point. The context gets no config
// (EGL_NO_CONFIG_KHR) and no surface, so all rendering goes to framebuffer objects. A missing
// entry point or a failed initialise returns false.
bool GlDisplay::CreateEglContext()
{
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return false;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return false;
#ifdef VELTRA_GLES
    const EGLenum api = EGL_OPENGL_ES_API;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
#else
    const EGLenum api = EGL_OPENGL_API;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                                 EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
#endif
    EGLContext context = EGL_NO_CONTEXT;
    // eglBindAPI must come first, because eglCreateContext makes a context of the currently bound
    // API. If binding fails, context stays EGL_NO_CONTEXT and the next test rejects it.
    if (eglBindAPI(api))
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return false;
    // The context is kept only if it can be made current with no surfaces, which every later GL
    // call relies on.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        return false;
    }
    eglDisplay_ = display;
    eglContext_ = context;
    return true;
}
#endif

// Only one path ever holds a context. A non-null sdlContext_ means the SDL path: detach, delete,
// and destroy the helper window, then return. Otherwise the EGL context is released and destroyed.
void GlDisplay::DestroyContext()
{
    if (sdlContext_ != nullptr) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(sdlContext_);
        SDL_DestroyWindow(helperWindow_);
        return;
    }
    eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(eglDisplay_, eglContext_);
}

void GlDisplay::Use()
{
    // The EGL context, current since its creation, stays current: nothing
    // else makes a context current on that path (headless runs show no
    // dialogs, and where SDL cannot make an OpenGL 3.3 context for the
    // display, the dialogs cannot make one either). Asking EGL would cost a
    // system call every draw: libglvnd checks for a fork in each EGL call.
    if (sdlContext_ == nullptr)
        return;
    // Whatever took the context may have destroyed the window it was
    // current on; the helper window is always there.
    if (SDL_GL_GetCurrentContext() != sdlContext_) {
        // The context now sits on the helper rather than on the engine window, so drawable_
        // follows.
        SDL_GL_MakeCurrent(helperWindow_, sdlContext_);
        drawable_ = helperWindow_;
    }
}

// maxAnisotropy stays 1 when neither anisotropy extension is present. The driver's caps read 1 as
// having no anisotropic filtering.
void GlDisplay::ReadLimits()
{
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits_.maxTextureSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limits_.maxRenderbufferSize);
    glGetIntegerv(GL_MAX_SAMPLES, &limits_.maxSamples);
    limits_.maxAnisotropy = 1.0f;
    if (HasExtension("GL_EXT_texture_filter_anisotropic") ||
        HasExtension("GL_ARB_texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &limits_.maxAnisotropy);
    CopyText(limits_.vendor, sizeof limits_.vendor, glGetString(GL_VENDOR));
    CopyText(limits_.renderer, sizeof limits_.renderer, glGetString(GL_RENDERER));
    CopyText(limits_.version, sizeof limits_.version, glGetString(GL_VERSION));
}

// state_.Invalidate runs right after ReadLimits, before any object is created.
void GlDisplay::InitialiseGl()
{
    ReadLimits();
    state_.Invalidate();
#ifndef VELTRA_GLES
    // Flat shading takes the first vertex of each triangle. OpenGL ES always
    // takes the last: the device reorders flat primitives there (FlatOrder.h).
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
#endif
    // What a vertex without the member reads (see SetVertexAttributes).
    glVertexAttrib3f(1, 0.0f, 0.0f, 0.0f);
    // Current attribute values are context state, not vertex array state, so these constants serve
    // every vertex array whose layout disables the member: location 2 reads opaque white, location
    // 3 zero, and locations 4 and 5 read (0, 0).
    glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(3, 0.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib2f(4, 0.0f, 0.0f);
    glVertexAttrib2f(5, 0.0f, 0.0f);

    const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    glGenTextures(1, &whiteTexture_);
    state_.BindTextureForUpload(whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // With a 1x1 image and MAX_LEVEL 0 the texture is complete without mipmaps, even under the
    // default mipmapping minification filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    vertexStream_.Create(kVertexStreamBytes, StreamContents::Vertices);
    indexStream_.Create(kIndexStreamBytes, StreamContents::Indices);
    indexCache_ = std::make_unique<GlIndexCache>();
    // Stays empty when frames are not captured.
    captureFolder_ = CaptureFolderFromEnvironment();
}

// Looks up by fvf only, with a linear search. The layout matters only on the first call for a
// given fvf; later calls return the cached array whatever layout they pass. The vertex stream is
// read from byte 0.
GLuint GlDisplay::StreamVertexArray(DWORD fvf, const VertexLayout &layout)
{
    for (const StreamArray &array : streamArrays_)
        if (array.fvf == fvf)
            return array.vertexArray;
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    state_.BindVertexArray(vertexArray);
    SetVertexAttributes(vertexStream_.name(), layout, 0);
    streamArrays_.push_back({fvf, vertexArray});
    return vertexArray;
}

#ifdef VELTRA_GLES
// Only grows, never shrinks. A larger request may reallocate, which leaves earlier returned
// pointers invalid.
uint8_t *GlDisplay::PixelScratch(size_t bytes)
{
    if (pixelScratch_.size() < bytes)
        pixelScratch_.resize(bytes);
    return pixelScratch_.data();
}

// The framebuffer is created on first use and kept. GL_PACK_ROW_LENGTH lets rows be rowPixels
// apart in the destination, and it is reset to 0 afterwards so later reads pack tightly again.
void GlDisplay::ReadTextureRgba(GLuint texture, GLint level, GLsizei width, GLsizei height, void *rows,
                                GLint rowPixels)
{
    if (readFramebuffer_ == 0)
        glGenFramebuffers(1, &readFramebuffer_);
    state_.BindFramebuffer(readFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowPixels);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Detached, so that deleting the texture frees it.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}
#endif

// Created lazily on first request. The destructor resets it before the context goes away.
GlText &GlDisplay::text()
{
    if (!text_)
        text_ = std::make_unique<GlText>(*this);
    return *text_;
}

void GlDisplay::SetWindow(HWND window, DWORD cooperativeFlags)
{
    window_ = window;
    cooperativeFlags_ = cooperativeFlags;
}

// A nonzero modeWidth_ is what CurrentMode takes as a mode having been set.
void GlDisplay::SetMode(DWORD width, DWORD height, DWORD bitsPerPixel)
{
    modeWidth_ = width;
    modeHeight_ = height;
    modeBits_ = bitsPerPixel;
}

// With no mode set, a windowed run takes SDL's desktop size for display 0, at 32 bits. A headless
// run, or a failed SDL query, gives 640x480x32. SetMode with width 0 counts as no mode set.
void GlDisplay::CurrentMode(DWORD *width, DWORD *height, DWORD *bitsPerPixel) const
{
    if (modeWidth_ != 0) {
        *width = modeWidth_;
        *height = modeHeight_;
        *bitsPerPixel = modeBits_;
        return;
    }
    SDL_DisplayMode desktop{};
    if (!headless() && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        *width = static_cast<DWORD>(desktop.w);
        *height = static_cast<DWORD>(desktop.h);
    } else {
        *width = 640;
        *height = 480;
    }
    *bitsPerPixel = 32;
}

// Appends without checking, so a surface registered twice sits in the list twice.
void GlDisplay::Register(GlSurface *surface)
{
    surfaces_.push_back(surface);
}

// Erase-remove drops every copy of the pointer; an absent pointer changes nothing.
void GlDisplay::Unregister(GlSurface *surface)
{
    surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), surface), surfaces_.end());
}

// Surfaces are only marked lost here; none is unregistered or freed.
void GlDisplay::LoseSurfaces()
{
    for (GlSurface *surface : surfaces_)
        surface->MarkLost();
}

// Binding the buffer first matters: glVertexAttribPointer records the currently bound
// GL_ARRAY_BUFFER into the bound vertex array, one attribute at a time. A negative offset disables
// the array, so the constant set in InitialiseGl applies instead.
void SetVertexAttributes(GLuint buffer, const VertexLayout &layout, GLintptr start)
{
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    auto attribute = [&layout, start](GLuint location, int offset, GLint size, GLenum type, bool normalized) {
        if (offset < 0) {
            glDisableVertexAttribArray(location);
            return;
        }
        glEnableVertexAttribArray(location);
        // The pointer argument is a byte offset into the buffer. For example, start 256 with a
        // diffuse offset of 12 gives 268.
        glVertexAttribPointer(location, size, type, normalized ? GL_TRUE : GL_FALSE,
                              static_cast<GLsizei>(layout.stride),
                              reinterpret_cast<const void *>(static_cast<uintptr_t>(start + offset)));
    };
    // Pretransformed positions read four floats, the extra one being the reciprocal W; all others
    // read three.
    attribute(0, 0, layout.pretransformed ? 4 : 3, GL_FLOAT, false);
    attribute(1, layout.normalOffset, 3, GL_FLOAT, false);
    // D3DCOLOR is 0xAARRGGBB: the bytes B, G, R, A in memory, which the
    // vertex shader puts in order (OpenGL ES has no GL_BGRA size).
    attribute(2, layout.diffuseOffset, 4, GL_UNSIGNED_BYTE, true);
    attribute(3, layout.specularOffset, 4, GL_UNSIGNED_BYTE, true);
    attribute(4, layout.texCoordOffset[0], 2, GL_FLOAT, false);
    // A layout with only one coordinate set feeds it to both locations. With no set at all, both
    // offsets are negative and both arrays are disabled.
    int second = layout.texCoordOffset[1] >= 0 ? layout.texCoordOffset[1] : layout.texCoordOffset[0];
    attribute(5, second, 2, GL_FLOAT, false);
}
