/*
 * Shows a line of fixed length as one engine sprite with one quad per character, numbered from 1.
 * Show sends only the positions whose character differs from the last shown, and Draw draws the
 * sprite; each call first selects the sprite with SetSprite.
 */
#include "tools/view/TextSprite.h"

#include "tools/view/Glyphs.h"

namespace {

// A character cell: 16x16 pixels of a 640x480 screen, glyphs 12 pixels apart.
constexpr float kCellWidth = 0.025f;
constexpr float kCellHeight = 0.0333f;
// 0.75 * 0.025 = 0.01875, which is 12 pixels of 640.
constexpr float kAdvance = 0.75f * kCellWidth;

} // namespace

TextSprite::TextSprite(VeltraDX7Interface &engine, const char *name, float x, float y, unsigned short length)
    : engine_(engine), name_(name), x_(x), y_(y), shown_(length, ' ')
{
    engine_.NewSprite(name_.data(), length);
}

void TextSprite::Show(const std::string &text)
{
    engine_.SetSprite(name_.data());
    for (size_t i = 0; i < shown_.size(); ++i) {
        const char character = i < text.size() ? text[i] : ' ';
        if (character == shown_[i])
            continue;
        shown_[i] = character;
        const unsigned short quad = static_cast<unsigned short>(i + 1);
        std::string glyph = GlyphName(character);
        if (glyph.empty()) {
            // A character without a glyph gets a zero-sized quad, which hides whatever was drawn
            // there before.
            engine_.ChangePosition(quad, 0, 0, 0, 0); // nothing to draw
            continue;
        }
        // With x 0.02, position 2 spans 0.0575 to 0.0825.
        const float left = x_ + static_cast<float>(i) * kAdvance;
        engine_.AddIntoSprite(quad, left, y_, left + kCellWidth, y_ + kCellHeight, glyph.data());
    }
}

void TextSprite::Draw()
{
    engine_.SetSprite(name_.data());
    engine_.SpriteFadeIn(255);
}
