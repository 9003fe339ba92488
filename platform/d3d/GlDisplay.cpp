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

GlDisplay *theDisplay = nullptr;

constexpr GLsizeiptr kVertexStreamBytes = 4 << 20;
constexpr GLsizeiptr kIndexStreamBytes = 1 << 20;

void CopyText(char *to, size_t size, const GLubyte *text)
{
    std::snprintf(to, size, "%s", text != nullptr ? reinterpret_cast<const char *>(text) : "");
}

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
    display->InitialiseGl();
    theDisplay = display;
    return display;
}

GlDisplay *GlDisplay::Existing()
{
    return theDisplay;
}

void GlDisplay::Release()
{
    if (--references_ == 0) {
        theDisplay = nullptr;
        delete this;
    }
}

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
    DestroyContext();
}

bool GlDisplay::CreateContext()
{
    if (!PlatformIsHeadless()) {
        if (CreateSdlContext())
            return true;
        std::fprintf(stderr, "OpenGL 3.3 is not available through the window system; "
                             "rendering off screen, frames are not shown\n");
    }
    return CreateEglContext();
}

bool GlDisplay::CreateSdlContext()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    helperWindow_ = SDL_CreateWindow("VeltraDX7", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (helperWindow_ == nullptr)
        return false;
    sdlContext_ = SDL_GL_CreateContext(helperWindow_);
    if (sdlContext_ == nullptr) {
        SDL_DestroyWindow(helperWindow_);
        helperWindow_ = nullptr;
        return false;
    }
    drawable_ = helperWindow_;
    return true;
}

bool GlDisplay::CreateEglContext()
{
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return false;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return false;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                                 EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = EGL_NO_CONTEXT;
    if (eglBindAPI(EGL_OPENGL_API))
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return false;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        return false;
    }
    eglDisplay_ = display;
    eglContext_ = context;
    return true;
}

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
        SDL_GL_MakeCurrent(helperWindow_, sdlContext_);
        drawable_ = helperWindow_;
    }
}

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

void GlDisplay::InitialiseGl()
{
    ReadLimits();
    state_.Invalidate();
    // Flat shading takes the first vertex of each triangle.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // What a vertex without the member reads (see SetVertexAttributes).
    glVertexAttrib3f(1, 0.0f, 0.0f, 0.0f);
    glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(3, 0.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttrib2f(4, 0.0f, 0.0f);
    glVertexAttrib2f(5, 0.0f, 0.0f);

    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &whiteTexture_);
    state_.BindTextureForUpload(whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    vertexStream_.Create(kVertexStreamBytes);
    indexStream_.Create(kIndexStreamBytes);
    indexCache_ = std::make_unique<GlIndexCache>();
    captureFolder_ = CaptureFolderFromEnvironment();
}

GLuint GlDisplay::StreamVertexArray(DWORD fvf, const VertexLayout &layout)
{
    for (const StreamArray &array : streamArrays_)
        if (array.fvf == fvf)
            return array.vertexArray;
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    state_.BindVertexArray(vertexArray);
    SetVertexAttributes(vertexStream_.name(), layout);
    streamArrays_.push_back({fvf, vertexArray});
    return vertexArray;
}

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

void GlDisplay::SetMode(DWORD width, DWORD height, DWORD bitsPerPixel)
{
    modeWidth_ = width;
    modeHeight_ = height;
    modeBits_ = bitsPerPixel;
}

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

void GlDisplay::Register(GlSurface *surface)
{
    surfaces_.push_back(surface);
}

void GlDisplay::Unregister(GlSurface *surface)
{
    surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), surface), surfaces_.end());
}

void GlDisplay::LoseSurfaces()
{
    for (GlSurface *surface : surfaces_)
        surface->MarkLost();
}

void SetVertexAttributes(GLuint buffer, const VertexLayout &layout)
{
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    auto attribute = [&layout](GLuint location, int offset, GLint size, GLenum type, bool normalized) {
        if (offset < 0) {
            glDisableVertexAttribArray(location);
            return;
        }
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, type, normalized ? GL_TRUE : GL_FALSE,
                              static_cast<GLsizei>(layout.stride),
                              reinterpret_cast<const void *>(static_cast<uintptr_t>(offset)));
    };
    attribute(0, 0, layout.pretransformed ? 4 : 3, GL_FLOAT, false);
    attribute(1, layout.normalOffset, 3, GL_FLOAT, false);
    // D3DCOLOR is 0xAARRGGBB: the bytes B, G, R, A in memory.
    attribute(2, layout.diffuseOffset, GL_BGRA, GL_UNSIGNED_BYTE, true);
    attribute(3, layout.specularOffset, GL_BGRA, GL_UNSIGNED_BYTE, true);
    attribute(4, layout.texCoordOffset[0], 2, GL_FLOAT, false);
    int second = layout.texCoordOffset[1] >= 0 ? layout.texCoordOffset[1] : layout.texCoordOffset[0];
    attribute(5, second, 2, GL_FLOAT, false);
}
