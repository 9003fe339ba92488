// What the viewer writes over the scene: the status line at the bottom left,
// the frame rate at the top right when asked for, and above the status line
// a message of up to three lines (--watch's refusals).
#pragma once

#include "tools/view/SceneCheck.h"
#include "tools/view/TextSprite.h"

#include <VeltraDX7.h>

#include <string>
#include <vector>

class Screen {
public:
    static constexpr int kMessageLines = 3;
    static constexpr unsigned short kMessageLength = 50;

    // Defines the sprites; the status line's lettering is loaded, so the
    // engine must find its images now.
    explicit Screen(VeltraDX7Interface &engine);

    TextSprite status;
    TextSprite frameRate;

    // The message's lines, each broken between words to fit; the images of
    // its characters are loaded as they are needed, so the engine must find
    // them now. An empty message clears it.
    void ShowMessage(const std::vector<std::string> &lines);
    bool HasMessage() const { return hasMessage_; }
    void DrawMessage();

private:
    std::vector<TextSprite> message_;
    bool hasMessage_ = false;
};
