/*
 * Parses one SURF chunk. The chunk's name picks a surface already on the node, StartDescription
 * resets the per-chunk fields, and sub-chunks are then read until the file reaches the chunk's end
 * position. SurfaceChunk carries the file, the target surface, that end position and the texture
 * block last opened by CTEX or LTEX. TFLG, TSIZ, TCTR, TFP0, TFP1 and TIMG write into that block's
 * map and image name, so their meaning depends on the order of the sub-chunks. Each read checks
 * its size against the bytes left, and any nonzero result code stops the whole read.
 */
#include "scene/SurfaceReader.h"

#include "scene/ObjectFile.h"
#include "scene/SceneText.h"

#include <cstdio>
#include <limits>
#include <string>
#include <strings.h>

namespace {

// The texture block the sub-chunks of a SURF chunk currently describe.
enum class TextureBlock { None, Colour, Luminosity };

struct SurfaceChunk {
    DiskFile &file;
    Surface &surface;
    int64_t end; // position right after the chunk
    // Until a CTEX sub-chunk arrives, map sub-chunks go to map2 and image names to imageName2,
    // because CurrentMap picks stage 0 only in the colour block.
    TextureBlock block = TextureBlock::None;

    // Stage 0's map in the colour block, stage 1's everywhere else.
    TextureMap &CurrentMap() { return block == TextureBlock::Colour ? surface.map : surface.map2; }
    std::string &CurrentImageName()
    {
        return block == TextureBlock::Colour ? surface.imageName : surface.imageName2;
    }
    int64_t BytesLeft() { return end - DiskTell(file); }
};

// Fixed-size data must lie inside the chunk.
int8_t Require(SurfaceChunk &chunk, int64_t size)
{
    return chunk.BytesLeft() >= size ? kObjectLoaded : kObjectBadFormat;
}

// A name inside the chunk, which must end before the chunk does.
int8_t ReadName(SurfaceChunk &chunk, std::string &name)
{
    const int64_t left = chunk.BytesLeft();
    // ReadPaddedName takes an int32 budget, so a larger remainder is clamped to the int32 maximum.
    int32_t remaining = static_cast<int32_t>(left < std::numeric_limits<int32_t>::max() ? left
                                                 : std::numeric_limits<int32_t>::max());
    return ReadPaddedName(chunk.file, name, remaining);
}

int8_t ReadVector(SurfaceChunk &chunk, Vector3 &vector)
{
    // The size is checked before anything is read, so a vector that straddles the chunk's end
    // fails whole and no component is written.
    if (int8_t result = Require(chunk, 12))
        return result;
    for (float *component : {&vector.x, &vector.y, &vector.z})
        if (int8_t result = ReadF4(chunk.file, *component))
            return result;
    return kObjectLoaded;
}

int8_t ReadFloat(SurfaceChunk &chunk, float &value)
{
    if (int8_t result = Require(chunk, 4))
        return result;
    return ReadF4(chunk.file, value);
}

int8_t ReadWord(SurfaceChunk &chunk, uint16_t &word)
{
    if (int8_t result = Require(chunk, 2))
        return result;
    int16_t value;
    if (int8_t result = ReadI2(chunk.file, value))
        return result;
    // The signed read is reinterpreted as 16 flag bits: -1 in the file becomes 0xFFFF.
    word = static_cast<uint16_t>(value);
    return kObjectLoaded;
}

int8_t ReadColour(SurfaceChunk &chunk)
{
    if (int8_t result = Require(chunk, 4))
        return result;
    // All four bytes are consumed, but only the first three become colour; 255 maps to 1.0 through
    // kByteToUnit.
    uint8_t bytes[4];
    for (uint8_t &byte : bytes)
        if (int8_t result = ReadU1(chunk.file, byte))
            return result;
    for (int i = 0; i < 3; ++i)
        chunk.surface.color[i] = static_cast<float>(bytes[i]) * kByteToUnit;
    return kObjectLoaded;
}

// "CTEX" and "LTEX": the block's texture type decides its map's projection;
// a procedural texture has no image.
int8_t ReadTextureBlock(SurfaceChunk &chunk, TextureBlock block)
{
    chunk.block = block;
    std::string type;
    if (int8_t result = ReadName(chunk, type))
        return result;
    TextureMap &map = chunk.CurrentMap();
    // An unrecognised type keeps the map's previous kind and clears this block's image name.
    if (StartsWith(type.c_str(), "Planar Image Map", 16))
        map.kind = kPlanarMap;
    else if (StartsWith(type.c_str(), "Spherical Image Map", 19))
        map.kind = kSphericalMap;
    else if (StartsWith(type.c_str(), "Cylindrical Image Map", 21))
        map.kind = kCylindricalMap;
    else
        chunk.CurrentImageName().clear();
    // An LTEX block sets hasMap2 whatever its type, so a procedural luminosity texture still marks
    // stage 1 as present.
    if (block == TextureBlock::Luminosity)
        chunk.surface.hasMap2 = 1;
    return kObjectLoaded;
}

int8_t ReadImage(SurfaceChunk &chunk)
{
    std::string path;
    if (int8_t result = ReadName(chunk, path))
        return result;
    // Because the comparison ignores case, "(NONE)" also clears the name; any other path goes
    // through ExtractFileName before it is stored.
    if (strcasecmp(path.c_str(), "(none)") == 0)
        chunk.CurrentImageName().clear();
    else
        chunk.CurrentImageName() = ExtractFileName(path.c_str());
    return kObjectLoaded;
}

int8_t ReadKnownSubChunk(SurfaceChunk &chunk, const ChunkId &id)
{
    Surface &surface = chunk.surface;
    if (id.Is("COLR"))
        return ReadColour(chunk);
    if (id.Is("FLAG"))
        return ReadWord(chunk, surface.flags);
    if (id.Is("TFLG"))
        return ReadWord(chunk, chunk.CurrentMap().mapFlags);
    if (id.Is("TSIZ"))
        return ReadVector(chunk, chunk.CurrentMap().size);
    if (id.Is("TCTR"))
        return ReadVector(chunk, chunk.CurrentMap().center);
    if (id.Is("TIMG"))
        return ReadImage(chunk);
    if (id.Is("TOPC"))
        return ReadFloat(chunk, surface.textureOpacity);
    if (id.Is("TFP0"))
        return ReadFloat(chunk, chunk.CurrentMap().wrapWidth);
    if (id.Is("TFP1"))
        return ReadFloat(chunk, chunk.CurrentMap().wrapHeight);
    if (id.Is("CTEX"))
        return ReadTextureBlock(chunk, TextureBlock::Colour);
    // This is reached only for LTEX: ReadSubChunk calls this function only for identifiers that
    // IsKnownSubChunk accepts, and every other known one returns earlier.
    return ReadTextureBlock(chunk, TextureBlock::Luminosity);
}

bool IsKnownSubChunk(const ChunkId &id)
{
    // This list must match the branches of ReadKnownSubChunk. An identifier added only here is
    // read as LTEX, and one added only there is skipped.
    for (const char *known : {"COLR", "FLAG", "TFLG", "TSIZ", "TCTR", "TIMG", "TOPC", "TFP0", "TFP1", "CTEX", "LTEX"})
        if (id.Is(known))
            return true;
    return false;
}

// One sub-chunk: an identifier, a 16-bit length and its data. Known ones are
// read by their layout; others are skipped by their length.
int8_t ReadSubChunk(SurfaceChunk &chunk)
{
    if (int8_t result = Require(chunk, 6))
        return result;
    ChunkId id;
    int16_t word;
    if (int8_t result = ReadId(chunk.file, id))
        return result;
    if (int8_t result = ReadI2(chunk.file, word))
        return result;
    // The length is read as unsigned, so a skipped sub-chunk may claim up to 65535 bytes; Require
    // refuses one longer than what is left.
    const uint16_t length = static_cast<uint16_t>(word);
    if (!IsKnownSubChunk(id)) {
        if (int8_t result = Require(chunk, length))
            return result;
        return SkipBytes(chunk.file, length);
    }
    // Apart from this zero check, a known sub-chunk's length is not used, because each reader
    // consumes its own fixed or name-terminated size.
    if (length == 0)
        return kObjectZeroLength;
    return ReadKnownSubChunk(chunk, id);
}

// The last surface whose name begins with the given name.
Surface *FindSurface(ObjectNode &node, const std::string &name)
{
    Surface *found = nullptr;
    // Prefixes match, and later matches overwrite earlier ones. With surfaces "Wall" and
    // "WallTop", the chunk name "Wall" selects "WallTop", and an empty name selects the last
    // surface.
    for (int16_t i = 0; i < node.surfaceCount; ++i)
        if (node.surfaces[i].name.compare(0, name.size(), name) == 0)
            found = &node.surfaces[i];
    return found;
}

// Every chunk describing a surface starts from these; colour, flags and maps
// stay as an earlier chunk left them unless this one gives new ones.
void StartDescription(Surface &surface)
{
    // This 1 lasts only while the sub-chunks are read; the end of ReadSurface sets smooth again
    // from the flag word.
    surface.smooth = 1;
    surface.material = nullptr;
    surface.imageName.clear();
    surface.imageName2.clear();
    surface.hasMap2 = 0;
    MatrixLoadIdentity(surface.textureMatrix);
    surface.textureOpacity = 1.0f;
}

} // namespace

int8_t ReadSurface(ObjectNode &node, DiskFile &file, uint32_t chunkLength)
{
    int32_t remaining = static_cast<int32_t>(chunkLength);
    std::string name;
    if (int8_t result = ReadPaddedName(file, name, remaining))
        return result;
    // The name is cut before the lookup, so a longer chunk name is matched by its first
    // kMaxSurfaceNameLength characters.
    if (name.size() > kMaxSurfaceNameLength)
        name.resize(kMaxSurfaceNameLength);
    if (node.surfaceCount == 0)
        return kObjectBadFormat;
    Surface *surface = FindSurface(node, name);
    if (surface == nullptr)
        return kObjectBadFormat;
    StartDescription(*surface);

    const int32_t start = DiskTell(file);
    if (start < 0)
        return kObjectSeekError;
    SurfaceChunk chunk{file, *surface, static_cast<int64_t>(start) + remaining};
    // Each pass consumes at least the 6-byte header, so the loop always advances; it ends once the
    // position reaches or passes end.
    while (chunk.BytesLeft() > 0) {
        if (int8_t result = ReadSubChunk(chunk))
            return result;
    }
    // Any nonzero flag word turns on Gouraud shading. Since StartDescription does not reset flags,
    // a chunk without FLAG reuses the previous chunk's flag word here.
    surface->smooth = surface->flags != 0 ? 1 : 0;
    return kObjectLoaded;
}
