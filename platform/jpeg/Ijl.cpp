/*
 * Implements the JPEG calls on TurboJPEG. ijlInit clears the record and creates a decompressor
 * kept in Decoder, and ijlFree destroys it. ijlRead gets the JPEG bytes from a file or from
 * memory, parses the header to fill the JPG fields and, in the whole-image modes, decodes into the
 * caller's DIB buffer. A file is read whole into a vector held by a Source for one read, so the
 * decoder always gets one contiguous block. Reads fail with IJL_NOT_INITIALISED before ijlInit and
 * after ijlFree.
 */
#include "platform/jpeg/Ijl.h"

#include <turbojpeg.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Files above 64 << 20 bytes are refused with IJL_TOO_LARGE before any of their bytes are read.
constexpr long kLargestFile = 64l << 20;

// bytes and size are what the decoder reads: they point into fileBytes in the file modes and at
// the caller's JPGBytes in the memory modes.
struct Source {
    const unsigned char *bytes = nullptr;
    unsigned long size = 0;
    std::vector<unsigned char> fileBytes;
};

// Gets the size by seeking to the end, then rewinds and reads everything. A failed seek or tell,
// or a short read, gives IJL_FILE_ERROR, and the file is closed on every path after fopen. An
// empty file returns IJL_OK with no bytes; OpenSource turns that into IJL_NO_DATA.
IJLERR ReadWholeFile(const char *path, std::vector<unsigned char> &bytes)
{
    if (path == nullptr)
        return IJL_FILE_ERROR;
    FILE *file = std::fopen(path, "rb");
    if (file == nullptr)
        return IJL_FILE_ERROR;
    IJLERR result = IJL_OK;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        result = IJL_FILE_ERROR;
    else if (size > kLargestFile)
        result = IJL_TOO_LARGE;
    else {
        bytes.resize(static_cast<size_t>(size));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            result = IJL_FILE_ERROR;
    }
    std::fclose(file);
    return result;
}

IJLERR OpenSource(const JPEG_CORE_PROPERTIES &properties, bool fromFile, Source &source)
{
    if (fromFile) {
        IJLERR result = ReadWholeFile(properties.JPGFile, source.fileBytes);
        if (result != IJL_OK)
            return result;
        source.bytes = source.fileBytes.data();
        source.size = static_cast<unsigned long>(source.fileBytes.size());
    } else {
        source.bytes = properties.JPGBytes;
        // A null JPGBytes counts as zero bytes whatever JPGSizeBytes says, so it ends as
        // IJL_NO_DATA.
        source.size = properties.JPGBytes != nullptr ? properties.JPGSizeBytes : 0;
    }
    return source.size == 0 ? IJL_NO_DATA : IJL_OK;
}

void DescribeImage(JPEG_CORE_PROPERTIES &properties, int width, int height, int colorspace)
{
    properties.JPGWidth = static_cast<DWORD>(width);
    properties.JPGHeight = static_cast<DWORD>(height);
    // Any colour space other than grey, RGB or YCbCr is reported as four channels of IJL_OTHER,
    // and Decode then refuses CMYK and YCCK.
    switch (colorspace) {
    case TJCS_GRAY: properties.JPGChannels = 1; properties.JPGColor = IJL_G; break;
    case TJCS_RGB: properties.JPGChannels = 3; properties.JPGColor = IJL_RGB; break;
    case TJCS_YCbCr: properties.JPGChannels = 3; properties.JPGColor = IJL_YCBCR; break;
    default: properties.JPGChannels = 4; properties.JPGColor = IJL_OTHER; break; // CMYK, YCCK
    }
}

// Only three DIB layouts map to a TurboJPEG pixel format. For example, DIBChannels 3 with
// IJL_YCBCR returns false, and Decode reports IJL_UNSUPPORTED_DIB.
bool PixelFormatOf(DWORD channels, IJL_COLOR color, int &format)
{
    if (channels == 3 && color == IJL_BGR)
        format = TJPF_BGR;
    else if (channels == 3 && color == IJL_RGB)
        format = TJPF_RGB;
    else if (channels == 1 && color == IJL_G)
        format = TJPF_GRAY;
    else
        return false;
    return true;
}

IJLERR Decode(JPEG_CORE_PROPERTIES &properties, tjhandle decoder, const Source &source, int colorspace)
{
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK)
        return IJL_UNSUPPORTED_COLOR;
    int format = 0;
    if (properties.DIBBytes == nullptr || !PixelFormatOf(properties.DIBChannels, properties.DIBColor, format))
        return IJL_UNSUPPORTED_DIB;
    int width = static_cast<int>(properties.JPGWidth), height = static_cast<int>(properties.JPGHeight);
    if (properties.DIBWidth < width || properties.DIBHeight < height)
        return IJL_DIB_TOO_SMALL;
    // The pitch is computed in 64 bits so that DIBWidth * DIBChannels + DIBPadBytes cannot wrap.
    // For example, 640 * 3 + 0 gives 1920 bytes per row. Anything above INT_MAX is refused because
    // tjDecompress2 takes an int pitch.
    unsigned long long pitch =
        static_cast<unsigned long long>(properties.DIBWidth) * properties.DIBChannels + properties.DIBPadBytes;
    if (pitch > INT_MAX)
        return IJL_TOO_LARGE;
    // Only JPGWidth x JPGHeight pixels are written, at the DIB's pitch, so columns and rows beyond
    // the image stay untouched.
    if (tjDecompress2(decoder, source.bytes, source.size, properties.DIBBytes, width, static_cast<int>(pitch),
                      height, format, 0) != 0)
        return IJL_BAD_DATA; // also a truncated file: TurboJPEG's warnings count as failures
    return IJL_OK;
}

} // namespace

IJLERR ijlInit(JPEG_CORE_PROPERTIES *properties)
{
    if (properties == nullptr)
        return IJL_BAD_ARGUMENT;
    // Zeroes every field, including the pointers, before setting the default DIB layout.
    std::memset(properties, 0, sizeof *properties);
    properties->DIBChannels = 3;
    properties->DIBColor = IJL_BGR;
    properties->Decoder = tjInitDecompress();
    return properties->Decoder != nullptr ? IJL_OK : IJL_NOT_INITIALISED;
}

IJLERR ijlFree(JPEG_CORE_PROPERTIES *properties)
{
    if (properties == nullptr)
        return IJL_BAD_ARGUMENT;
    if (properties->Decoder != nullptr)
        tjDestroy(static_cast<tjhandle>(properties->Decoder));
    // Clearing Decoder makes a second ijlFree do nothing, and makes later reads return
    // IJL_NOT_INITIALISED.
    properties->Decoder = nullptr;
    return IJL_OK;
}

IJLERR ijlRead(JPEG_CORE_PROPERTIES *properties, IJLIOTYPE mode)
{
    if (properties == nullptr)
        return IJL_BAD_ARGUMENT;
    if (properties->Decoder == nullptr)
        return IJL_NOT_INITIALISED;
    // Modes 0 and 6 read a file, and 6 and 7 decode the whole image; mode 1 reads parameters from
    // memory. Any other value is rejected on the next line.
    bool fromFile = mode == IJL_JFILE_READPARAMS || mode == IJL_JFILE_READWHOLEIMAGE;
    bool wholeImage = mode == IJL_JFILE_READWHOLEIMAGE || mode == IJL_JBUFF_READWHOLEIMAGE;
    if (!fromFile && !wholeImage && mode != IJL_JBUFF_READPARAMS)
        return IJL_BAD_ARGUMENT;
    Source source;
    IJLERR result = OpenSource(*properties, fromFile, source);
    if (result != IJL_OK)
        return result;
    auto decoder = static_cast<tjhandle>(properties->Decoder);
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // A header that parses but gives a zero or negative size is treated as bad data.
    if (tjDecompressHeader3(decoder, source.bytes, source.size, &width, &height, &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0)
        return IJL_BAD_DATA;
    // The JPG fields are filled before decoding, so they are still set when Decode then fails.
    DescribeImage(*properties, width, height, colorspace);
    return wholeImage ? Decode(*properties, decoder, source, colorspace) : IJL_OK;
}
