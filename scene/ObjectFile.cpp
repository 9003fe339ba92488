/*
 * Decodes the pieces of a big-endian object file: four-character chunk identifiers, unsigned
 * 32-bit and signed 16-bit integers, floats, single bytes, zero-terminated names padded to an even
 * length, and forward skips. It also gives the text for each loader result code. Every reader
 * reports 0 or one of the loader's codes, so callers chain them with early returns.
 */
#include "scene/ObjectFile.h"

#include <cstring>

const char *ObjectErrorMessage(int8_t code)
{
    switch (code) {
    case kObjectNoFile:
        return "Error: No File";
    case kObjectBadFormat:
        return "Error: Bad File Format";
    case kObjectZeroLength:
        return "Error: Zero Length in a Chunk";
    case kObjectReadError:
        return "Error: Fread Error";
    case kObjectSeekError:
        return "Error: Fseek Error";
    case kObjectUnknownChunk:
        return "Error: No Chunks";
    case kObjectNoMemory:
        return "Error: No Free Memory";
    case kObjectNoTriangles:
        return "Error: No Triangles";
    case kObjectZeroSurface:
        return "Error: Zero Surface";
    case kObjectTooManyVertices:
        return "Error: Too Much Vertices - Must Be Less Than 65536";
    case kObjectSurfaceTooLarge:
        return "Error: Too Many Triangles In One Surface - Must Be At Most 10922";
    // Any code not listed gives null, including 4, which has no constant.
    default:
        return nullptr;
    }
}

bool ChunkId::Is(const char *id) const
{
    return std::memcmp(text, id, 4) == 0;
}

int8_t ReadId(DiskFile &file, ChunkId &id)
{
    // Clearing first keeps the fifth byte a terminator, so text can be used as a C string.
    std::memset(id.text, 0, sizeof id.text);
    return DiskRead(id.text, 1, 4, file) == 0 ? kObjectReadError : kObjectLoaded;
}

int8_t ReadU4(DiskFile &file, uint32_t &value)
{
    uint8_t bytes[4];
    if (DiskRead(bytes, 4, 1, file) == 0)
        return kObjectReadError;
    // The most significant byte comes first: bytes 00 00 01 02 give 258.
    value = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
            static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    return kObjectLoaded;
}

int8_t ReadF4(DiskFile &file, float &value)
{
    uint32_t bits;
    if (int8_t result = ReadU4(file, bits))
        return result;
    // The 32 bits are copied unchanged into the float rather than converted as an integer value.
    std::memcpy(&value, &bits, sizeof value);
    return kObjectLoaded;
}

int8_t ReadI2(DiskFile &file, int16_t &value)
{
    uint8_t bytes[2];
    if (DiskRead(bytes, 2, 1, file) == 0)
        return kObjectReadError;
    // The 16-bit pattern is taken as signed: bytes FF FE give -2.
    value = static_cast<int16_t>(bytes[0] << 8 | bytes[1]);
    return kObjectLoaded;
}

int8_t ReadU1(DiskFile &file, uint8_t &value)
{
    return DiskRead(&value, 1, 1, file) == 0 ? kObjectReadError : kObjectLoaded;
}

int8_t ReadPaddedName(DiskFile &file, std::string &name, int32_t &remaining)
{
    name.clear();
    int32_t consumed = 0;
    for (;;) {
        if (consumed >= remaining)
            return kObjectBadFormat;
        const int c = DiskGetc(file);
        if (c == -1)
            return kObjectBadFormat;
        ++consumed;
        if (c == 0)
            break;
        name.push_back(static_cast<char>(c));
    }
    // Names use an even number of bytes: "ab" and its terminator use 3, so a pad byte makes 4,
    // while "abc" and its terminator use 4 and get no pad.
    if (consumed % 2 != 0) {
        DiskGetc(file); // the pad byte; neither its value nor its absence matters
        ++consumed;
    }
    remaining -= consumed;
    return kObjectLoaded;
}

int8_t SkipBytes(DiskFile &file, uint32_t length)
{
    return DiskSeek(file, static_cast<long>(length), SEEK_CUR) != 0 ? kObjectSeekError : kObjectLoaded;
}
