// GLSL programs that reproduce the fixed-function pipeline for one
// combination of the states that shape the code (vertex kind, lighting,
// shading, the lights enabled, the operations of the two texture stages);
// every other state reaches them as uniforms. Programs are built on first use
// and kept for the life of the context.
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3d/GlApi.h"
#include "platform/d3d/GlState.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

struct TextureStageOps {
    DWORD colorOp, colorArg1, colorArg2;
    DWORD alphaOp, alphaArg1, alphaArg2;
};

struct ProgramOptions {
    bool pretransformed; // x, y, z, rhw vertices: no transform, lighting or texture transform
    bool lighting;
    bool vertexDiffuse;  // lit vertices take the material's diffuse colour from the vertex
    bool flat;
    int lightCount;         // enabled lights, at most 8, packed in index order
    uint8_t directionalMask; // bit i: packed light i is directional (else point or spot)
    bool spotLights;        // some packed light is a spot
    bool textureTransform[2];
    uint8_t coordinateSet[2]; // the texture coordinate set each stage reads, 0 or 1
    TextureStageOps stages[2];
};

// Packs the options into a key; options that cannot change the picture (a
// stage after a disabled one, lighting inputs without lighting) are left out,
// so equal pictures share a program.
uint64_t ProgramKey(const ProgramOptions &options);

// The values of the transform, which change with every object drawn; sent
// to a program when it draws, all three in one call: world x view x
// projection, world, and the normal matrix (its upper 3x3 used).
enum TransformIndex { kWorldViewProjection, kWorld, kNormalMatrix, kTransformCount };
struct TransformUniforms {
    float matrices[kTransformCount][16];
};

// The rest of what places vertices and their texture coordinates, which
// seldom changes; sent apart, so that a new world matrix sends one uniform.
struct VertexSettingUniforms {
    float textureMatrix[2][16];
    float viewport[4];           // x, y, width, height in render-target pixels
    float depthRange[4];         // min z, max z, 1 / (max z - min z) or 0
    int32_t options[4];          // z: normalise normals
};

constexpr int kMaxActiveLights = 8;
constexpr int kLightVectors = 6; // vec4s per light in lightData

// The values of lighting. What does not vary over the vertices is summed on
// the way: the emissive colour plus the material's ambient of the global
// ambient and the directional lights' ambient. Each light is six vectors:
// diffuse; ambient; position and range; direction (directional: the unit
// vector towards the light; spot: the unit axis, then 1); attenuation 0, 1, 2
// and falloff; cos(theta / 2) and cos(phi / 2).
struct LightingUniforms {
    float materialDiffuse[4];
    float materialAmbient[4];
    float baseColor[4];
    float lightData[kMaxActiveLights * kLightVectors][4];
};

// A program and where its uniforms are (-1 for the ones it does not read),
// with the versions of the values it last received.
struct GlProgram {
    GLuint name;
    GLint transforms, textureMatrix, viewport, depthRange, options;
    GLint materialDiffuse, materialAmbient, baseColor, lightData;
    uint64_t transformVersion;
    uint64_t settingsVersion;
    uint64_t lightingVersion;
};

class GlPrograms {
public:
    // The program for options (whose key is key), built on first use.
    GlProgram &Get(const ProgramOptions &options, uint64_t key, GlState &state);
    void Destroy(GlState &state);
    // A version number no values had before, across every device.
    uint64_t NextVersion() { return ++version_; }

private:
    std::unordered_map<uint64_t, std::unique_ptr<GlProgram>> programs_;
    uint64_t version_ = 0;
};
