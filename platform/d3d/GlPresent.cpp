// Flip: the back buffer of the flipping chain goes to the window, scaled with
// its aspect kept, to the capture folder and to the recording.
#include "platform/d3d/GlDisplay.h"
#include "platform/d3d/GlSurface.h"
#include "platform/d3d/PngWriter.h"
#include "platform/record/Recording.h"
#include "platform/win/Window.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

HRESULT GlSurface::Flip(IDirectDrawSurface7 *target, DWORD flags)
{
    if (kind_ != SurfaceKind::Primary || members_.empty())
        return DDERR_NOTFLIPPABLE;
    GlSurface *backBuffer = members_[0];
    if (target != nullptr && target != backBuffer)
        return DDERR_INVALIDPARAMS;
    if (lost_ || backBuffer->lost_)
        return DDERR_SURFACELOST;
    if (backBuffer->locked_ || backBuffer->dcOut_)
        return DDERR_SURFACEBUSY;
    display_->Present(backBuffer, flags);
    return DD_OK;
}

void GlDisplay::Present(GlSurface *backBuffer, DWORD flags)
{
    Use();
    ShowInWindow(backBuffer, flags);
    if (captureFolder_.empty() && !RecordingRequested())
        return;
    int width = static_cast<int>(backBuffer->width());
    int height = static_cast<int>(backBuffer->height());
    frameRows_.resize(static_cast<size_t>(width) * height * 4);
    backBuffer->ReadRgba(frameRows_.data(), static_cast<DWORD>(width) * 4);
    Capture(width, height);
    if (RecordingRequested())
        RecordFrame(frameRows_.data(), width, height);
}

void GlDisplay::ShowInWindow(GlSurface *backBuffer, DWORD flags)
{
    SDL_Window *window = SdlWindowOf(window_);
    if (sdlContext_ == nullptr || window == nullptr)
        return;
    if (drawable_ != window) {
        if (SDL_GL_MakeCurrent(window, sdlContext_) != 0) {
            std::fprintf(stderr, "Cannot draw into the window: %s\n", SDL_GetError());
            SDL_GL_MakeCurrent(helperWindow_, sdlContext_);
            return;
        }
        drawable_ = window;
#ifdef __EMSCRIPTEN__
        // Every window on the web is the page's one canvas, and the context's
        // own 1x1 window sized it last: give it back the window's size.
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        SDL_SetWindowSize(window, width, height);
#endif
    }
    int interval = (flags & DDFLIP_NOVSYNC) != 0 ? 0 : 1;
    if (interval != swapInterval_) {
        SDL_GL_SetSwapInterval(interval);
        swapInterval_ = interval;
    }
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GL_GetDrawableSize(window, &windowWidth, &windowHeight);
    int width = static_cast<int>(backBuffer->width());
    int height = static_cast<int>(backBuffer->height());
    PresentRect place = LetterboxRect(windowWidth, windowHeight, width, height);
    GLuint source = backBuffer->ResolvedFramebuffer();
    state_.Scissor(false);
    state_.BindReadDraw(source, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Row 0 of the back buffer is its top; row 0 of the window is its bottom.
    bool scaled = place.width != width || place.height != height;
    glBlitFramebuffer(0, 0, width, height, place.x, windowHeight - place.y, place.x + place.width,
                      windowHeight - place.y - place.height, GL_COLOR_BUFFER_BIT,
                      scaled ? GL_LINEAR : GL_NEAREST);
    SDL_GL_SwapWindow(window);
}

void GlDisplay::Capture(int width, int height)
{
    if (captureFolder_.empty())
        return;
    char path[4096];
    std::snprintf(path, sizeof path, "%s/frame-%06u.png", captureFolder_.c_str(), captureNumber_);
    if (!WritePng(path, width, height, frameRows_.data())) {
        std::fprintf(stderr, "Cannot write %s; frames are no longer captured\n", path);
        captureFolder_.clear();
        return;
    }
    ++captureNumber_;
}

// The capture folder named by VELTRA_CAPTURE, made when missing; empty when
// frames are not captured.
std::string CaptureFolderFromEnvironment()
{
    const char *folder = std::getenv("VELTRA_CAPTURE");
    if (folder == nullptr || folder[0] == '\0')
        return {};
    if (mkdir(folder, 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "Cannot make the capture folder %s; frames are not captured\n", folder);
        return {};
    }
    return folder;
}
