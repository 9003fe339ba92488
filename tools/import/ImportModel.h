// The scene veltra-import writes, between reading a source file and writing
// the engine's files: already in the engine's terms. Coordinates are
// LightWave's left-handed ones (x right, y up, z forward, away from the
// viewer); angles are degrees; motion is sampled at every frame of the
// output rate. The reader (SourceReader.h) fills it from the source through
// assimp; the writers (ObjectWriter.h, ImageWriter.h, SceneWriter.h) turn it
// into LWOB objects, JPEG images and one LWSC scene. Nothing of assimp
// appears here, so the writers and their tests need no source file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ImportVec2 {
    float u, v;
};

struct ImportVec3 {
    float x, y, z;
};

// A decoded image, 8-bit RGB rows top to bottom, before scaling.
struct ImportImage {
    std::string sourceName; // the file name or embedded name it came by, for messages
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3
    bool hadAlpha = false;    // the source had an alpha channel (lost: a warning)
};

// One material, as one LWOB surface.
struct ImportSurface {
    std::string name;
    float color[3] = {0.8f, 0.8f, 0.8f}; // base colour, 0 to 1, sRGB-encoded as images are
    bool doubleSided = false;
    bool additive = false;  // blended additively (emissive-only or additive-blend materials)
    int image = -1;         // index into ImportScene::images, or -1
};

// A triangle mesh in the node's own space: welded points, each with its
// texture coordinates when the mesh has them; triangles name a surface of
// the mesh (index into ImportMesh::surfaces).
struct ImportMesh {
    std::string name;
    std::vector<ImportVec3> points;
    std::vector<ImportVec2> uvs; // empty, or one per point
    struct Triangle {
        uint32_t a, b, c;
        uint32_t surface;
    };
    std::vector<Triangle> triangles;
    std::vector<ImportSurface> surfaces;
    // Morph: the same points moved, and the weight at every frame (0 to 1);
    // empty when the mesh does not morph.
    std::vector<ImportVec3> morphTarget;
    std::vector<float> morphWeight;
};

// A node's local transform at one frame, relative to its parent, as
// LightWave composes it: scale, then bank about z, pitch about x, heading
// about y, then the position.
struct ImportPose {
    ImportVec3 position{0, 0, 0};
    float heading = 0, pitch = 0, bank = 0; // degrees
    ImportVec3 scale{1, 1, 1};
};

enum class ImportNodeKind { Mesh, Null, Camera, Light };
enum class ImportLightKind { Distant, Point, Spot };

struct ImportNode {
    std::string name;
    ImportNodeKind kind = ImportNodeKind::Null;
    int parent = -1;             // index into ImportScene::nodes (an earlier one), or -1
    int mesh = -1;               // Mesh: index into ImportScene::meshes
    std::vector<ImportPose> poses; // one per frame, firstFrame to lastFrame
    // Camera: the LightWave zoom factor at every frame (1 / tan(vertical fov / 2)).
    std::vector<float> zoom;
    // Light.
    ImportLightKind light = ImportLightKind::Point;
    float lightColor[3] = {1, 1, 1};
    float intensity = 1.0f;
    float range = 0.0f;          // 0: unlimited
    float coneAngle = 0.0f;      // Spot: half-angle of the full cone, degrees
    float edgeAngle = 0.0f;      // Spot: width of the soft edge, degrees
};

// One animation of the source (an FBX stack, a glTF animation, a COLLADA
// clip), as the reader found it: only one is ever sampled.
struct ImportAnimation {
    std::string name;
    double seconds = 0; // from time 0 to its last key
    int movedNodes = 0; // nodes and morphing meshes whose values change over it
};

struct ImportScene {
    float framesPerSecond = 24.0f;
    int firstFrame = 0;
    int lastFrame = 0;
    std::vector<ImportNode> nodes;   // parents before their children
    std::vector<ImportMesh> meshes;
    std::vector<ImportImage> images;
    int camera = -1;                 // index of the camera node the scene uses, or -1 for a default one
    std::vector<ImportAnimation> animations; // every animation of the source, in its order
    int animation = -1;              // index of the one sampled, or -1 for none
    std::vector<std::string> warnings; // every loss, one line each, in the order met
    std::vector<std::string> notes;    // choices made for the user (nothing lost), one line each
};
