/*
 * Turns PNG or JPEG bytes into an ImportImage of 8-bit RGB rows. SourceDecodeImage picks a decoder
 * from the bytes' leading signature. Each decoder reads the header first and, through SizeTaken,
 * refuses an oversized image before any pixel buffer is allocated. PNG goes through libpng's
 * simplified API as RGBA, and the alpha is dropped after checking whether any pixel was
 * translucent. JPEG goes through a TurboJPEG handle that DecodeJpeg creates and destroys whatever
 * the outcome. SourceReadFile loads a whole file so its bytes can be passed to the decoder.
 */
#include "tools/import/SourceImages.h"

#include <png.h>
#include <turbojpeg.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The largest image decoded: a header may claim up to 4 billion pixels a
// side, and decoding reserves memory for them all before reading a row.
constexpr uint64_t kLargestSourceSide = 16384;
// 64 << 20 pixels in all. A square image at the largest side, 16384 x 16384, passes the side test
// but fails this one.
constexpr uint64_t kLargestSourcePixels = 64ull << 20;

// False, with a message naming the size, for a size beyond those limits.
bool SizeTaken(const char *format, uint64_t width, uint64_t height, std::string &error)
{
    // Both sides are checked before the product, and && stops early. So width * height is only
    // formed for sides up to 16384 and cannot overflow 64 bits.
    if (width <= kLargestSourceSide && height <= kLargestSourceSide && width * height <= kLargestSourcePixels)
        return true;
    error = std::string(format) + ": " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels, larger than the importer decodes (" + std::to_string(kLargestSourceSide) +
            " pixels a side, " + std::to_string(kLargestSourcePixels >> 20) + " megapixels)";
    return false;
}

bool DecodePng(const uint8_t *bytes, size_t size, ImportImage &image, std::string &error)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes, size)) {
        error = std::string("PNG: ") + png.message;
        return false;
    }
    // From here on, every failure has to call png_image_free, because begin_read succeeded and
    // holds libpng's state.
    if (!SizeTaken("PNG", png.width, png.height, error)) {
        png_image_free(&png);
        return false;
    }
    // Taken before png.format is overwritten, because that overwrite is what makes libpng convert
    // palette, grey and 16-bit sources to 8-bit RGBA.
    const bool sourceAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE is evaluated after the format change, so the buffer holds four bytes per
    // pixel.
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    // A row stride of 0 lets libpng use the packed stride. The null background leaves alpha
    // untouched for the scan below.
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
        error = std::string("PNG: ") + png.message;
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    const size_t pixels = static_cast<size_t>(image.width) * image.height;
    image.rgb.resize(pixels * 3);
    bool translucent = false;
    for (size_t i = 0; i < pixels; ++i) {
        image.rgb[3 * i + 0] = rgba[4 * i + 0];
        image.rgb[3 * i + 1] = rgba[4 * i + 1];
        image.rgb[3 * i + 2] = rgba[4 * i + 2];
        translucent = translucent || rgba[4 * i + 3] != 255;
    }
    // An alpha channel (or a transparent palette entry) that every pixel
    // leaves opaque loses nothing.
    image.hadAlpha = sourceAlpha && translucent;
    return true;
}

bool DecodeJpegWith(tjhandle handle, const uint8_t *bytes, size_t size, ImportImage &image, std::string &error)
{
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    unsigned char *source = const_cast<unsigned char *>(bytes);
    const unsigned long length = static_cast<unsigned long>(size);
    // A header that parses but gives a zero or negative side is refused here, with TurboJPEG's
    // message.
    if (tjDecompressHeader3(handle, source, length, &width, &height, &subsampling, &colorspace) != 0 || width <= 0 ||
        height <= 0) {
        error = std::string("JPEG: ") + tjGetErrorStr2(handle);
        return false;
    }
    if (!SizeTaken("JPEG", static_cast<uint64_t>(width), static_cast<uint64_t>(height), error))
        return false;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    // The pitch is width * 3 to match TJPF_RGB's three bytes per pixel in the buffer sized just
    // above.
    if (tjDecompress2(handle, source, length, image.rgb.data(), width, width * 3, height, TJPF_RGB,
                      TJFLAG_ACCURATEDCT) != 0) {
        error = std::string("JPEG: ") + tjGetErrorStr2(handle);
        return false;
    }
    return true;
}

bool DecodeJpeg(const uint8_t *bytes, size_t size, ImportImage &image, std::string &error)
{
    tjhandle handle = tjInitDecompress();
    if (handle == nullptr) {
        error = "JPEG: cannot start TurboJPEG";
        return false;
    }
    // Set before decoding, because a JPEG carries no alpha. DecodePng sets the flag itself.
    image.hadAlpha = false;
    const bool decoded = DecodeJpegWith(handle, bytes, size, image, error);
    tjDestroy(handle);
    return decoded;
}

} // namespace

bool SourceDecodeImage(const uint8_t *bytes, size_t size, ImportImage &image, std::string &error)
{
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size tests come before each comparison, so buffers shorter than a signature are never
    // read past their end.
    if (size >= 8 && std::memcmp(bytes, pngSignature, 8) == 0)
        return DecodePng(bytes, size, image, error);
    if (size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return DecodeJpeg(bytes, size, image, error);
    error = "not a PNG or JPEG image";
    return false;
}

bool SourceReadFile(const std::string &path, std::vector<uint8_t> &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // An empty file yields true with no bytes; the decoder then reports that it is not a PNG or
    // JPEG image.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
