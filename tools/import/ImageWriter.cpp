/*
 * Turns the scene's decoded RGB images into JPEG files. ImageFileNames names each image that has
 * pixels, and WriteImages follows those names. For each image, WriteImages resizes it to its
 * texture size with a separable float resampler, compresses it with TurboJPEG and retries at lower
 * quality until it fits, then appends it to files. A name is cleared when compression fails, so
 * the returned vector stays index-aligned with scene.images.
 */
#include "tools/import/ImageWriter.h"

#include "tools/import/WrittenNames.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>

namespace {

int NearestPowerOfTwo(int side)
{
    // Sides of 16 or less, zero and negatives included, stop here before log2 sees them.
    if (side <= kSmallestImageSide)
        return kSmallestImageSide;
    // Rounding the logarithm picks the nearer power on a log scale: 40 gives log2 5.32 and so 32,
    // 48 gives 5.58 and so 64, and 1000 gives 10, which the clamp then cuts to 512.
    const int exponent = static_cast<int>(std::lround(std::log2(static_cast<double>(side))));
    return std::clamp(1 << std::min(exponent, 30), kSmallestImageSide, kLargestImageSide);
}

bool HasPixels(const ImportImage &image)
{
    // The product is taken in size_t so a large width times height cannot overflow int.
    return image.width > 0 && image.height > 0 &&
           image.rgb.size() >= static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3;
}

// One row or column of float samples resampled from count to newCount.
void ResampleLine(const float *source, size_t sourceStride, int count, float *target, size_t targetStride,
                  int newCount)
{
    // A stride of 3 walks one channel of interleaved RGB along a row, and a stride of a whole row
    // walks it down a column.
    const double scale = static_cast<double>(count) / newCount;
    for (int i = 0; i < newCount; ++i) {
        double value = 0.0;
        if (scale >= 1.0) {
            // Box: the source interval [i * scale, (i + 1) * scale) averaged.
            const double begin = i * scale;
            const double end = begin + scale;
            // With count 6 and newCount 4, scale is 1.5, so i = 1 covers [1.5, 3): half of sample
            // 1 and all of sample 2, divided by 1.5.
            for (int s = static_cast<int>(begin); s < count && s < end; ++s) {
                const double cover = std::min<double>(end, s + 1) - std::max<double>(begin, s);
                if (cover > 0.0)
                    value += cover * source[static_cast<size_t>(s) * sourceStride];
            }
            value /= scale;
        } else {
            // Bilinear between the two nearest source centres.
            const double at = std::clamp((i + 0.5) * scale - 0.5, 0.0, static_cast<double>(count - 1));
            const int s0 = static_cast<int>(at);
            const int s1 = std::min(s0 + 1, count - 1);
            const double t = at - s0;
            value = (1.0 - t) * source[static_cast<size_t>(s0) * sourceStride] +
                    t * source[static_cast<size_t>(s1) * sourceStride];
        }
        target[static_cast<size_t>(i) * targetStride] = static_cast<float>(value);
    }
}

std::vector<uint8_t> Compress(const std::vector<uint8_t> &rgb, int width, int height, int quality)
{
    tjhandle handle = tjInitCompress();
    // An empty result means failure, whether the handle or the compression failed; WriteImages
    // tests for it.
    if (handle == nullptr)
        return {};
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> bytes;
    if (tjCompress2(handle, rgb.data(), width, width * 3, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, quality,
                    TJFLAG_ACCURATEDCT) == 0)
        bytes.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

std::string Describe(const ImportImage &image)
{
    return image.sourceName.empty() ? std::string("(unnamed image)") : image.sourceName;
}

} // namespace

ImageSize TextureSize(int width, int height)
{
    ImageSize size{NearestPowerOfTwo(width), NearestPowerOfTwo(height)};
    // 100x30 becomes 128x32, while 256x1024 becomes 256x512 and then 256x256.
    size.height = std::min(size.height, size.width);
    return size;
}

std::vector<uint8_t> ResizeImage(const std::vector<uint8_t> &rgb, int width, int height, int newWidth, int newHeight)
{
    // Across the rows first, then down the columns, in floats.
    std::vector<float> source(rgb.begin(), rgb.begin() + static_cast<std::ptrdiff_t>(width) * height * 3);
    std::vector<float> across(static_cast<size_t>(newWidth) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int c = 0; c < 3; ++c)
            ResampleLine(&source[static_cast<size_t>(y) * width * 3 + c], 3, width,
                         &across[static_cast<size_t>(y) * newWidth * 3 + c], 3, newWidth);
    std::vector<float> down(static_cast<size_t>(newWidth) * newHeight * 3);
    const size_t row = static_cast<size_t>(newWidth) * 3;
    for (int x = 0; x < newWidth; ++x)
        for (int c = 0; c < 3; ++c)
            ResampleLine(&across[static_cast<size_t>(x) * 3 + c], row, height, &down[static_cast<size_t>(x) * 3 + c],
                         row, newHeight);
    std::vector<uint8_t> result(down.size());
    for (size_t i = 0; i < down.size(); ++i)
        result[i] = static_cast<uint8_t>(std::clamp(std::lround(down[i]), 0L, 255L));
    return result;
}

std::vector<std::string> ImageFileNames(const ImportScene &scene)
{
    UniqueNames names(true);
    std::vector<std::string> fileNames;
    for (const ImportImage &image : scene.images)
        fileNames.push_back(HasPixels(image) ? names.TakeFile(ShortStem(image.sourceName, "image"), "jpg")
                                             : std::string());
    return fileNames;
}

std::vector<std::string> WriteImages(const ImportScene &scene, std::vector<WrittenFile> &files,
                                     std::vector<std::string> &warnings)
{
    std::vector<std::string> names = ImageFileNames(scene);
    for (size_t i = 0; i < scene.images.size(); ++i) {
        const ImportImage &image = scene.images[i];
        if (names[i].empty()) {
            warnings.push_back("image " + Describe(image) + ": no pixels, not written; its surfaces get no texture");
            continue;
        }
        const ImageSize size = TextureSize(image.width, image.height);
        std::vector<uint8_t> pixels = image.rgb;
        // Growing a side also resamples, but only shrinking is warned of below.
        if (size.width != image.width || size.height != image.height)
            pixels = ResizeImage(image.rgb, image.width, image.height, size.width, size.height);
        if (image.hadAlpha)
            warnings.push_back("image " + Describe(image) + " (" + names[i] +
                               "): alpha channel dropped, JPEG has none; transparent parts become opaque");
        if (size.width < image.width || size.height < image.height)
            warnings.push_back("image " + Describe(image) + " (" + names[i] + "): scaled from " +
                               std::to_string(image.width) + "x" + std::to_string(image.height) + " down to " +
                               std::to_string(size.width) + "x" + std::to_string(size.height) +
                               (size.height < NearestPowerOfTwo(image.height) ? " (the engine takes no image taller than wide)"
                                                                              : ""));
        int quality = kImageQuality;
        std::vector<uint8_t> jpeg = Compress(pixels, size.width, size.height, quality);
        // Quality steps 90, 80, and so on down to 30; at 30 the file is kept whatever its size. A
        // failed compression gives size 0 and ends the loop.
        while (jpeg.size() > kLargestImageFile && quality > 30) {
            quality -= 10;
            jpeg = Compress(pixels, size.width, size.height, quality);
        }
        if (jpeg.empty()) {
            warnings.push_back("image " + Describe(image) + ": JPEG compression failed, not written");
            // Clearing the name tells the caller that this image has no file.
            names[i].clear();
            continue;
        }
        if (quality != kImageQuality)
            warnings.push_back("image " + Describe(image) + " (" + names[i] + "): JPEG quality lowered to " +
                               std::to_string(quality) + " to stay within 524,288 bytes");
        files.push_back({names[i], std::move(jpeg)});
    }
    return names;
}
