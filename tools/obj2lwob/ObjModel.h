// What the converter keeps of a Wavefront OBJ file and its MTL files as
// assimp reads them: the positions, the polygons with their material and
// shading, and the materials; and the error that stops a conversion.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A conversion that cannot go on; the message says why.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Point3 {
    float x, y, z;
};

struct Material {
    std::string name;
    uint8_t color[3] = {0, 0, 0}; // "Kd" as assimp gives it (its grey without one)
    std::string image;            // "map_Kd" as written, or empty
};

struct ObjFace {
    std::vector<int32_t> corners; // indices into ObjModel::positions, in file order
    int32_t material = 0;         // index into ObjModel::materials
    bool smooth = false;          // its corners have normals of their own (smooth-shaded)
};

struct ObjModel {
    std::vector<Point3> positions;     // every position once, however many vertices share it
    std::vector<ObjFace> faces;        // polygons of three or more corners, in file order
    std::vector<Material> materials;   // the materials faces use, in order of first use
    std::vector<std::string> warnings;
};
