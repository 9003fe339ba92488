// The reader of veltra-import: a glTF 2.0 (.gltf, .glb), FBX, COLLADA or OBJ
// scene, as Blender exports them, read through assimp into the importer's
// intermediate scene (ImportModel.h) in the engine's terms.
//
// What it does with the source:
// - Space: assimp's right-handed, y-up space is mirrored in z into
//   LightWave's left-handed one (points' z negated, triangles' winding
//   reversed so faces stay front-facing, every local matrix mirrored).
// - Nodes: one per node of the source, parents before children. FBX's
//   "$AssimpFbx$" pivot helpers are folded into the node they belong to; an
//   identity root assimp makes up (glTF's ROOT, FBX's RootNode) is left out.
//   A node's meshes merge into one mesh (one surface per material); a rigid
//   skin's triangles go to one mesh node per bone, a child of the bone.
// - Cameras and lights take their node's place (a node that also has a mesh
//   or children stays, as a mesh or a null, with the camera or light as a
//   node of the same name beside it). They have no parent: their poses are
//   their world matrices, since the engine takes only a point light's
//   position from a parent (a distant light ignores it, a spot's direction
//   and a camera's bank come from their own motion alone).
// - Motion: every node's local matrix at every frame from firstFrame (0) to
//   lastFrame, decomposed into LightWave's pose (MotionPose.h). One
//   animation is sampled, never a mix: the one asked for, else the one that
//   moves the most nodes (the longest of those), with a note; glTF's
//   samplers are read again with tinygltf for their STEP and CUBICSPLINE
//   modes (GltfSource.h). A morph's weight comes from the same animation
//   (glTF's weights, FBX's blend-shape channels, assimp's "node*0").
// - Colours: surface colours are sRGB-encoded, as images are; the linear
//   factors of glTF and of Blender's FBX and COLLADA files are encoded so.
// - Faces: polygons are read whole and cut into triangles by ear clipping
//   (tools/obj2lwob/Triangulate.h), since assimp's triangulation covers the
//   notch of some concave polygons and turns triangles round; points and
//   lines are lost.
// - Texture coordinates stay as assimp gives them: v = 0 at the image's
//   bottom row, v = 1 at its top (ImportImage's rows run top to bottom).
// - Every loss adds one line to ImportScene::warnings; a choice made for
//   the user (the animation among several) one line to its notes.
#pragma once

#include "tools/import/ImportModel.h"

#include <string>

struct aiScene;

struct ReadOptions {
    float framesPerSecond = 0; // 0: the source's rate where it has one, else 24
    std::string camera;        // name of the camera node to use; empty: the first
    std::string animation;     // name or number (from 1) of the animation to sample; empty: the one that moves most
    int frameLimit = 36000;    // the most frames sampled: a longer animation is cut, with a warning
};

// Reads the source file at path into scene (which it replaces). False, with
// assimp's own error message, when the library cannot read the file. A
// COLLADA file is handed to assimp from memory with the blanks around its
// numbers trimmed, as Blender's exporter writes some that assimp 5.2.5
// refuses (TrimNumberTexts).
bool ReadSource(const std::string &path, const ReadOptions &options, ImportScene &scene, std::string &error);

// The second half of ReadSource: a scene assimp has already read from the
// file at path (whose name and folder tell its format and where its images
// are) into scene, which it replaces.
void ReadLoadedSource(const aiScene &source, const std::string &path, const ReadOptions &options, ImportScene &scene);

// XML text with the blanks before and after every element text that holds
// only numbers taken out ("<color>  0 0 0 1  </color>" becomes
// "<color>0 0 0 1</color>"); everything else as it was.
std::string TrimNumberTexts(const std::string &xml);
