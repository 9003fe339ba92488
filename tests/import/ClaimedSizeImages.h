// PNG and JPEG files whose headers claim any size but whose pixel data is
// cut short after a few bytes: what a decoder reads before it decodes, and
// nothing that could fill the size claimed.
#pragma once

#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace claimed_size {

inline void AppendBigEndian(std::vector<uint8_t> &bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The CRC-32 a PNG chunk ends with, over its type and data.
inline uint32_t ChunkCrc(const std::vector<uint8_t> &typeAndData)
{
    uint32_t crc = 0xffffffffu;
    for (uint8_t byte : typeAndData) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void AppendChunk(std::vector<uint8_t> &png, const std::string &type, const std::vector<uint8_t> &data)
{
    AppendBigEndian(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typeAndData(type.begin(), type.end());
    typeAndData.insert(typeAndData.end(), data.begin(), data.end());
    png.insert(png.end(), typeAndData.begin(), typeAndData.end());
    AppendBigEndian(png, ChunkCrc(typeAndData));
}

// An 8-bit RGB PNG of the given size: its header, then an image data chunk
// holding the start of a zlib stream, and no end.
inline std::vector<uint8_t> Png(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // depth, RGB, deflate, adaptive filters, not interlaced
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", {0x78, 0x9c, 0x62, 0x60});
    return png;
}

// A baseline JPEG of 16 by 16 grey pixels with its frame header rewritten
// to the given size (at most 65,535 a side), cut a few bytes into its
// entropy-coded data.
inline std::vector<uint8_t> Jpeg(uint16_t width, uint16_t height)
{
    const std::vector<uint8_t> grey(16 * 16 * 3, 128);
    tjhandle handle = tjInitCompress();
    unsigned char *encoded = nullptr;
    unsigned long length = 0;
    tjCompress2(handle, grey.data(), 16, 0, 16, TJPF_RGB, &encoded, &length, TJSAMP_444, 90, 0);
    std::vector<uint8_t> jpeg(encoded, encoded + length);
    tjFree(encoded);
    tjDestroy(handle);
    // Markers up to the start of scan: 0xff, code, then a big-endian length
    // that counts itself. A frame header holds the precision, then height
    // and width.
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xff) {
        const uint8_t code = jpeg[at + 1];
        const size_t segment = (static_cast<size_t>(jpeg[at + 2]) << 8) | jpeg[at + 3];
        if (code == 0xc0) {
            jpeg[at + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<uint8_t>(height);
            jpeg[at + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<uint8_t>(width);
        }
        at += 2 + segment;
        if (code == 0xda)
            break;
    }
    jpeg.resize(std::min(jpeg.size(), at + 4));
    return jpeg;
}

} // namespace claimed_size
