/*
 * Records the mouse position, held buttons and modifier keys from SDL events as they arrive, then
 * copies that record into ImGui's input each frame, so ImGui sees only what the events reported.
 */
#include "tools/sync/InputState.h"

void InputState::Take(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_MOUSEMOTION:
        x_ = float(event.motion.x);
        y_ = float(event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        x_ = float(event.button.x);
        y_ = float(event.button.y);
        // Buttons are kept as a bit mask, one SDL_BUTTON bit per button, so several can be held at
        // once and each release clears only its own bit.
        if (event.type == SDL_MOUSEBUTTONDOWN)
            buttons_ |= SDL_BUTTON(event.button.button);
        else
            buttons_ &= ~SDL_BUTTON(event.button.button);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        modifiers_ = event.key.keysym.mod;
        break;
    default:
        break;
    }
}

void InputState::Apply(ImGuiIO &io) const
{
    io.MousePos = ImVec2(x_, y_);
    io.MouseDown[0] = (buttons_ & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    io.MouseDown[1] = (buttons_ & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
    io.MouseDown[2] = (buttons_ & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
    io.KeyCtrl = (modifiers_ & KMOD_CTRL) != 0;
    io.KeyShift = (modifiers_ & KMOD_SHIFT) != 0;
    io.KeyAlt = (modifiers_ & KMOD_ALT) != 0;
}
