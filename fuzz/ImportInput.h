// The input of the import fuzz target, shared by the target, which decodes
// it into an assimp scene, and the seed maker, which encodes seeds in it.
//
// Header: the source format (FormatCode), scene flags (SceneFlag bits), the
// FBX time mode and custom rate, the frames per second and camera name of
// the conversion's options. Then records, each begun by a RecordKind byte;
// every record reads its own values in a fixed order (fuzz/import.cpp).
//
// Values: a float is one byte, a number of eighths from -15 to 14.875 below
// kSpecialFloats, one of the special values from there, or four raw bytes
// after kRawFloat. A name is one byte: an entry of kNames, or after
// kRawName a length byte (cut to kLongestRawName) and that many bytes.
// Past the input's end every byte is 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace import_input {

enum FormatCode : uint8_t { Gltf, Collada, Fbx, Obj, Unknown, FormatCount };

enum SceneFlag : uint8_t {
    FormatInMetadata = 1, // the importer's name in the scene's metadata, else the path's extension only
    Incomplete = 2,       // AI_SCENE_FLAGS_INCOMPLETE
    FbxFrameRate = 4,     // FBX's FrameRate (and CustomFrameRate) metadata
};

enum RecordKind : uint8_t { Node, Mesh, Material, Texture, Animation, Camera, Light, ImageFile, RecordCount };

constexpr uint8_t kSpecialFloats = 0xf0;
constexpr uint8_t kRawFloat = 0xff;
constexpr uint8_t kRawName = 0xff;
constexpr size_t kLongestRawName = 64;

// Float codes of common values.
constexpr uint8_t FloatCode(int eighths)
{
    return static_cast<uint8_t>(eighths + 0x78);
}
constexpr uint8_t kZero = FloatCode(0);
constexpr uint8_t kOne = FloatCode(8);
constexpr uint8_t kNaN = kSpecialFloats;
constexpr uint8_t kInfinity = kSpecialFloats + 1;

constexpr const char *kNames[] = {
    "",
    "a",
    "b",
    "Root",
    "Cam",
    "Lamp",
    "Bone",
    "Mesh",
    "two words",
    "a_$AssimpFbx$_Translation",
    "a_$AssimpFbx$_Rotation",
    "ROOT",
    "SkeletonMaterial",
    "a name much longer than any name of a LightWave null or light or an 8.3 file could hold",
    "line\nbreak",
    "\"quoted\" \\ back",
    "\u00fcber",
    "image.png",
};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

// Texture paths a material may name: embedded references, the image file
// beside the source (ImageFile), escaped and missing files.
constexpr const char *kTexturePaths[] = {
    "*0", "*1", "*9", "*-1", "*", "image.png", "sub/image.png", "im%61ge.png", "%zz", "/nowhere/image.png",
    "missing.jpg", "", "tex.png",
};
constexpr size_t kTexturePathCount = sizeof kTexturePaths / sizeof kTexturePaths[0];

// Bounds on one input's scene, so that it converts quickly.
constexpr size_t kMostNodes = 48;
constexpr size_t kDeepestNode = 12;
constexpr size_t kMostRecords = 96;
constexpr size_t kMostVertices = 48;
constexpr size_t kMostFaces = 48;
constexpr size_t kMostBones = 3;
constexpr size_t kMostWeights = 16;
constexpr size_t kMostAnimMeshes = 2;
constexpr size_t kMostTextures = 3;
constexpr size_t kMostChannels = 6;
constexpr size_t kMostKeys = 12;
constexpr size_t kMostMorphValues = 3;
constexpr int kLargestRawTextureSide = 24;
constexpr size_t kLargestBlob = 16384; // embedded compressed textures, the image file

// The most frames the target's conversions sample.
constexpr int kFrameLimit = 120;

} // namespace import_input
