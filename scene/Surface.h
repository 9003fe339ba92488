// Surfaces of a mesh: colour, flag words, up to two image maps with their
// projection, the image names, and the index list each surface draws.
#pragma once

#include "math/Matrix.h"
#include "platform/d3d/D3D7.h"

#include <cstdint>
#include <memory>
#include <string>

// A colour byte as a fraction: the single-precision value nearest 1/255, so
// that 255 gives exactly 1.0.
constexpr float kByteToUnit = 0.003921569f;

// Projection kinds of a texture map.
constexpr int16_t kPlanarMap = 0;
constexpr int16_t kCylindricalMap = 1;
constexpr int16_t kSphericalMap = 2;

// Bits of a surface's flag word that the engine acts on.
constexpr uint16_t kSurfaceHidden = 0x0002;
constexpr uint16_t kSurfaceUnlit = 0x0080;
constexpr uint16_t kSurfaceDoubleSided = 0x0100;
constexpr uint16_t kSurfaceAdditive = 0x0200;

// Bits of a texture map's flag word.
constexpr uint16_t kMapAxisMask = 0x0007; // 1 = X, 2 = Y, anything else Z
constexpr uint16_t kMapBlended = 0x0020;
constexpr uint16_t kMapTextureMatrix = 0x0200;

struct TextureMap {
    int16_t kind = kPlanarMap;
    uint16_t mapFlags = 0;
    Vector3 size = {};
    Vector3 center = {};
    float wrapWidth = 0.0f;  // width repeat count; 1.0 means no repeat handling
    float wrapHeight = 0.0f; // height repeat count
};

struct Surface {
    std::string name;
    float color[3] = {};
    uint16_t flags = 0;
    TextureMap map;           // stage 0, from the colour texture block
    float textureOpacity = 0.0f;
    TextureMap map2;          // stage 1, from the luminosity texture block
    std::string imageName;    // 8.3 image file name of stage 0; empty = none
    std::string imageName2;   // 8.3 image file name of stage 1; empty = none
    int16_t indexCount = 0;   // 3 x the triangles of this surface
    std::unique_ptr<uint16_t[]> indices;
    int16_t texture = 0;      // texture handles; 0 = none
    int16_t texture2 = 0;
    uint8_t smooth = 0;       // 1 = Gouraud shading
    uint8_t hasMap2 = 0;
    Matrix4 textureMatrix = {};
    D3DMATERIAL7 *material = nullptr;
};
