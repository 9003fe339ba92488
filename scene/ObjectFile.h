// Reading LightWave object files ("FORM" / "LWOB", big-endian IFF): the
// loader's result codes and the small readers shared by the object loader and
// the surface reader. Every reader returns 0 or a result code.
#pragma once

#include "vdisk/DiskFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Result codes of the object loader, kept in the object's loadError.
constexpr int8_t kObjectLoaded = 0;
constexpr int8_t kObjectNoFile = 1;
constexpr int8_t kObjectBadFormat = 2;
constexpr int8_t kObjectZeroLength = 3;
constexpr int8_t kObjectReadError = 5;
constexpr int8_t kObjectSeekError = 6;
constexpr int8_t kObjectUnknownChunk = 7;
constexpr int8_t kObjectNoMemory = 8;
constexpr int8_t kObjectNoTriangles = 9;
constexpr int8_t kObjectZeroSurface = 10;
constexpr int8_t kObjectTooManyVertices = 11;
constexpr int8_t kObjectSurfaceTooLarge = 12;

// The message of a result code, or null for a code without one.
const char *ObjectErrorMessage(int8_t code);

// Surface names are kept to this many characters; longer ones are cut.
constexpr size_t kMaxSurfaceNameLength = 79;

// A chunk or sub-chunk identifier: four characters and a terminator.
struct ChunkId {
    char text[5] = {};
    bool Is(const char *id) const;
};

int8_t ReadId(DiskFile &file, ChunkId &id);
int8_t ReadU4(DiskFile &file, uint32_t &value);
int8_t ReadF4(DiskFile &file, float &value);
int8_t ReadI2(DiskFile &file, int16_t &value);
int8_t ReadU1(DiskFile &file, uint8_t &value);

// Reads a zero-terminated name padded to an even length and takes the bytes
// it used from remaining. The name and its terminator must lie within
// remaining bytes.
int8_t ReadPaddedName(DiskFile &file, std::string &name, int32_t &remaining);

// Moves the read position forward by length bytes.
int8_t SkipBytes(DiskFile &file, uint32_t length);
