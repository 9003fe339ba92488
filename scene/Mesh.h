// The mesh records an object file is loaded into: one vertex per point of
// the file and one polygon per triangle.
#pragma once

#include "math/Matrix.h"

#include <cstdint>

struct MeshVertex {
    Vector3 position = {};  // as read; the scene's pivot is subtracted after loading
    Vector3 normal = {};    // unit vertex normal; zero for a vertex no triangle uses
    int16_t surface = 0;    // 1-based surface of the first triangle using it; 0 = none
    float u = 0.0f, v = 0.0f;   // first texture's coordinates
    float u2 = 0.0f, v2 = 0.0f; // second texture's coordinates
    int16_t useCount = 0;   // triangle corners that refer to this vertex
};

struct MeshPolygon {
    int16_t a = 0, b = 0, c = 0; // vertex indices, in file order
    int16_t surface = 0;         // 1-based surface number, never 0
    MeshVertex *pointA = nullptr;
    MeshVertex *pointB = nullptr;
    MeshVertex *pointC = nullptr;
    Vector3 normal = {};         // unit face normal; zero for a degenerate triangle
};

// The most points one object may have.
constexpr int32_t kMaxObjectVertices = 16384;
// The most triangles one surface can list with its 16-bit index count.
constexpr int32_t kMaxSurfaceTriangles = 10922;
