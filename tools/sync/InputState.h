// The mouse and the modifier keys as SDL's events left them. Dear ImGui's
// SDL back end asks the system for the mouse each frame; the editor gives
// ImGui this state instead, so that the events alone (a user's, or the test
// mode's synthetic ones) drive everything the same way.
#pragma once

#include <SDL.h>
#include <imgui.h>

class InputState {
public:
    void Take(const SDL_Event &event);
    // After the back end's NewFrame, before ImGui::NewFrame.
    void Apply(ImGuiIO &io) const;

private:
    float x_ = -1.0f;
    float y_ = -1.0f;
    Uint32 buttons_ = 0;
    Uint16 modifiers_ = 0;
};
