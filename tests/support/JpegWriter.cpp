/*
 * Makes an in-memory JPEG with TurboJPEG. It fills an RGB buffer (or a CMYK one for
 * JpegKind::Cmyk), compresses it at quality 95 with settings chosen by kind, and returns a copy of
 * the encoded bytes.
 */
#include "support/JpegWriter.h"

#include <turbojpeg.h>

#include <stdexcept>

std::vector<uint8_t> MakeJpeg(int width, int height, JpegKind kind, uint8_t red, uint8_t green, uint8_t blue,
                              bool gradient)
{
    bool cmyk = kind == JpegKind::Cmyk;
    int pixelSize = cmyk ? 4 : 3;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * pixelSize);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *p = &pixels[(static_cast<size_t>(y) * width + x) * pixelSize];
            // The gradient runs from 0 at the left column to 255 at the right. With width 5, x=2
            // gives 2*255/4=127 and x=4 gives 255. With width 1 the divisor becomes 1, so there is
            // no division by zero.
            uint8_t r = gradient ? static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1)) : red;
            if (cmyk) {
                // Each CMYK channel is written as 255 minus the colour, with K left at 0.
                p[0] = static_cast<uint8_t>(255 - r);
                p[1] = static_cast<uint8_t>(255 - green);
                p[2] = static_cast<uint8_t>(255 - blue);
                p[3] = 0;
            } else {
                p[0] = r;
                p[1] = green;
                p[2] = blue;
            }
        }
    tjhandle encoder = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    // Grayscale kinds encode a single channel; every other kind uses 4:2:0 chroma subsampling.
    int subsampling = kind == JpegKind::Grayscale ? TJSAMP_GRAY : TJSAMP_420;
    int flags = kind == JpegKind::Progressive ? TJFLAG_PROGRESSIVE : 0;
    // A pitch of 0 tells TurboJPEG that the rows are tightly packed, width times pixelSize bytes
    // each.
    int result = tjCompress2(encoder, pixels.data(), width, 0, height, cmyk ? TJPF_CMYK : TJPF_RGB, &jpeg, &size,
                             subsampling, 95, flags);
    tjDestroy(encoder);
    if (result != 0)
        throw std::runtime_error("tjCompress2 failed");
    // The result is copied out because the buffer belongs to TurboJPEG and must be released with
    // tjFree, which happens on the next line.
    std::vector<uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    return bytes;
}
