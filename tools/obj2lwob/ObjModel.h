// What the converter keeps of a Wavefront OBJ file and its MTL files: the
// positions, the faces with their material and smoothing, and the materials.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Point3 {
    float x, y, z;
};

struct Material {
    uint8_t color[3] = {200, 200, 200}; // "Kd"; LightWave's default grey without one
    std::string image;                  // "map_Kd" as written, or empty
};

struct ObjFace {
    std::vector<int32_t> corners; // 0-based position indices, in file order
    int32_t material = -1;        // index into ObjModel::materialNames; -1 before any "usemtl"
    bool smooth = false;          // inside a smoothing group ("s" other than 0 or off)
    int line = 0;
};

struct ObjModel {
    std::vector<Point3> positions;
    std::vector<ObjFace> faces;
    std::vector<std::string> materialNames;    // as "usemtl" names them, in order of first use
    std::map<std::string, Material> materials; // every "newmtl" of the MTL files read
    std::vector<std::string> warnings;
};
