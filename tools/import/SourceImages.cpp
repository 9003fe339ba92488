#include "tools/import/SourceImages.h"

#include <png.h>
#include <turbojpeg.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

bool DecodePng(const uint8_t *bytes, size_t size, ImportImage &image, std::string &error)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes, size)) {
        error = std::string("PNG: ") + png.message;
        return false;
    }
    const bool sourceAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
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

bool DecodeJpeg(const uint8_t *bytes, size_t size, ImportImage &image, std::string &error)
{
    tjhandle handle = tjInitDecompress();
    if (handle == nullptr) {
        error = "JPEG: cannot start TurboJPEG";
        return false;
    }
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    unsigned char *source = const_cast<unsigned char *>(bytes);
    const unsigned long length = static_cast<unsigned long>(size);
    bool ok = tjDecompressHeader3(handle, source, length, &width, &height, &subsampling, &colorspace) == 0 &&
              width > 0 && height > 0;
    if (ok) {
        image.width = width;
        image.height = height;
        image.rgb.resize(static_cast<size_t>(width) * height * 3);
        ok = tjDecompress2(handle, source, length, image.rgb.data(), width, width * 3, height, TJPF_RGB,
                           TJFLAG_ACCURATEDCT) == 0;
    }
    if (!ok)
        error = std::string("JPEG: ") + tjGetErrorStr2(handle);
    tjDestroy(handle);
    image.hadAlpha = false;
    return ok;
}

} // namespace

bool SourceDecodeImage(const uint8_t *bytes, size_t size, ImportImage &image, std::string &error)
{
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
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
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
