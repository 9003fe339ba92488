// Meshes as LightWave objects ("FORM" / "LWOB") the engine loads: triangles
// only, each mesh split into parts within the engine's limits, each part an
// object file of its own with an 8.3 name; one surface per material with
// its colour, smoothing, double-sided and additive flags and one image map
// fitted to the source's texture coordinates (TextureProjection.h). The
// files are written by tools/obj2lwob's WriteLwob.
#pragma once

#include "tools/import/ImportModel.h"
#include "tools/import/WrittenFile.h"

#include <cstddef>
#include <string>
#include <vector>

// The engine's limits on one object file (docs/formats.md): points,
// triangles of one surface, and the size of an archive member read through
// the caching buffers.
constexpr size_t kObjectPointLimit = 16384;
constexpr size_t kSurfaceTriangleLimit = 10922;
constexpr size_t kObjectFileLimit = 524288;

// Surface flag bits (docs/formats.md): smoothing (any bit smooths in the
// engine; LightWave's own smoothing bit), back faces drawn, additive.
constexpr uint16_t kSmoothFlag = 0x0004;
constexpr uint16_t kDoubleSidedFlag = 0x0100;
constexpr uint16_t kAdditiveFlag = 0x0200;

// What one mesh became: its object files in order, and for a morphing mesh
// one morph target file per part (the same points in the same order, moved).
// A mesh without triangles becomes no file.
struct MeshObjects {
    std::vector<std::string> parts;
    std::vector<std::string> morphTargets; // empty, or one per part
};

// Appends the object files of every mesh of the scene and returns, per
// mesh, the names they have. Image maps name the images as ImageFileNames
// (ImageWriter.h) names them. Triangles with a point twice (no area) are
// dropped. Warnings: triangles dropped for point indices beyond the mesh's
// points, meshes split, meshes without triangles, morph targets
// that do not match their mesh, textures without coordinates or whose
// coordinates no projection reproduces (root-mean-square difference above
// kProjectionWarningError): such a surface takes the mean colour of the
// texels its coordinates cover, times its own, instead of the image.
std::vector<MeshObjects> WriteObjects(const ImportScene &scene, std::vector<WrittenFile> &files,
                                      std::vector<std::string> &warnings);

// The same with the image names given (as WriteImages returned them; an
// empty name gives its surfaces no map).
std::vector<MeshObjects> WriteObjects(const ImportScene &scene, const std::vector<std::string> &imageNames,
                                      std::vector<WrittenFile> &files, std::vector<std::string> &warnings);
