/*
 * Routes the engine window's messages. Characters go to the host's key callback, mouse moves and
 * button presses go to the matching callback, and destroying the window shuts the engine down.
 */
#include "interface/WindowProcedure.h"

#include "display/DisplayState.h"
#include "interface/Engine.h"
#include "interface/Lifecycle.h"

namespace {

void ForwardMouse(VeltraMouseCallback callback, WPARAM wParam, LPARAM lParam)
{
    if (callback != nullptr)
        callback(static_cast<unsigned int>(wParam), static_cast<int>(lParam), static_cast<float>(TheDisplay.Width),
                 static_cast<float>(TheDisplay.Height));
}

void Character(WPARAM character)
{
    if (KeyCallback != nullptr)
        KeyCallback(static_cast<unsigned int>(character));
    else if (character == 27)
        ShutDownEngine();
}

} // namespace

LRESULT EngineWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        ShutDownEngine();
        break;
    case WM_CLOSE:
        DestroyWindow(TheDisplay.Window);
        break;
    case WM_CHAR:
        Character(wParam);
        break;
    case WM_MOUSEMOVE:
        ForwardMouse(MouseMoveCallback, wParam, lParam);
        break;
    case WM_LBUTTONDOWN:
        ForwardMouse(LeftButtonCallback, wParam, lParam);
        break;
    case WM_RBUTTONDOWN:
        ForwardMouse(RightButtonCallback, wParam, lParam);
        break;
    default:
        break;
    }
    // Every message, handled or not, still reaches DefWindowProcA.
    return DefWindowProcA(window, message, wParam, lParam);
}
