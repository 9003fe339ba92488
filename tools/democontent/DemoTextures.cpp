#include "tools/democontent/DemoTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace democontent {

const Credit kCredits[4] = {
    {"CODE", "VELTRADX7 ENGINE AND DEMO"},
    {"MUSIC", "SYNTHESIZED 4 CHANNEL MOD"},
    {"GRAPHICS", "GENERATED AT BUILD TIME"},
    {"THANKS", "FOR WATCHING"},
};

namespace {

constexpr float kTwoPi = 6.28318531f;

Color Rgb(int r, int g, int b)
{
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f};
}

float Smooth(float edge0, float edge1, float x)
{
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A colour ramp through the given stops, t from 0 to 1.
Color Ramp(const std::vector<std::pair<float, Color>> &stops, float t)
{
    if (t <= stops.front().first)
        return stops.front().second;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].first)
            return Mix(stops[i - 1].second, stops[i].second,
                       (t - stops[i - 1].first) / (stops[i].first - stops[i - 1].first));
    return stops.back().second;
}

// A small deterministic hash of a pixel, 0 to 1.
float Hash(int x, int y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

// Sums of sines with whole periods across the image, so that it tiles.
Image Plasma()
{
    Image image(256, 256);
    image.Fill([](int x, int y) {
        float u = float(x) / 256.0f, v = float(y) / 256.0f;
        float value = std::sin(kTwoPi * 2 * u) + std::sin(kTwoPi * 3 * v) + std::sin(kTwoPi * (2 * u + v)) +
                      std::sin(kTwoPi * (u - 2 * v) + 2.0f * std::sin(kTwoPi * u));
        float t = value * 0.125f + 0.5f;
        return Color{0.5f + 0.5f * std::cos(kTwoPi * (t + 0.00f)), 0.35f + 0.35f * std::cos(kTwoPi * (t + 0.30f)),
                     0.55f + 0.45f * std::cos(kTwoPi * (t + 0.62f))};
    });
    return image;
}

// A sky-and-ground gradient that only changes from top to bottom, added
// onto the knot as a soft sheen.
Image Chrome()
{
    Image image(256, 256);
    image.Fill([](int, int y) {
        return Ramp({{0.0f, Rgb(20, 30, 60)},
                     {0.45f, Rgb(60, 75, 110)},
                     {0.5f, Rgb(110, 110, 110)},
                     {0.53f, Rgb(30, 18, 10)},
                     {1.0f, Rgb(0, 0, 0)}},
                    float(y) / 255.0f);
    });
    return image;
}

// Floor tiles: four tiles across, dark blue and violet, with light grout.
Image Checker()
{
    Image image(256, 256);
    image.Fill([](int x, int y) {
        bool odd = ((x / 64) + (y / 64)) % 2 != 0;
        int gx = x % 64, gy = y % 64;
        float grout = std::max(Smooth(3, 0, float(std::min(gx, 63 - gx))), Smooth(3, 0, float(std::min(gy, 63 - gy))));
        Color tile = odd ? Rgb(40, 30, 90) : Rgb(20, 24, 50);
        float sheen = 0.15f * Hash(x / 2, y / 2, 7);
        return Mix(tile * (0.9f + sheen), Rgb(170, 150, 230), grout * 0.8f);
    });
    return image;
}

// Glowing cyan lines every 32 pixels on deep blue.
Image Grid()
{
    Image image(256, 256);
    image.Fill([](int x, int y) {
        auto line = [](int p) {
            float d = float(std::min(p % 32, 32 - p % 32));
            return std::exp(-d * d / 2.0f) + 0.35f * std::exp(-d / 4.0f);
        };
        float glow = std::min(1.0f, line(x) + line(y));
        return Mix(Rgb(5, 10, 40), Rgb(120, 255, 240), glow);
    });
    return image;
}

// Thin cyan lines on black every 64 pixels, where the floor tiles' grout
// lies: added on a second stage, they light the grout up.
Image Lines()
{
    Image image(256, 256);
    image.Fill([](int x, int y) {
        auto line = [](int p) {
            int d = std::min(p % 64, 64 - p % 64);
            return std::exp(-float(d * d) / 2.0f);
        };
        return Rgb(40, 150, 170) * std::min(1.0f, line(x) + line(y));
    });
    return image;
}

// Concentric rings that fade out before the corners, for additive glow.
Image Rings()
{
    Image image(256, 256);
    image.Fill([](int x, int y) {
        float r = std::hypot(float(x) - 127.5f, float(y) - 127.5f) / 128.0f;
        float rings = 0.5f + 0.5f * std::cos(kTwoPi * r * 6.0f);
        float band = Smooth(0.5f, 0.55f, r) * Smooth(1.0f, 0.9f, r);
        Color tint = Mix(Rgb(255, 80, 200), Rgb(255, 190, 60), Smooth(0.55f, 1.0f, r));
        return tint * (band * (0.25f + 0.75f * rings * rings));
    });
    return image;
}

// The colour of the sky at an elevation (degrees): a glow on the horizon,
// violet above it, deep blue overhead.
Color SkyAt(float elevation)
{
    return Ramp({{0.0f, Rgb(255, 170, 110)},
                 {5.0f, Rgb(250, 100, 90)},
                 {14.0f, Rgb(150, 40, 120)},
                 {25.0f, Rgb(55, 18, 90)},
                 {50.0f, Rgb(16, 10, 48)},
                 {90.0f, Rgb(6, 6, 26)}},
                std::fabs(elevation));
}

// The sky's cap seen from below, as the dome's projection from straight
// above lays it out: a point at elevation e lies at cos(e) of the way from
// the centre (the zenith) to the inscribed circle (the horizon). Stars.
Image Sky()
{
    Image image(512, 512);
    image.Fill([](int x, int y) {
        float r = std::hypot(float(x) - 255.5f, float(y) - 255.5f) / 256.0f;
        float elevation = std::acos(std::min(r, 1.0f)) * 57.29578f;
        Color sky = SkyAt(elevation);
        float star = Hash(x, y, 3);
        if (star > 0.9975f && elevation > 24.0f)
            sky = sky + Color{1, 1, 1} * (0.4f + 0.6f * Hash(x, y, 4)) * Smooth(24.0f, 40.0f, elevation);
        return sky;
    });
    return image;
}

// The band of sky around the horizon, projected onto the dome sideways over
// the sky's whole height: row v lies at height 1 - 2v of the radius, so its
// elevation is asin(1 - 2v). Below the horizon the glow mirrors.
Image Dusk()
{
    Image image(256, 256);
    image.Fill([](int, int y) {
        float height = 1.0f - 2.0f * (float(y) + 0.5f) / 256.0f;
        return SkyAt(std::asin(std::clamp(height, -1.0f, 1.0f)) * 57.29578f);
    });
    return image;
}

// Bands of brushed metal from top to bottom, for the logo's faces.
Image Metal()
{
    Image image(128, 128);
    image.Fill([](int, int y) {
        Color base = Ramp({{0.0f, Rgb(255, 250, 220)},
                           {0.45f, Rgb(200, 150, 70)},
                           {0.5f, Rgb(90, 50, 20)},
                           {0.6f, Rgb(160, 100, 40)},
                           {1.0f, Rgb(255, 220, 150)}},
                          float(y) / 127.0f);
        return base * (0.92f + 0.08f * Hash(y, 0, 9));
    });
    return image;
}

// Text on black with a coloured glow around it: black adds nothing when
// the sprite is blended additively.
struct TextLine {
    std::string text;
    float pixel;
    float top;
    Color topColor, bottomColor;
};

Image TextCard(int width, int height, const std::vector<TextLine> &lines, Color glow)
{
    Image letters(width, height);
    for (const TextLine &line : lines)
        PaintText(letters, line.text, float(width) / 2, line.top, line.pixel, line.topColor, line.bottomColor);
    Image halo = letters;
    halo.Blur(5);
    Image image(width, height);
    image.Fill([&](int x, int y) {
        Color h = halo.At(x, y), letter = letters.At(x, y);
        float strength = std::min(1.0f, (h.r + h.g + h.b) * 0.8f);
        float inside = std::min(1.0f, std::max({letter.r, letter.g, letter.b}));
        return letter + glow * (strength * (1.0f - inside));
    });
    return image;
}

Image Title()
{
    return TextCard(512, 128,
                    {{"VELTRA DX7", 7, 14, Rgb(255, 250, 200), Rgb(255, 120, 40)},
                     {"REAL-TIME 3-D DEMO ENGINE", 3, 84, Rgb(200, 230, 255), Rgb(120, 170, 255)}},
                    Rgb(200, 40, 160));
}

Image CreditCard(const Credit &credit)
{
    return TextCard(512, 128,
                    {{credit.heading, 6, 14, Rgb(255, 240, 190), Rgb(255, 140, 60)},
                     {credit.line, 3, 80, Rgb(220, 240, 255), Rgb(140, 190, 255)}},
                    Rgb(60, 80, 220));
}

} // namespace

std::vector<NamedImage> DemoTextures()
{
    std::vector<NamedImage> images = {
        {"plasma.jpg", Plasma()}, {"chrome.jpg", Chrome()}, {"checker.jpg", Checker()},
        {"grid.jpg", Grid()},     {"rings.jpg", Rings()},   {"sky.jpg", Sky()},
        {"metal.jpg", Metal()},   {"title.jpg", Title()},   {"black.jpg", Image(16, 16)},
        {"lines.jpg", Lines()},   {"dusk.jpg", Dusk()},
    };
    for (size_t i = 0; i < std::size(kCredits); ++i)
        images.push_back({"credit" + std::to_string(i + 1) + ".jpg", CreditCard(kCredits[i])});
    return images;
}

} // namespace democontent
