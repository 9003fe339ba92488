// The scene as one LightWave 5 scene file ("LWSC", version 1) the engine's
// loader reads (docs/formats.md, docs/scene.md): frame range and rate, one
// LoadObject block per object file of every mesh node (each part of a split
// mesh with the same motion), AddNullObject blocks, the lights and the
// camera, every node's motion reduced to the fewest linear keys that
// reproduce every frame within the tolerances below (KeyReduction.h).
//
// What the engine does not compose is baked: the camera and the lights are
// written without a parent, their motion the world motion of the source
// (the engine takes a camera's bank and a distant light's direction from
// its own channels alone); a mesh or null whose parent is a camera or a
// light is written relative to its nearest mesh or null ancestor. A scene
// without a camera or without lights gets default ones that show it.
#pragma once

#include "tools/import/ImportModel.h"
#include "tools/import/ObjectWriter.h"
#include "tools/import/WrittenFile.h"

#include <string>
#include <vector>

// How far the written keys may put a channel from the source at any frame.
struct SceneTolerances {
    double position = 1e-4; // 1e-4 of the scene's size, in the scene's units (world space)
    double angle = 0.01;    // degrees
    double scale = 1e-4;
    double zoom = 1e-4;     // 1e-4 of the largest zoom factor
    double morph = 1e-4;    // morph amount (0 to 1)
};

// The length of the diagonal of the box holding every node's position at
// every frame and every mesh point at the first frame; 1 for an empty
// scene.
double SceneSize(const ImportScene &scene);
SceneTolerances ChooseTolerances(const ImportScene &scene);

// Position tolerances are for world space: a node under a parent that
// scales by s gets a local tolerance of position / s (s above 1).

enum class WrittenNodeKind { Object, Null, Light, Camera };

// One block of the written scene, in file order: which source node (or -1
// for the default camera, the default lights and morph targets), and for objects the mesh and
// part. ordinal is the node's number for ParentObject (objects and nulls
// from 1), 0 for lights and the camera.
struct WrittenNode {
    WrittenNodeKind kind = WrittenNodeKind::Null;
    int node = -1;
    int mesh = -1;
    int part = 0;
    bool morphTarget = false;
    int ordinal = 0;
    int keys = 0; // keys of its motion
};

struct SceneLayout {
    std::vector<WrittenNode> nodes;
    SceneTolerances tolerances;
};

// The scene file's text. meshObjects is what WriteObjects returned for the
// scene. Warnings: nodes not written (other cameras), matrices that no pose
// reproduces (shear), channels the file's precision cannot hold within
// tolerance, empty frame ranges. layout, when given, receives the blocks
// written; notes, when given, what was added for a scene without a camera
// (a default one looking down at the whole animation from the front right)
// or without lights (a key and a fill light named KeyLight and FillLight,
// and some ambient light).
std::string WriteScene(const ImportScene &scene, const std::vector<MeshObjects> &meshObjects,
                       std::vector<std::string> &warnings, SceneLayout *layout = nullptr,
                       std::vector<std::string> *notes = nullptr);

// Everything: images, objects and the scene file named sceneFileName,
// appended to files in that order.
void WriteImport(const ImportScene &scene, const std::string &sceneFileName, std::vector<WrittenFile> &files,
                 std::vector<std::string> &warnings, std::vector<std::string> *notes = nullptr);
