#include "platform/win/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace {

bool HeadlessRequested()
{
    const char *value = std::getenv("VELTRA_HEADLESS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

enum class VideoState { Unknown, Available, Unavailable };
VideoState videoState = VideoState::Unknown;

} // namespace

bool PlatformVideoInit()
{
    if (videoState == VideoState::Unknown) {
        bool available = !HeadlessRequested() && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        videoState = available ? VideoState::Available : VideoState::Unavailable;
    }
    return videoState == VideoState::Available;
}

bool PlatformIsHeadless()
{
    return !PlatformVideoInit();
}

SDL_Window *SdlWindowOf(HWND window)
{
    return window != nullptr ? window->sdl : nullptr;
}

PresentRect LetterboxRect(int windowWidth, int windowHeight, int bufferWidth, int bufferHeight)
{
    if (bufferWidth <= 0 || bufferHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return {0, 0, windowWidth, windowHeight};
    // Compare windowWidth / windowHeight with bufferWidth / bufferHeight in integers.
    long long wideByWindow = static_cast<long long>(windowWidth) * bufferHeight;
    long long wideByBuffer = static_cast<long long>(bufferWidth) * windowHeight;
    PresentRect rect{};
    if (wideByWindow > wideByBuffer) { // window is wider: bars left and right
        rect.height = windowHeight;
        rect.width = static_cast<int>(wideByBuffer / bufferHeight);
    } else {                           // window is taller: bars above and below
        rect.width = windowWidth;
        rect.height = static_cast<int>(static_cast<long long>(windowWidth) * bufferHeight / bufferWidth);
    }
    rect.x = (windowWidth - rect.width) / 2;
    rect.y = (windowHeight - rect.height) / 2;
    return rect;
}
