// Converts a Wavefront OBJ file (with its MTL files) into a LightWave object
// the engine loads, refusing what the engine cannot take.
#pragma once

#include "tools/obj2lwob/LwobObject.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The engine's limits on one object.
constexpr size_t kMaxPointsPerObject = 16384;
constexpr size_t kMaxTrianglesPerSurface = 10922;
constexpr size_t kMaxSurfaceNameCharacters = 79;

struct ConvertOptions {
    MapKind map = MapKind::Planar;
    std::optional<MapAxis> axis; // by default Z for planar maps, Y for the others
};

struct Conversion {
    LwobObject object;
    std::vector<std::string> warnings;
};

// Reads the OBJ file through assimp (ObjSource.h) and builds the object:
// OBJ's right-handed coordinates become LightWave's left-handed ones (z
// negated, polygons turned round so that they face the same way), every
// face is split into triangles, every material used becomes a surface with
// its colour and its "map_Kd" image as a colour texture projected as the
// options say. Each surface has points of its own, so neither smoothing nor
// texture coordinates cross from one surface to the next, as in LightWave.
// Throws ConversionError with the reason when the file cannot be read or
// the object would exceed the engine's limits.
Conversion ConvertObj(const std::string &objPath, const ConvertOptions &options);
