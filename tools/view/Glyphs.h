// The viewer's lettering: one small JPEG image per character it can write on
// the screen (the printable ASCII characters but the blank), white on black,
// drawn as sprites with additive blending so that the black vanishes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GlyphImage {
    std::string name; // an 8.3 texture name, "vw_37.jpg" for '7'
    std::vector<uint8_t> jpeg;
};

// The characters of the status and frame-rate lines, loaded at start-up.
extern const char *const kStatusCharacters;
// Every character the font has: '!' to '~'.
extern const char *const kFontCharacters;

// The texture name of a character's image: "vw_" and its code in two
// lower-case hexadecimal digits; empty for a character without one (a
// blank, a control character, anything beyond ASCII).
std::string GlyphName(char character);

// The images of the given characters the font has, once each, 32x32 pixels.
std::vector<GlyphImage> GlyphImages(const std::string &characters);
