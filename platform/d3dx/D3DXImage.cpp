/*
 * Converts between DirectDraw RGB pixel memory and RgbaImage, which holds red, green, blue and
 * alpha at byte offsets 0 to 3 of each pixel, and scales such images. Each format mask becomes a
 * Channel; Expand widens a channel to 0–255 and Reduce narrows it back, both rounding to nearest.
 * Pixels are read and written as little-endian values of the format's byte count. Resample scales
 * to any size by point or bilinear sampling, and HalfSize builds the next mip level.
 */
#include "platform/d3dx/D3DXImage.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

struct Channel {
    uint32_t mask;
    int shift;
    uint32_t maximum; // largest value of the channel's bits
};

Channel MakeChannel(uint32_t mask)
{
    // A zero mask marks the channel as absent. For example, mask 0x07E0 gives shift 5, six bits
    // and maximum 63.
    if (mask == 0)
        return {0, 0, 0};
    int shift = std::countr_zero(mask);
    uint32_t bits = static_cast<uint32_t>(std::popcount(mask));
    // The 32-bit case avoids shifting 1u by 32, which is undefined.
    return {mask, shift, bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u};
}

uint8_t Expand(uint32_t pixel, const Channel &channel, uint8_t absent)
{
    if (channel.mask == 0)
        return absent;
    uint64_t value = (pixel & channel.mask) >> channel.shift;
    // Rounds to the nearest 8-bit value; for a 5-bit channel, 31 gives 255 and 16 gives (4080 +
    // 15) / 31 = 132. The 64-bit product cannot overflow even for a 32-bit channel.
    return static_cast<uint8_t>((value * 255u + channel.maximum / 2) / channel.maximum);
}

uint32_t Reduce(uint8_t value, const Channel &channel)
{
    if (channel.mask == 0)
        return 0;
    // For example, 128 into a 5-bit channel gives (3968 + 127) / 255 = 16.
    uint64_t scaled = (static_cast<uint64_t>(value) * channel.maximum + 127u) / 255u;
    return static_cast<uint32_t>(scaled << channel.shift) & channel.mask;
}

struct Layout {
    Channel red, green, blue, alpha;
    int bytes;
};

Layout MakeLayout(const DDPIXELFORMAT &format)
{
    // The alpha mask is ignored unless the alpha flag is set. The byte count comes from the bit
    // count; for example, 24 bits gives 3 bytes.
    uint32_t alpha = (format.dwFlags & DDPF_ALPHAPIXELS) != 0 ? format.dwRGBAlphaBitMask : 0;
    return {MakeChannel(format.dwRBitMask), MakeChannel(format.dwGBitMask), MakeChannel(format.dwBBitMask),
            MakeChannel(alpha), static_cast<int>(format.dwRGBBitCount / 8)};
}

uint32_t LoadPixel(const uint8_t *at, int bytes)
{
    uint32_t pixel = 0;
    // Byte i supplies bits 8i to 8i+7, which reads the pixel as little-endian.
    for (int i = 0; i < bytes; ++i)
        pixel |= static_cast<uint32_t>(at[i]) << (8 * i);
    return pixel;
}

void StorePixel(uint8_t *at, int bytes, uint32_t pixel)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(pixel >> (8 * i));
}

} // namespace

bool SupportedPixelFormat(const DDPIXELFORMAT &format)
{
    DWORD bits = format.dwRGBBitCount;
    return (format.dwFlags & DDPF_RGB) != 0 && (bits == 16 || bits == 24 || bits == 32);
}

RgbaImage ReadPixels(const uint8_t *memory, LONG pitch, int width, int height, const DDPIXELFORMAT &format)
{
    Layout layout = MakeLayout(format);
    RgbaImage image(width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = memory + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = LoadPixel(row + x * layout.bytes, layout.bytes);
            uint8_t *out = image.at(x, y);
            out[0] = Expand(pixel, layout.red, 0);
            out[1] = Expand(pixel, layout.green, 0);
            out[2] = Expand(pixel, layout.blue, 0);
            // A format without alpha reads as opaque (255); a missing colour channel reads as 0.
            out[3] = Expand(pixel, layout.alpha, 255);
        }
    }
    return image;
}

void WritePixels(const RgbaImage &image, uint8_t *memory, LONG pitch, const DDPIXELFORMAT &format)
{
    Layout layout = MakeLayout(format);
    for (int y = 0; y < image.height; ++y) {
        uint8_t *row = memory + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < image.width; ++x) {
            const uint8_t *in = image.at(x, y);
            uint32_t pixel = Reduce(in[0], layout.red) | Reduce(in[1], layout.green) |
                             Reduce(in[2], layout.blue) | Reduce(in[3], layout.alpha);
            // Bits outside every mask (the X of X8R8G8B8) are written as ones.
            uint32_t used = layout.red.mask | layout.green.mask | layout.blue.mask | layout.alpha.mask;
            // The ones that ~used sets above the format's bytes are dropped, because StorePixel
            // stores only the low bytes.
            StorePixel(row + x * layout.bytes, layout.bytes, pixel | ~used);
        }
    }
}

RgbaImage Resample(const RgbaImage &image, int width, int height, bool linear)
{
    if (width == image.width && height == image.height)
        return image;
    RgbaImage result(width, height);
    // The scale is source size over destination size, which maps each destination pixel centre
    // back into the source.
    float scaleX = static_cast<float>(image.width) / static_cast<float>(width);
    float scaleY = static_cast<float>(image.height) / static_cast<float>(height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t *out = result.at(x, y);
            if (!linear) {
                // Point sampling takes the source pixel that holds the mapped centre. For example,
                // scaling 4 down to 2 samples x = 1 and x = 3.
                int sx = std::min(static_cast<int>((static_cast<float>(x) + 0.5f) * scaleX), image.width - 1);
                int sy = std::min(static_cast<int>((static_cast<float>(y) + 0.5f) * scaleY), image.height - 1);
                std::copy_n(image.at(sx, sy), 4, out);
                continue;
            }
            // The mapped centre is shifted by half a pixel and clamped to the edges. For example,
            // scaling 2 up to 4 at x = 1 gives fx = 0.25, which is 75% of pixel 0 and 25% of pixel
            // 1.
            float fx = std::clamp((static_cast<float>(x) + 0.5f) * scaleX - 0.5f, 0.0f,
                                  static_cast<float>(image.width - 1));
            float fy = std::clamp((static_cast<float>(y) + 0.5f) * scaleY - 0.5f, 0.0f,
                                  static_cast<float>(image.height - 1));
            int x0 = static_cast<int>(fx);
            int y0 = static_cast<int>(fy);
            int x1 = std::min(x0 + 1, image.width - 1);
            int y1 = std::min(y0 + 1, image.height - 1);
            float tx = fx - static_cast<float>(x0);
            float ty = fy - static_cast<float>(y0);
            for (int c = 0; c < 4; ++c) {
                float top = image.at(x0, y0)[c] * (1.0f - tx) + image.at(x1, y0)[c] * tx;
                float bottom = image.at(x0, y1)[c] * (1.0f - tx) + image.at(x1, y1)[c] * tx;
                // The blend of four pixels is rounded to the nearest byte.
                out[c] = static_cast<uint8_t>(std::lround(top * (1.0f - ty) + bottom * ty));
            }
        }
    }
    return result;
}

RgbaImage HalfSize(const RgbaImage &image, bool linear)
{
    // An odd side drops its last row or column (5 gives 2), and a side of 1 stays 1.
    RgbaImage result(std::max(1, image.width / 2), std::max(1, image.height / 2));
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            // Clamping keeps a source with a side of 1 in range.
            int x0 = std::min(2 * x, image.width - 1);
            int y0 = std::min(2 * y, image.height - 1);
            if (!linear) {
                std::copy_n(image.at(x0, y0), 4, result.at(x, y));
                continue;
            }
            int x1 = std::min(x0 + 1, image.width - 1);
            int y1 = std::min(y0 + 1, image.height - 1);
            for (int c = 0; c < 4; ++c) {
                int sum = image.at(x0, y0)[c] + image.at(x1, y0)[c] + image.at(x0, y1)[c] + image.at(x1, y1)[c];
                // Adding 2 rounds the average of the four pixels to the nearest value.
                result.at(x, y)[c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    return result;
}
