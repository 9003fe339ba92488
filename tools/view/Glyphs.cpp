/*
 * Draws the lettering images from a built-in 5x7 bitmap font. Each glyph is scaled four times into
 * a 20x28 block centred on a 32x32 black RGB image, lit pixels white, and encoded by
 * EncodeRgbJpeg. GlyphName maps a character to its texture name, and GlyphImages pairs that name
 * with the encoded image for every font entry, so the names of the images built and the names the
 * ledger counts come from the same function.
 */
#include "tools/view/Glyphs.h"

#include "tools/flare/FlareImage.h"

#include <cstring>

namespace {

constexpr int kSide = 32;   // of each image
constexpr int kScale = 4;   // image pixels per font pixel
constexpr int kColumns = 5; // of the font
constexpr int kRows = 7;

struct Glyph {
    char character;
    const char *rows[kRows];
};

// A 5x7 font, '#' lit.
const Glyph kFont[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'f', {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#"}},
    {'p', {".....", ".....", "####.", "#...#", "####.", "#....", "#...."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {".....", ".....", ".###.", "#....", ".###.", "....#", "####."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
};

std::vector<uint8_t> GlyphPixels(const Glyph &glyph)
{
    std::vector<uint8_t> pixels(kSide * kSide * 3, 0);
    // Centres the block: left = (32 - 20) / 2 = 6 and top = (32 - 28) / 2 = 2.
    const int left = (kSide - kColumns * kScale) / 2;
    const int top = (kSide - kRows * kScale) / 2;
    for (int y = 0; y < kRows * kScale; ++y)
        for (int x = 0; x < kColumns * kScale; ++x)
            if (glyph.rows[y / kScale][x / kScale] == '#')
                std::memset(&pixels[((top + y) * kSide + left + x) * 3], 255, 3);
    return pixels;
}

} // namespace

// The same characters as kFont, in the same order; GlyphName accepts only these.
const char *const kGlyphCharacters = "0123456789acdefmprsu.-";

std::string GlyphName(char character)
{
    // '.' and '-' get spelled-out names; the others use the character itself, "vw_7.jpg" for '7'.
    if (character == '.')
        return "vw_dot.jpg";
    if (character == '-')
        return "vw_dash.jpg";
    // '\0' is refused first because strchr finds the string's own terminator and would otherwise
    // accept it.
    if (character == '\0' || std::strchr(kGlyphCharacters, character) == nullptr)
        return "";
    return std::string("vw_") + character + ".jpg";
}

std::vector<GlyphImage> GlyphImages()
{
    std::vector<GlyphImage> images;
    for (const Glyph &glyph : kFont)
        images.push_back({GlyphName(glyph.character), EncodeRgbJpeg(GlyphPixels(glyph), kSide, kSide)});
    return images;
}
