// The viewer's lettering: one small JPEG image per character it writes on
// the screen (digits, a few lower-case letters, '.' and '-'), white on
// black, drawn as sprites with additive blending so that the black vanishes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GlyphImage {
    std::string name; // an 8.3 texture name, "vw_7.jpg"
    std::vector<uint8_t> jpeg;
};

// Every character the viewer can write.
extern const char *const kGlyphCharacters;

// The texture name of a character's image; empty for a character without
// one (a blank, for instance).
std::string GlyphName(char character);

// The images of every character, 32x32 pixels each.
std::vector<GlyphImage> GlyphImages();
