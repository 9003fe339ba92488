// Texture coordinates generated from a surface's image maps: planar,
// cylindrical and spherical projections along the map's axis.
#pragma once

#include "scene/Scene.h"

// Fills u, v of every vertex from its own surface's first map and, for
// surfaces with a second map, u2, v2 from that map. Vertices no triangle
// uses keep zero coordinates.
void GenerateTextureCoordinates(ObjectNode &object);

// Which of a surface's two maps is being applied: they differ in the
// fractions taken of cylindrical coordinates.
enum class MapStage { First, Second };

struct TextureCoordinates {
    float u, v;
};

// Coordinates of a point under one map; false (nothing written) for a map
// of an unknown kind.
bool MapPoint(const TextureMap &map, const Vector3 &position, MapStage stage, TextureCoordinates &out);

// Heading of the direction (x, z) in radians: 0 along +Z.
float Heading(float x, float z);

struct HeadingAndPitch {
    float heading, pitch;
};
HeadingAndPitch HeadingPitch(float x, float y, float z);

// t minus t truncated toward zero.
float Frac(float t);
