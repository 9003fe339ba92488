// RGB images painted in floating point and saved as JPEG, for the demo's
// textures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace democontent {

struct Color {
    float r = 0, g = 0, b = 0;
};

Color operator+(Color a, Color b);
Color operator*(Color a, float s);
Color Mix(Color a, Color b, float t);

class Image {
public:
    Image(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    Color At(int x, int y) const { return pixels_[Index(x, y)]; }
    void Set(int x, int y, Color color) { pixels_[Index(x, y)] = color; }
    void Add(int x, int y, Color color) { pixels_[Index(x, y)] = pixels_[Index(x, y)] + color; }

    // Every pixel from paint(x, y).
    template <typename Paint>
    void Fill(Paint paint)
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                Set(x, y, paint(x, y));
    }

    // A box blur of the given radius, three times over (close to a
    // Gaussian); pixels beyond the edges count as black.
    void Blur(int radius);

    // Rows of red, green, blue bytes, top row first, each channel clamped.
    std::vector<uint8_t> Rgb() const;

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(width_) + x; }

    int width_, height_;
    std::vector<Color> pixels_;
};

// Paints text of the pixel font, each font pixel a softly rounded square of
// side pixel, the line centred on centreX with its top at top; the colour
// runs from top to bottom of the letters.
void PaintText(Image &image, const std::string &text, float centreX, float top, float pixel, Color topColor,
               Color bottomColor);

// The image as a baseline JPEG without chroma subsampling; empty when the
// encoder fails.
std::vector<uint8_t> EncodeJpeg(const Image &image, int quality);

} // namespace democontent
