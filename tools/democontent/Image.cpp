/*
 * Colour arithmetic, a float RGB image stored row by row, and the steps that turn it into JPEG
 * bytes. Blur runs box passes over the pixels, alternating horizontal and vertical. PaintText
 * builds a blurred coverage mask from the pixel font, then blends a top-to-bottom colour gradient
 * into the target wherever the mask is dense enough. EncodeJpeg converts the image with Rgb and
 * hands the bytes to TurboJPEG.
 */
#include "tools/democontent/Image.h"

#include "tools/democontent/PixelFont.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>

namespace democontent {

Color operator+(Color a, Color b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

Color operator*(Color a, float s)
{
    return {a.r * s, a.g * s, a.b * s};
}

Color Mix(Color a, Color b, float t)
{
    return a * (1.0f - t) + b * t;
}

Image::Image(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height))
{
}

// Each pass keeps a running sum of the window, so the cost per line does not grow with the radius.
// The sum is always divided by the full window 2 * radius + 1, even where the window is clipped at
// an edge. For example, with radius 1 the first pixel becomes (p0 + p1) / 3, which darkens the
// edges.
void Image::Blur(int radius)
{
    auto pass = [&](bool horizontal) {
        // Results go into a separate buffer because at() keeps reading unblurred values from
        // pixels_ until the pass ends.
        std::vector<Color> out(pixels_.size());
        const int lines = horizontal ? height_ : width_;
        const int length = horizontal ? width_ : height_;
        auto at = [&](int line, int i) -> Color & {
            return horizontal ? pixels_[Index(i, line)] : pixels_[Index(line, i)];
        };
        const float scale = 1.0f / float(2 * radius + 1);
        for (int line = 0; line < lines; ++line) {
            Color sum{};
            // Primes the window centred on index 0; positions outside the line add nothing.
            for (int i = -radius; i <= radius; ++i)
                if (i >= 0 && i < length)
                    sum = sum + at(line, i);
            for (int i = 0; i < length; ++i) {
                size_t index = horizontal ? Index(i, line) : Index(line, i);
                out[index] = sum * scale;
                // After writing pixel i, the sample leaving the window is removed and the one
                // entering for i + 1 is added.
                if (i - radius >= 0)
                    sum = sum + at(line, i - radius) * -1.0f;
                if (i + radius + 1 < length)
                    sum = sum + at(line, i + radius + 1);
            }
        }
        pixels_ = std::move(out);
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}

std::vector<uint8_t> Image::Rgb() const
{
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels_.size() * 3);
    // Clamps to 0..1, then scales and rounds: 0.5 gives 127.5, which rounds to 128.
    auto byte = [](float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    for (const Color &c : pixels_) {
        bytes.push_back(byte(c.r));
        bytes.push_back(byte(c.g));
        bytes.push_back(byte(c.b));
    }
    return bytes;
}

void PaintText(Image &image, const std::string &text, float centreX, float top, float pixel, Color topColor,
               Color bottomColor)
{
    // Places the line so that it is centred on centreX. For example, 10 font columns at pixel 4
    // start 20 image pixels left of centreX.
    const float left = centreX - 0.5f * float(TextColumns(text)) * pixel;
    const float height = float(kGlyphRows) * pixel;
    // The font's pixels as solid squares, blurred and cut again at half
    // height: outer corners come out rounded, strokes smooth.
    Image mask(image.width(), image.height());
    mask.Fill([&](int x, int y) {
        // Samples at the pixel's centre, relative to the top-left corner of the text.
        float px = float(x) + 0.5f - left, py = float(y) + 0.5f - top;
        if (px < 0 || py < 0 || py >= height || px >= float(TextColumns(text)) * pixel)
            return Color{};
        int column = int(px / pixel), row = int(py / pixel);
        // The font column picks the character (column / kGlyphAdvance) and the column inside its
        // cell (column % kGlyphAdvance).
        char character = text[static_cast<size_t>(column / kGlyphAdvance)];
        return GlyphPixel(character, column % kGlyphAdvance, row) ? Color{1, 1, 1} : Color{};
    });
    // The blur radius is 12% of the font pixel, at least 1: pixel 10 gives radius 1, pixel 25
    // gives radius 3.
    mask.Blur(std::max(1, int(pixel * 0.12f)));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Maps mask values 0.35..0.65 onto 0..1, then smoothsteps them: a mask of 0.5 gives
            // cover 0.5.
            float t = std::clamp((mask.At(x, y).r - 0.35f) / 0.3f, 0.0f, 1.0f);
            float cover = t * t * (3.0f - 2.0f * t);
            if (cover > 0) {
                // Gradient position within the glyph rows, 0 at the top and 1 at the bottom.
                float along = std::clamp((float(y) + 0.5f - top) / height, 0.0f, 1.0f);
                image.Set(x, y, Mix(image.At(x, y), Mix(topColor, bottomColor, along), cover));
            }
        }
}

std::vector<uint8_t> EncodeJpeg(const Image &image, int quality)
{
    std::vector<uint8_t> rgb = image.Rgb();
    tjhandle encoder = tjInitCompress();
    if (encoder == nullptr)
        return {};
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    // A pitch of 0 means the rows are packed at width * 3 bytes, which matches Rgb's layout.
    int result = tjCompress2(encoder, rgb.data(), image.width(), 0, image.height(), TJPF_RGB, &jpeg, &size,
                             TJSAMP_444, quality, 0);
    std::vector<uint8_t> bytes;
    if (result == 0)
        bytes.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return bytes;
}

} // namespace democontent
