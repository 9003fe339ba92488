/*
 * Renders the lens flare as a grey RGB image and compresses it with TurboJPEG. FlareBrightness
 * sums three radial terms for one pixel, FlarePixels repeats that value in all three channels over
 * a kFlareSide square, and FlareJpeg passes that buffer to EncodeRgbJpeg, which returns an empty
 * vector when the encoder fails.
 */
#include "tools/flare/FlareImage.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kQuality = 95;

// exp(-(r/width)^2): 1 at r = 0, about 0.37 at r = width.
double Gaussian(double r, double width)
{
    return std::exp(-(r / width) * (r / width));
}

} // namespace

uint8_t FlareBrightness(int x, int y)
{
    // Distance from the centre of the image, 1 at the middle of an edge.
    const double centre = (kFlareSide - 1) / 2.0;
    // With kFlareSide 128 the centre is 63.5, so pixel (127, 63) gives r = 63.5 / 64, about 0.99,
    // and a corner about 1.4.
    double r = std::hypot(x - centre, y - centre) / (kFlareSide / 2.0);
    double core = Gaussian(r, 0.08);
    double glow = 0.6 * Gaussian(r, 0.3);
    // The halo falls quadratically to 0 at r = 1, so the corners keep only the Gaussian tails.
    double halo = r < 1.0 ? 0.25 * (1.0 - r) * (1.0 - r) : 0.0;
    // At r = 0 the sum is 1 + 0.6 + 0.25, hence the clamp.
    double brightness = std::min(1.0, core + glow + halo);
    return static_cast<uint8_t>(std::lround(brightness * 255.0));
}

std::vector<uint8_t> FlarePixels()
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kFlareSide) * kFlareSide * 3);
    for (int y = 0; y < kFlareSide; ++y)
        for (int x = 0; x < kFlareSide; ++x) {
            uint8_t value = FlareBrightness(x, y);
            uint8_t *pixel = &pixels[(static_cast<size_t>(y) * kFlareSide + x) * 3];
            pixel[0] = pixel[1] = pixel[2] = value;
        }
    return pixels;
}

std::vector<uint8_t> FlareJpeg()
{
    return EncodeRgbJpeg(FlarePixels(), kFlareSide, kFlareSide);
}

std::vector<uint8_t> EncodeRgbJpeg(const std::vector<uint8_t> &pixels, int width, int height)
{
    tjhandle encoder = tjInitCompress();
    if (encoder == nullptr)
        return {};
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    // Pitch 0 makes TurboJPEG take width * 3 bytes per row; it allocates jpeg itself, which is
    // freed after the copy.
    int result = tjCompress2(encoder, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_444,
                             kQuality, 0);
    std::vector<uint8_t> bytes;
    if (result == 0)
        bytes.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return bytes;
}
