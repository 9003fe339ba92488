// A line of text on the screen: a sprite with one quad per character, each
// showing the character's image from the viewer's lettering.
#pragma once

#include <VeltraDX7.h>

#include <string>

class TextSprite {
public:
    // A sprite named name for lines of up to length characters, the first
    // one's top-left corner at (x, y) in fractions of the screen.
    TextSprite(VeltraDX7Interface &engine, const char *name, float x, float y, unsigned short length);

    // Sets the text; only characters that changed touch their quads.
    void Show(const std::string &text);
    // Draws the line over the frame, its black adding nothing.
    void Draw();

private:
    VeltraDX7Interface &engine_;
    std::string name_;
    float x_, y_;
    std::string shown_;
};
