// A LightWave object as the engine reads it ("FORM" / "LWOB"): points,
// triangles and surfaces with their colour, smoothing and one image map,
// and the writer of its file.
#pragma once

#include "tools/obj2lwob/ObjModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class MapKind { Planar, Cylindrical, Spherical };
enum class MapAxis { X, Y, Z };

// The colour texture of a surface: an image projected onto it.
struct ImageMap {
    MapKind kind = MapKind::Planar;
    MapAxis axis = MapAxis::Z;
    Point3 size = {1, 1, 1};
    Point3 center = {0, 0, 0};
    std::string image;
    // How often the image goes round a cylinder or sphere, across and up
    // (the engine reads a missing count as 0, which puts every point at the
    // image's first column); not written for planar maps.
    float wrapWidth = 1.0f;
    float wrapHeight = 1.0f;
};

struct LwobSurface {
    std::string name;
    uint8_t color[3] = {200, 200, 200};
    bool smooth = false;
    uint16_t flags = 0; // further FLAG bits: 0x0100 back faces drawn, 0x0200 additive
    std::optional<ImageMap> map;
};

struct LwobTriangle {
    uint16_t a, b, c;   // point indices
    uint16_t surface;   // 1-based
};

struct LwobObject {
    std::vector<Point3> points;
    std::vector<LwobTriangle> triangles;
    std::vector<LwobSurface> surfaces;
};

// The whole file: PNTS, SRFS, POLS, then one SURF chunk per surface.
std::vector<uint8_t> WriteLwob(const LwobObject &object);
