// Helpers of the reader's tests: small glTF files written by the tests
// (JSON with one base64 buffer), the world matrices of a read scene composed
// the engine's way (math/Matrix.h's builders in LightWave's order), and
// assimp's own world matrices of the source at a time, evaluated here apart
// from the reader (assimp's key types, slerp and matrix constructor),
// mirrored into LightWave's left-handed space.
#pragma once

#include "math/Matrix.h"
#include "tools/import/ImportModel.h"
#include "tools/import/SourceReader.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace reader_test {

inline std::string Base64(const std::string &bytes)
{
    static const char *digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const uint32_t v = uint8_t(bytes[i]) << 16;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// A glTF file under construction: accessors go into one embedded buffer;
// the test writes the rest of the document (scenes, nodes, meshes,
// animations, ...) as JSON text.
class GltfFile {
public:
    int Floats(const std::vector<float> &values, const std::string &type, bool withBounds = false)
    {
        const int components = Components(type);
        const int count = static_cast<int>(values.size()) / components;
        std::string extra;
        if (withBounds) {
            std::vector<float> low(values.begin(), values.begin() + components), high = low;
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < components; ++c) {
                    low[c] = std::min(low[c], values[i * components + c]);
                    high[c] = std::max(high[c], values[i * components + c]);
                }
            extra = ",\"min\":" + List(low) + ",\"max\":" + List(high);
        }
        return Add(values.data(), values.size() * 4, 5126, count, type, extra);
    }

    int Indices(const std::vector<uint16_t> &values)
    {
        return Add(values.data(), values.size() * 2, 5123, static_cast<int>(values.size()), "SCALAR", "");
    }

    int UnsignedBytes(const std::vector<uint8_t> &values, const std::string &type)
    {
        return Add(values.data(), values.size(), 5121, static_cast<int>(values.size()) / Components(type), type, "");
    }

    // Raw bytes as a buffer view of their own (an embedded image).
    int View(const std::string &bytes)
    {
        Align();
        const size_t offset = data_.size();
        data_ += bytes;
        views_.push_back("{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
                         ",\"byteLength\":" + std::to_string(bytes.size()) + "}");
        return static_cast<int>(views_.size()) - 1;
    }

    // body: the document's members besides asset, accessors, bufferViews
    // and buffers, without the outer braces.
    std::string Document(const std::string &body) const
    {
        std::string json = "{\"asset\":{\"version\":\"2.0\"}," + body;
        if (data_.empty())
            return json + "}"; // tinygltf refuses a buffer of no bytes
        json += ",\"accessors\":[" + Join(accessors_) + "]";
        json += ",\"bufferViews\":[" + Join(views_) + "]";
        json += ",\"buffers\":[{\"byteLength\":" + std::to_string(data_.size()) +
                ",\"uri\":\"data:application/octet-stream;base64," + Base64(data_) + "\"}]}";
        return json;
    }

    static std::string List(const std::vector<float> &values)
    {
        std::string out = "[";
        for (size_t i = 0; i < values.size(); ++i) {
            char number[32];
            std::snprintf(number, sizeof number, "%.9g", values[i]);
            out += (i ? "," : "") + std::string(number);
        }
        return out + "]";
    }

private:
    static int Components(const std::string &type)
    {
        return type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 16;
    }

    static std::string Join(const std::vector<std::string> &items)
    {
        std::string out;
        for (size_t i = 0; i < items.size(); ++i)
            out += (i ? "," : "") + items[i];
        return out;
    }

    void Align()
    {
        while (data_.size() % 4 != 0)
            data_ += '\0';
    }

    int Add(const void *bytes, size_t size, int componentType, int count, const std::string &type,
            const std::string &extra)
    {
        const int view = View(std::string(static_cast<const char *>(bytes), size));
        accessors_.push_back("{\"bufferView\":" + std::to_string(view) + ",\"componentType\":" +
                             std::to_string(componentType) + ",\"count\":" + std::to_string(count) +
                             ",\"type\":\"" + type + "\"" + extra + "}");
        return static_cast<int>(accessors_.size()) - 1;
    }

    std::string data_;
    std::vector<std::string> views_;
    std::vector<std::string> accessors_;
};

// The engine's local matrix of a pose: scale, bank about z, pitch about x,
// heading about y, translation, each applied after the one before.
inline Matrix4 PoseMatrix(const ImportPose &pose)
{
    Matrix4 m;
    MatrixLoadScale(m, pose.scale.x, pose.scale.y, pose.scale.z);
    MatrixRotateZ(m, pose.bank * DegToRad);
    MatrixRotateX(m, pose.pitch * DegToRad);
    MatrixRotateY(m, pose.heading * DegToRad);
    MatrixTranslate(m, pose.position.x, pose.position.y, pose.position.z);
    return m;
}

// Every node's world matrix at a frame (an index into the poses), each
// composed with its parent's as the engine does: local x parent's world.
inline std::vector<Matrix4> WorldMatrices(const ImportScene &scene, int frame)
{
    std::vector<Matrix4> world(scene.nodes.size());
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        const ImportNode &node = scene.nodes[i];
        world[i] = PoseMatrix(node.poses.at(frame));
        if (node.parent >= 0)
            MatrixProduct(world[i], world[i], world[node.parent]);
    }
    return world;
}

// True when the node or one of its ancestors sits at gimbal lock (pitch
// within a degree of +-90) at the frame.
inline bool NearGimbal(const ImportScene &scene, int node, int frame)
{
    for (int i = node; i >= 0; i = scene.nodes[i].parent)
        if (std::fabs(std::cos(scene.nodes[i].poses[frame].pitch * DegToRad)) < 0.02)
            return true;
    return false;
}

// The largest change of heading, pitch or bank between two frames in a row.
inline float LargestAngleStep(const ImportScene &scene)
{
    float largest = 0;
    for (const ImportNode &node : scene.nodes)
        for (size_t f = 1; f < node.poses.size(); ++f) {
            const ImportPose &a = node.poses[f - 1], &b = node.poses[f];
            largest = std::max({largest, std::fabs(b.heading - a.heading), std::fabs(b.pitch - a.pitch),
                                std::fabs(b.bank - a.bank)});
        }
    return largest;
}

// assimp's local matrix of a node at a time: the first animation's channel
// for it, keys interpolated linearly (rotations by aiQuaternion::Interpolate),
// the first key before the first time and the last after the last.
inline aiMatrix4x4 ReferenceLocal(const aiScene &scene, const aiNode &node, double seconds)
{
    for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
        const aiAnimation &animation = *scene.mAnimations[a];
        const double tps = animation.mTicksPerSecond > 0 ? animation.mTicksPerSecond : 25.0;
        const double t = seconds * tps;
        for (unsigned c = 0; c < animation.mNumChannels; ++c) {
            const aiNodeAnim &channel = *animation.mChannels[c];
            if (channel.mNodeName != node.mName)
                continue;
            aiVector3D scaling, position;
            aiQuaternion rotation;
            node.mTransformation.Decompose(scaling, rotation, position);
            auto vectorAt = [t](const aiVectorKey *keys, unsigned n, aiVector3D value) {
                if (n == 0)
                    return value;
                if (t <= keys[0].mTime)
                    return keys[0].mValue;
                for (unsigned k = 0; k + 1 < n; ++k)
                    if (t < keys[k + 1].mTime) {
                        const float s = float((t - keys[k].mTime) / (keys[k + 1].mTime - keys[k].mTime));
                        return keys[k].mValue + (keys[k + 1].mValue - keys[k].mValue) * s;
                    }
                return keys[n - 1].mValue;
            };
            position = vectorAt(channel.mPositionKeys, channel.mNumPositionKeys, position);
            scaling = vectorAt(channel.mScalingKeys, channel.mNumScalingKeys, scaling);
            if (channel.mNumRotationKeys > 0) {
                const aiQuatKey *keys = channel.mRotationKeys;
                const unsigned n = channel.mNumRotationKeys;
                rotation = keys[n - 1].mValue;
                if (t <= keys[0].mTime) {
                    rotation = keys[0].mValue;
                } else {
                    for (unsigned k = 0; k + 1 < n; ++k)
                        if (t < keys[k + 1].mTime) {
                            const float s = float((t - keys[k].mTime) / (keys[k + 1].mTime - keys[k].mTime));
                            aiQuaternion::Interpolate(rotation, keys[k].mValue, keys[k + 1].mValue, s);
                            rotation.Normalize();
                            break;
                        }
                }
            }
            return aiMatrix4x4(scaling, rotation, position);
        }
    }
    return node.mTransformation;
}

// assimp's world matrix of a node at a time, mirrored in z into LightWave's
// space and written as the engine's row-vector matrix.
inline Matrix4 ReferenceWorld(const aiScene &scene, const aiNode &node, double seconds,
                              const aiMatrix4x4 &inside = aiMatrix4x4())
{
    aiMatrix4x4 global = inside;
    for (const aiNode *n = &node; n != nullptr; n = n->mParent)
        global = ReferenceLocal(scene, *n, seconds) * global;
    const double z[4] = {1, 1, -1, 1};
    const ai_real *rows[4] = {&global.a1, &global.b1, &global.c1, &global.d1};
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[4 * c + r] = static_cast<float>(z[r] * z[c] * rows[r][c]); // transposed
    return out;
}

inline float LargestDifference(const Matrix4 &a, const Matrix4 &b)
{
    float largest = 0;
    for (int i = 0; i < 16; ++i)
        largest = std::max(largest, std::fabs(a.m[i] - b.m[i]));
    return largest;
}

inline float LargestElement(const Matrix4 &a)
{
    float largest = 0;
    for (int i = 0; i < 16; ++i)
        largest = std::max(largest, std::fabs(a.m[i]));
    return largest;
}

// The flags the reader reads with.
constexpr unsigned ReaderFlags = aiProcess_JoinIdenticalVertices | aiProcess_ValidateDataStructure;

struct WorldCheck {
    int nodes = 0;          // nodes compared
    float largestError = 0; // relative to the scene's size
    bool sawGimbal = false;
};

// Compares, at every frame, the world matrix of each node of the scene with
// assimp's own of the source node of the same name (the k-th node of a name
// with the k-th in the source's depth-first order, FBX's pivot helpers left
// aside): within 1e-4 of the scene's size (its largest matrix element), or
// 2e-3 at gimbal lock. Null and mesh nodes; cameras and lights as well with
// views set (glTF's, whose frame inside the node is the node's own). Nodes
// named in skip are left out.
inline WorldCheck ExpectWorldsMatchAssimp(const std::string &path, const ImportScene &scene, bool views = false,
                                          const std::set<std::string> &skip = {})
{
    WorldCheck check;
    Assimp::Importer importer;
    const aiScene *source = importer.ReadFile(path, ReaderFlags);
    EXPECT_NE(source, nullptr) << importer.GetErrorString();
    if (source == nullptr)
        return check;
    std::map<std::string, std::vector<const aiNode *>> byName;
    std::vector<const aiNode *> stack{source->mRootNode};
    while (!stack.empty()) {
        const aiNode *node = stack.back();
        stack.pop_back();
        if (std::strstr(node->mName.C_Str(), "$AssimpFbx$") == nullptr)
            byName[node->mName.C_Str()].push_back(node);
        for (unsigned i = node->mNumChildren; i-- > 0;)
            stack.push_back(node->mChildren[i]);
    }
    std::map<std::string, int> seen;
    std::vector<const aiNode *> pairs(scene.nodes.size(), nullptr);
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        const ImportNode &node = scene.nodes[i];
        const bool view = node.kind == ImportNodeKind::Camera || node.kind == ImportNodeKind::Light;
        if (skip.count(node.name) || (view && !views))
            continue;
        const auto found = byName.find(node.name);
        if (found == byName.end())
            continue;
        const int k = seen[node.name]++;
        if (k < static_cast<int>(found->second.size()))
            pairs[i] = found->second[k];
    }
    const int frames = scene.lastFrame - scene.firstFrame + 1;
    float size = 1;
    std::vector<std::vector<Matrix4>> references(frames);
    for (int f = 0; f < frames; ++f) {
        const double seconds = (scene.firstFrame + f) / double(scene.framesPerSecond);
        references[f].resize(scene.nodes.size());
        for (size_t i = 0; i < scene.nodes.size(); ++i)
            if (pairs[i] != nullptr) {
                references[f][i] = ReferenceWorld(*source, *pairs[i], seconds);
                size = std::max(size, LargestElement(references[f][i]));
            }
    }
    for (size_t i = 0; i < scene.nodes.size(); ++i)
        check.nodes += pairs[i] != nullptr ? 1 : 0;
    for (int f = 0; f < frames; ++f) {
        const std::vector<Matrix4> world = WorldMatrices(scene, f);
        for (size_t i = 0; i < scene.nodes.size(); ++i) {
            if (pairs[i] == nullptr)
                continue;
            const bool gimbal = NearGimbal(scene, static_cast<int>(i), f);
            check.sawGimbal = check.sawGimbal || gimbal;
            const float error = LargestDifference(world[i], references[f][i]) / size;
            check.largestError = std::max(check.largestError, error);
            EXPECT_LT(error, gimbal ? 2e-3f : 1e-4f) << path << ": node " << i << " " << scene.nodes[i].name
                                                     << " at frame " << f;
        }
    }
    return check;
}

// The source read with the options; a failure is a test failure.
inline ImportScene Read(const std::string &path, const ReadOptions &options = ReadOptions())
{
    ImportScene scene;
    std::string error;
    EXPECT_TRUE(ReadSource(path, options, scene, error)) << error;
    return scene;
}

// The index of the node of that name (the skip-th of several), or -1.
inline int Find(const ImportScene &scene, const std::string &name, int skip = 0)
{
    for (size_t i = 0; i < scene.nodes.size(); ++i)
        if (scene.nodes[i].name == name && skip-- == 0)
            return static_cast<int>(i);
    return -1;
}

// Whether a warning line holds part.
inline bool Warned(const ImportScene &scene, const std::string &part)
{
    for (const std::string &line : scene.warnings)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// Every warning, one a line, for failure messages.
inline std::string AllWarnings(const ImportScene &scene)
{
    std::string all;
    for (const std::string &line : scene.warnings)
        all += line + "\n";
    return all;
}

} // namespace reader_test
