// A 5 x 7 pixel font of capitals, digits and a little punctuation: the
// demo's logo is built from its pixels as boxes, and its title and credits
// are painted from it into textures.
#pragma once

#include <string>

namespace democontent {

constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 7;
constexpr int kGlyphAdvance = 6; // one empty column between letters

// Whether pixel (column, row) of the character is set; row 0 is the top.
// Lower-case letters are drawn as capitals; characters the font lacks are
// blank.
bool GlyphPixel(char character, int column, int row);

// Width of a line of text in font pixels.
int TextColumns(const std::string &text);

} // namespace democontent
