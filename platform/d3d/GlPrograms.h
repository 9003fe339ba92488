// GLSL programs that reproduce the fixed-function pipeline for one
// combination of the states that shape the code (vertex kind, lighting,
// shading, the operations of the two texture stages); every other state
// reaches the programs through two uniform blocks shared by all of them.
// Programs are built on first use and kept for the life of the context.
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3d/GlApi.h"
#include "platform/d3d/GlState.h"

#include <cstdint>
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
    TextureStageOps stages[2];
};

// Packs the options into a key; options that cannot change the picture (a
// stage after a disabled one, lighting inputs without lighting) are left out,
// so equal pictures share a program.
uint64_t ProgramKey(const ProgramOptions &options);

// Uniform block 0, std140.
struct TransformBlock {
    float worldViewProjection[16];
    float world[16];
    float normalMatrix[16];      // upper 3x3 used
    float textureMatrix[2][16];  // identity while a stage has no texture transform
    float viewport[4];           // x, y, width, height in render-target pixels
    float depthRange[4];         // min z, max z, 1 / (max z - min z) or 0
    int32_t options[4];          // coordinate set of stage 0 and 1, normalise normals
};

struct LightRecord {
    float diffuse[4];
    float ambient[4];
    float position[4];    // x, y, z, light type
    float direction[4];   // x, y, z, range
    float attenuation[4]; // constant, linear, quadratic, falloff
    float spot[4];        // cos(theta / 2), cos(phi / 2)
};

constexpr int kMaxActiveLights = 8;

// Uniform block 1, std140.
struct LightingBlock {
    float materialDiffuse[4];
    float materialAmbient[4];
    float materialEmissive[4];
    float globalAmbient[4];
    int32_t lightCount[4];
    LightRecord lights[kMaxActiveLights];
};

constexpr GLuint kTransformBinding = 0;
constexpr GLuint kLightingBinding = 1;

class GlPrograms {
public:
    // The program for options (whose key is key), built on first use.
    GLuint Get(const ProgramOptions &options, uint64_t key, GlState &state);
    void Destroy(GlState &state);

private:
    std::unordered_map<uint64_t, GLuint> programs_;
};
