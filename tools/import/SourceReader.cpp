/*
 * Turns a scene that assimp has loaded into an ImportScene of nodes, meshes, surfaces, images and
 * per-frame poses. Reader::Run sets the order: detect the format and its colour convention, choose
 * one animation, and reread glTF's own samplers, cameras and lights when the source is glTF. It
 * then indexes cameras, lights and channels by name, fixes the frame rate and range, and walks the
 * node tree. The walk emits output nodes, folds FBX pivot helpers and splits rigidly skinned
 * meshes by bone. Each output node keeps a MotionSource that Sample evaluates at every frame in
 * double precision, mirrored in z. ReadSource drives assimp and serves COLLADA text through
 * TrimNumberTexts.
 */
#include "tools/import/SourceReader.h"

#include "tools/import/GltfSource.h"
#include "tools/import/MotionPose.h"
#include "tools/import/SourceImages.h"
#include "tools/import/SourceMath.h"
#include "tools/obj2lwob/Triangulate.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double RadToDeg = 180.0 / Pi;
// LightWave's default zoom factor, for a camera whose field of view is unknown.
constexpr float DefaultZoom = 3.2f;

// The detected format selects the conventions for camera and light frames, field of view, spot
// cone angles, frame rate and colour space.
enum class Format { Gltf, Collada, Fbx, Other };

// aiMatrix4x4 and SourceMat4 both store rows with translation in the fourth column, so the copy
// needs no transpose. Each row is read through the address of its first element.
SourceMat4 FromAssimp(const aiMatrix4x4 &a)
{
    SourceMat4 out;
    const ai_real *rows[4] = {&a.a1, &a.b1, &a.c1, &a.d1};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = rows[r][c];
    return out;
}

// A tolerance of 1e-6 per element lets a root that carries only rounding noise still count as
// identity for SkipRoot.
bool IsIdentity(const aiMatrix4x4 &a)
{
    const SourceMat4 m = FromAssimp(a);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(m.m[r][c] - (r == c ? 1.0 : 0.0)) > 1e-6)
                return false;
    return true;
}

std::string Lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A dot that lies before the last separator belongs to a directory. For example, "dir.v2/scene"
// gives "" and "a/Scene.GLB" gives "glb".
std::string Extension(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return Lower(path.substr(dot + 1));
}

// Only '/' counts as a separator here. A path without one gives ".", so image candidates become
// "./name".
std::string Directory(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string BaseName(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::string &path)
{
    struct stat info;
    // S_ISREG makes a directory with the image's name count as absent, so the next candidate is
    // tried.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// %20 and the like, as glTF's URIs escape them.
std::string UriDecode(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' counts only when two hex digits follow it. For example, "a%20b" becomes "a b",
        // while "50%" and "%zz" are kept as they are.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Name(const aiString &name)
{
    return std::string(name.C_Str());
}

std::string Quoted(const std::string &name)
{
    // Empty names read as "(unnamed)" so that warnings and notes still name something.
    return name.empty() ? "(unnamed)" : name;
}

// sRGB's encoding of a linear value from 0 to 1 (the IEC 61966-2-1 curve
// glTF names for its colour factors), as images are encoded.
float LinearToSrgb(float linear)
{
    // Negative input and NaN give 0, and values above 1 are clamped. For example, 0.5 gives 1.055
    // * 0.5^(1/2.4) - 0.055, about 0.735.
    if (!(linear > 0.0f)) // NaN too
        return 0.0f;
    const float v = std::min(linear, 1.0f);
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// Whether the keys hold more than one value: the track moves.
bool VectorKeysChange(const aiVectorKey *keys, unsigned count)
{
    // Each key is compared with the first by exact equality, so any difference at all counts as
    // motion.
    for (unsigned k = 1; k < count; ++k)
        if (!(keys[k].mValue == keys[0].mValue))
            return true;
    return false;
}

bool RotationKeysChange(const aiQuatKey *keys, unsigned count)
{
    for (unsigned k = 1; k < count; ++k) {
        const aiQuaternion &a = keys[0].mValue, &b = keys[k].mValue;
        // q and -q are the same turn.
        if (std::fabs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z) < 1 - 1e-6)
            return true;
    }
    return false;
}

bool MorphKeysChange(const aiMeshMorphAnim &channel)
{
    // Only the weights are compared, not the target indices in mValues. The vectors are compared
    // exactly, element by element.
    auto weights = [&](unsigned k) {
        const aiMeshMorphKey &key = channel.mKeys[k];
        return std::vector<double>(key.mWeights, key.mWeights + key.mNumValuesAndWeights);
    };
    for (unsigned k = 1; k < channel.mNumKeys; ++k)
        if (weights(k) != weights(0))
            return true;
    return false;
}

// The end of the animation's last key, in its ticks.
double LastTick(const aiAnimation &animation)
{
    // Starts from mDuration and takes the later of it and every track's last key, because keys may
    // run past the stated duration.
    double end = animation.mDuration;
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
        const aiNodeAnim *channel = animation.mChannels[c];
        if (channel->mNumPositionKeys > 0)
            end = std::max(end, channel->mPositionKeys[channel->mNumPositionKeys - 1].mTime);
        if (channel->mNumRotationKeys > 0)
            end = std::max(end, channel->mRotationKeys[channel->mNumRotationKeys - 1].mTime);
        if (channel->mNumScalingKeys > 0)
            end = std::max(end, channel->mScalingKeys[channel->mNumScalingKeys - 1].mTime);
    }
    for (unsigned c = 0; c < animation.mNumMorphMeshChannels; ++c) {
        const aiMeshMorphAnim *channel = animation.mMorphMeshChannels[c];
        if (channel->mNumKeys > 0)
            end = std::max(end, channel->mKeys[channel->mNumKeys - 1].mTime);
    }
    return end;
}

double TicksPerSecond(const aiAnimation &animation)
{
    // A file that gives no rate (0 or less) is read at 25 ticks per second.
    return animation.mTicksPerSecond > 0 ? animation.mTicksPerSecond : 25.0;
}

// What --list shows of an animation: its name, its length and the nodes
// (and morphing meshes) it moves.
ImportAnimation DescribeAnimation(const aiAnimation &animation)
{
    ImportAnimation described;
    described.name = Name(animation.mName);
    described.seconds = LastTick(animation) / TicksPerSecond(animation);
    // A set, so a node moved by several channels counts once. Morph entries get a "morph " prefix
    // so they do not merge with a node of the same name.
    std::set<std::string> moved;
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
        const aiNodeAnim &channel = *animation.mChannels[c];
        if (VectorKeysChange(channel.mPositionKeys, channel.mNumPositionKeys) ||
            RotationKeysChange(channel.mRotationKeys, channel.mNumRotationKeys) ||
            VectorKeysChange(channel.mScalingKeys, channel.mNumScalingKeys))
            moved.insert(Name(channel.mNodeName));
    }
    for (unsigned c = 0; c < animation.mNumMorphMeshChannels; ++c)
        if (MorphKeysChange(*animation.mMorphMeshChannels[c]))
            moved.insert("morph " + Name(animation.mMorphMeshChannels[c]->mName));
    described.movedNodes = static_cast<int>(moved.size());
    return described;
}

// The animation a name or a number from 1 names, or -1.
int NamedAnimation(const std::vector<ImportAnimation> &animations, const std::string &wanted)
{
    // An exact name match is tried before numbers, so an animation actually named "2" wins over
    // the second animation.
    for (size_t i = 0; i < animations.size(); ++i)
        if (animations[i].name == wanted)
            return static_cast<int>(i);
    // At most nine digits, so stoi cannot overflow an int. "0" and numbers past the count give -1.
    if (wanted.empty() || wanted.size() > 9 || !std::all_of(wanted.begin(), wanted.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return -1;
    const int number = std::stoi(wanted);
    return number >= 1 && number <= static_cast<int>(animations.size()) ? number - 1 : -1;
}

// The animation that moves the most nodes, the longest of those, the
// first of equals; -1 without animations.
int LivelyAnimation(const std::vector<ImportAnimation> &animations)
{
    int best = -1;
    for (size_t i = 0; i < animations.size(); ++i) {
        const ImportAnimation &a = animations[i];
        // The first animation is taken outright. A later one replaces it only with more moved
        // nodes, or with as many nodes and strictly more seconds, so the earlier of equals stays.
        if (best < 0 || a.movedNodes > animations[best].movedNodes ||
            (a.movedNodes == animations[best].movedNodes && a.seconds > animations[best].seconds))
            best = static_cast<int>(i);
    }
    return best;
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// Whether every corner of the face is a vertex of the mesh: assimp's
// validation sees to it for a file it reads, but the reader does not rely
// on that.
bool CornersAreIn(const aiFace &face, const aiMesh &mesh)
{
    for (unsigned i = 0; i < face.mNumIndices; ++i)
        if (face.mIndices[i] >= mesh.mNumVertices)
            return false;
    return true;
}

// The positions of the face's corners, in its order.
std::vector<Point3> FaceCorners(const aiFace &face, const aiMesh &mesh)
{
    std::vector<Point3> corners;
    corners.reserve(face.mNumIndices);
    for (unsigned i = 0; i < face.mNumIndices; ++i) {
        const aiVector3D &p = mesh.mVertices[face.mIndices[i]];
        corners.push_back({p.x, p.y, p.z});
    }
    return corners;
}

bool IsHelper(const aiNode *node)
{
    // Nodes whose names contain this marker are the helpers assimp inserts for FBX pivots.
    // Foldable merges them into the node below.
    return std::strstr(node->mName.C_Str(), "_$AssimpFbx$_") != nullptr;
}

// The first of the two keys (of count, at least two) to interpolate
// between at ticks. Keys out of order, at NaN times or a NaN ticks make the
// search land anywhere: the pair stays within the keys all the same.
template <typename Key>
unsigned KeyBefore(const Key *keys, unsigned count, double ticks)
{
    // For example, with keys at ticks 0, 10 and 20 and ticks = 15, upper_bound gives index 2, the
    // clamp to [1, 2] keeps 2, and the result 1 pairs keys 1 and 2.
    const Key *after =
        std::upper_bound(keys, keys + count, ticks, [](double t, const Key &key) { return t < key.mTime; });
    // The clamp to [1, count - 1] keeps k and k + 1 inside the keys whatever upper_bound returns.
    return std::clamp(static_cast<unsigned>(after - keys), 1u, count - 1) - 1;
}

// A track's value at ticks: held before its first key and after its last,
// mixed between the two keys around ticks in between.
template <typename Key, typename Value, typename Mix>
auto SampleKeys(const Key *keys, unsigned count, double ticks, Value value, Mix mix)
{
    // A single key returns before KeyBefore, which needs two keys. Callers pass count 0 nowhere;
    // they fall back to the node's static values instead.
    if (count == 1 || ticks <= keys[0].mTime)
        return value(0);
    if (ticks >= keys[count - 1].mTime)
        return value(count - 1);
    const unsigned k = KeyBefore(keys, count, ticks);
    const double span = keys[k + 1].mTime - keys[k].mTime;
    // Two keys at the same time give span 0, and the earlier key is used.
    const double s = span > 0 ? (ticks - keys[k].mTime) / span : 0.0;
    return mix(value(k), value(k + 1), s);
}

SourceVec3 SampleVector(const aiVectorKey *keys, unsigned count, double ticks)
{
    auto value = [&](unsigned i) { return SourceVec3{keys[i].mValue.x, keys[i].mValue.y, keys[i].mValue.z}; };
    auto mix = [](const SourceVec3 &a, const SourceVec3 &b, double s) {
        return SourceVec3{a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s};
    };
    return SampleKeys(keys, count, ticks, value, mix);
}

SourceQuat SampleRotation(const aiQuatKey *keys, unsigned count, double ticks)
{
    auto value = [&](unsigned i) {
        return SourceQuat{keys[i].mValue.w, keys[i].mValue.x, keys[i].mValue.y, keys[i].mValue.z};
    };
    // Rotations are mixed with Slerp along the shorter arc; positions and scales are mixed
    // linearly above.
    return SampleKeys(keys, count, ticks, value, Slerp);
}

// The property's first value as a T, when it holds one.
template <typename T>
std::optional<T> FirstValue(const aiMaterialProperty &property)
{
    // Data shorter than T gives no value. memcpy avoids reading mData at an alignment it may not
    // have.
    if (property.mDataLength < sizeof(T))
        return std::nullopt;
    T value;
    std::memcpy(&value, property.mData, sizeof value);
    return value;
}

// A material property that may be stored as an integer, a float or a
// one-byte buffer (glTF's doubleSided).
std::optional<bool> MaterialFlag(const aiMaterial &material, const char *key)
{
    const aiMaterialProperty *property = nullptr;
    if (aiGetMaterialProperty(&material, key, 0, 0, &property) != AI_SUCCESS || property == nullptr ||
        property->mDataLength == 0)
        return std::nullopt;
    // A typed value that is too short falls through to the byte test below rather than failing.
    switch (property->mType) {
    case aiPTI_Integer:
        if (auto value = FirstValue<int32_t>(*property))
            return *value != 0;
        break;
    case aiPTI_Float:
        if (auto value = FirstValue<float>(*property))
            return *value != 0;
        break;
    case aiPTI_Double:
        if (auto value = FirstValue<double>(*property))
            return *value != 0;
        break;
    default:
        break;
    }
    // For a buffer, a string or any other type, any nonzero byte means true.
    for (unsigned i = 0; i < property->mDataLength; ++i)
        if (property->mData[i] != 0)
            return true;
    return false;
}

std::optional<aiColor3D> MaterialColor(const aiMaterial &material, const char *key)
{
    aiColor4D color;
    // Asked for as a four-channel colour; the alpha is dropped.
    if (aiGetMaterialColor(&material, key, 0, 0, &color) == AI_SUCCESS)
        return aiColor3D(color.r, color.g, color.b);
    return std::nullopt;
}

double Largest(const double c[3])
{
    return std::max(c[0], std::max(c[1], c[2]));
}

// A camera's or a light's own frame inside its node, in the source's
// right-handed space, as a camera frame: x right, y up, looking along -z.
// LightWave's cameras and lights look along +z, which the mirror in z
// makes of -z.
SourceMat4 ViewFrame(const aiVector3D &position, aiVector3D look, aiVector3D up)
{
    // A zero look vector becomes -z, the source's own camera direction.
    if (look.Length() < 1e-12)
        look = aiVector3D(0, 0, -1);
    look.Normalize();
    // Gram-Schmidt: the part of up along look is removed. When up is parallel to look, y is
    // guessed instead, or z when look is itself near y.
    aiVector3D upOrthogonal = up - look * (up * look);
    if (upOrthogonal.Length() < 1e-6) {
        const aiVector3D guess = std::fabs(look.y) < 0.9f ? aiVector3D(0, 1, 0) : aiVector3D(0, 0, 1);
        upOrthogonal = guess - look * (guess * look);
    }
    upOrthogonal.Normalize();
    // For example, look (0, 0, -1) with up (0, 1, 0) gives right = (1, 0, 0), and the columns
    // right, up and -look make the identity.
    const aiVector3D right = look ^ upOrthogonal;
    SourceMat4 frame;
    const aiVector3D columns[3] = {right, upOrthogonal, -look};
    for (int c = 0; c < 3; ++c) {
        frame.m[0][c] = columns[c].x;
        frame.m[1][c] = columns[c].y;
        frame.m[2][c] = columns[c].z;
    }
    frame.m[0][3] = position.x;
    frame.m[1][3] = position.y;
    frame.m[2][3] = position.z;
    return frame;
}

// Where an output node's local matrix comes from: the product of the
// source nodes of its chain (FBX's folded pivot helpers, then the node
// itself), each at its animated value, then `post` (a camera's or light's
// frame inside its node). An empty chain: `post` alone, constant.
struct MotionSource {
    // Multiplied in order, root side first, and each node is sampled at the same time. An empty
    // chain contributes identity.
    std::vector<const aiNode *> chain;
    SourceMat4 post;
};

// What drives a morphing mesh's one target weight.
struct MorphSource {
    // In MorphWeight, gltfNode wins when it is 0 or more; otherwise channel is used; defaultWeight
    // applies when neither gives anything.
    int gltfNode = -1;
    const aiMeshMorphAnim *channel = nullptr;
    double ticksPerSecond = 1;
    double defaultWeight = 0;
    std::string meshName;
};

struct Channel {
    const aiNodeAnim *anim = nullptr;
    double ticksPerSecond = 1;
};

struct MorphChannel {
    const aiMeshMorphAnim *anim = nullptr;
    double ticksPerSecond = 1;
};

// One output mesh being gathered from one or more of assimp's meshes.
struct MeshBuilder {
    ImportMesh mesh;
    // Points merge only when all eight floats agree: position, uv and morphed position. So a seam
    // with two uvs keeps two points.
    std::map<std::array<float, 8>, uint32_t> welded;
    std::vector<ImportVec2> uvs;    // one per point, (0, 0) where the source has none
    std::vector<ImportVec3> morph;  // one per point: the point of the one morph target
    // One surface per material within this mesh, so merged meshes that share a material share a
    // surface.
    std::map<unsigned, uint32_t> surfaceOfMaterial;
    bool anyUv = false;
    // The largest target count among the merged meshes. Above 1, FinishMesh keeps only the base
    // shape.
    unsigned maxTargets = 0;
    std::string morphMeshName;
    const aiMesh *morphMesh = nullptr; // the mesh with the one target, for its default weight
};

// A rigidly skinned mesh's triangles that follow one bone.
struct RigidPart {
    const aiNode *meshNode = nullptr;
    const aiNode *boneNode = nullptr;
    std::string boneName;
    const aiMesh *mesh = nullptr;
    // From the bone's offset matrix. AddMesh applies it, so the part's points sit in the bone's
    // space and the part can ride the bone with no motion of its own.
    SourceMat4 offset; // mesh space to the bone's space at bind pose
    std::vector<unsigned> faces;
};

// Carries state from one of Run's steps to the next. motions_ runs parallel to out_.nodes, and
// morphs_ is keyed by out_.meshes index.
class Reader {
public:
    Reader(const std::string &path, const ReadOptions &options, const aiScene &source, ImportScene &out)
        : path_(path), options_(options), source_(source), out_(out)
    {
    }

    void Run();

private:
    void DetectFormat();
    void ChooseAnimation();
    void IndexAnimations();
    void ChooseRate();
    bool SkipRoot(const aiNode *root) const;
    bool Foldable(const aiNode *node) const;
    std::vector<const aiNode *> WorldChain(const aiNode *node) const;
    void Visit(const aiNode *node, int parent, std::vector<const aiNode *> chain);
    int Emit(const aiNode *node, const std::vector<const aiNode *> &chain, int parent);
    int AddNode(const std::string &name, ImportNodeKind kind, int parent, MotionSource motion);
    void AddCamera(int index, const aiNode &sourceNode, const aiCamera &camera);
    void AddLight(int index, const aiNode &node, const aiLight &light);
    SourceMat4 CameraFrame(const aiCamera &camera) const;
    SourceMat4 LightFrame(const aiLight &light) const;
    bool SplitRigid(const aiNode *node, const aiMesh *mesh);
    void EmitRigidParts();
    bool IsSkeletonMesh(const aiMesh *mesh) const;
    void AddMesh(MeshBuilder &builder, const aiMesh &mesh, const SourceMat4 *transform,
                 const std::vector<unsigned> *faces);
    int FinishMesh(MeshBuilder &builder, const std::string &nodeName, const aiNode *morphNode);
    void FindMorphChannel(MorphSource &morph, const MeshBuilder &builder, const aiNode *morphNode);
    ImportSurface Surface(unsigned materialIndex);
    void SetColor(ImportSurface &surface, const aiColor3D &color) const;
    int Image(const std::string &texturePath, const std::string &materialName);
    SourceMat4 AnimatedLocal(const aiNode *node, double seconds) const;
    SourceMat4 MotionAt(const MotionSource &motion, double seconds) const;
    double MorphWeight(const MorphSource &morph, double seconds) const;
    void Sample();
    void ChooseCamera();
    void Warn(const std::string &line) { out_.warnings.push_back(line); }

    const std::string path_;
    const ReadOptions options_;
    const aiScene &source_;
    ImportScene &out_;
    Format format_ = Format::Other;
    bool linearColors_ = false; // the source's colour factors are linear (glTF, Blender's FBX and COLLADA)
    const aiAnimation *animation_ = nullptr; // the one sampled
    GltfSource gltf_;
    bool gltfLoaded_ = false;
    bool gltfMapped_ = false;
    // Keyed by node name. When several channels name the same node, the first is kept.
    std::map<std::string, Channel> channels_;
    std::map<std::string, MorphChannel> morphChannels_;
    std::map<std::string, const aiCamera *> cameras_;
    std::map<std::string, const aiLight *> lights_;
    double duration_ = 0; // seconds
    std::vector<MotionSource> motions_;          // one per output node
    std::map<int, MorphSource> morphs_;           // by mesh index
    // -1 for a node whose meshes all went to bone parts. Emit returns that only for a node without
    // children, so no child attaches to it.
    std::map<const aiNode *, int> outputOf_;      // the output node children of a source node attach to
    std::vector<RigidPart> rigidParts_;
    std::map<unsigned, ImportSurface> surfaces_;  // by material index
    std::map<std::string, int> images_;           // by embedded index or resolved path
    // Keyed by the exact ordered list of source mesh indices. Only meshes without a morph target
    // are entered, because weights belong to a node.
    std::map<std::vector<unsigned>, int> sharedMeshes_; // plain meshes of several nodes
};

void Reader::Run()
{
    // ChooseAnimation runs first because GltfSource::Load reads out_.animation, and glTF mapping
    // has to come before IndexAnimations and SkipRoot, which consult gltfMapped_.
    DetectFormat();
    ChooseAnimation();
    if (format_ == Format::Gltf) {
        std::string error;
        gltfLoaded_ = gltf_.Load(path_, out_.animation, error);
        if (!gltfLoaded_) {
            Warn("glTF samplers, cameras and lights cannot be read again (" + error +
                 "): assimp's values are kept (STEP and CUBICSPLINE become linear)");
        } else {
            gltfMapped_ = gltf_.MapNodes(source_);
            if (!gltfMapped_)
                Warn("glTF nodes do not pair with assimp's: assimp's animation, camera and light values are kept");
        }
    }
    // Indexed before the walk because Emit finds a node's camera or light by the node's name. A
    // duplicate name keeps the first.
    for (unsigned i = 0; i < source_.mNumCameras; ++i)
        cameras_.emplace(Name(source_.mCameras[i]->mName), source_.mCameras[i]);
    for (unsigned i = 0; i < source_.mNumLights; ++i)
        lights_.emplace(Name(source_.mLights[i]->mName), source_.mLights[i]);
    IndexAnimations();
    // ChooseRate needs duration_, which IndexAnimations sets.
    ChooseRate();

    const aiNode *root = source_.mRootNode;
    if (root != nullptr) {
        if (SkipRoot(root)) {
            // A skipped root's children become top-level output nodes, and its identity matrix is
            // left out of their chains.
            for (unsigned i = 0; i < root->mNumChildren; ++i)
                Visit(root->mChildren[i], -1, {});
        } else {
            Visit(root, -1, {});
        }
    }
    // Runs after the whole walk, because a part's parent is its bone's output node, which may be
    // visited after the mesh node.
    EmitRigidParts();
    Sample();
    ChooseCamera();
}

void Reader::DetectFormat()
{
    std::string importer, generator;
    if (source_.mMetaData != nullptr) {
        aiString value;
        if (source_.mMetaData->Get("SourceAsset_Format", value))
            importer = value.C_Str();
        if (source_.mMetaData->Get("SourceAsset_Generator", value))
            generator = value.C_Str();
    }
    const std::string extension = Extension(path_);
    // The importer's name or the extension decides. glTF is tested before COLLADA and COLLADA
    // before FBX, and anything else stays Other.
    if (importer.find("glTF2") != std::string::npos || extension == "gltf" || extension == "glb")
        format_ = Format::Gltf;
    else if (importer.find("Collada") != std::string::npos || extension == "dae")
        format_ = Format::Collada;
    else if (importer.find("FBX") != std::string::npos || extension == "fbx")
        format_ = Format::Fbx;
    // glTF's colour factors are linear by definition; Blender writes its
    // own (linear) material colours as they are into FBX and COLLADA too,
    // where other packages' are taken as the sRGB values they look like.
    linearColors_ = format_ == Format::Gltf ||
                    ((format_ == Format::Fbx || format_ == Format::Collada) && generator.rfind("Blender", 0) == 0);
}

void Reader::ChooseAnimation()
{
    // Every animation is described, chosen or not, so --list and the note below can report them
    // all.
    for (unsigned a = 0; a < source_.mNumAnimations; ++a)
        out_.animations.push_back(DescribeAnimation(*source_.mAnimations[a]));
    int chosen = -1;
    if (!options_.animation.empty()) {
        chosen = NamedAnimation(out_.animations, options_.animation);
        if (chosen < 0)
            Warn("animation " + options_.animation + " is not in the source (--list names its animations); " +
                 (out_.animations.empty() ? std::string("the scene stands still")
                                          : "the one that moves the most nodes is used"));
    }
    // Reached when no animation was asked for or the named one was not found. Without any
    // animations, LivelyAnimation gives -1 and animation_ stays null.
    if (chosen < 0) {
        chosen = LivelyAnimation(out_.animations);
        // The note is only useful when there was a choice to make.
        if (out_.animations.size() > 1) {
            const ImportAnimation &a = out_.animations[static_cast<size_t>(chosen)];
            out_.notes.push_back("animation " + Quoted(a.name) + " (" + std::to_string(chosen + 1) + " of " +
                                 std::to_string(out_.animations.size()) + ") is used: it moves the most nodes (" +
                                 std::to_string(a.movedNodes) + ") over " + Seconds(a.seconds) +
                                 " seconds; --list names the others, --animation chooses one");
        }
    }
    out_.animation = chosen;
    animation_ = chosen >= 0 ? source_.mAnimations[chosen] : nullptr;
}

void Reader::IndexAnimations()
{
    if (animation_ != nullptr) {
        const aiAnimation &animation = *animation_;
        const double tps = TicksPerSecond(animation);
        const std::string label = Quoted(Name(animation.mName));
        // glTF's channels competing for a node are reported by GltfSource,
        // per channel, from the file itself.
        const bool reportedByGltf = format_ == Format::Gltf && gltfMapped_;
        for (unsigned c = 0; c < animation.mNumChannels; ++c) {
            const aiNodeAnim *channel = animation.mChannels[c];
            const std::string node = Name(channel->mNodeName);
            // emplace keeps the first channel. The warning is held back when GltfSource reports
            // the same conflict from the file.
            if (!channels_.emplace(node, Channel{channel, tps}).second && !reportedByGltf)
                Warn("node " + Quoted(node) + ": animated by two channels of animation " + label +
                     "; the first is kept");
        }
        for (unsigned c = 0; c < animation.mNumMorphMeshChannels; ++c) {
            const aiMeshMorphAnim *channel = animation.mMorphMeshChannels[c];
            const std::string name = Name(channel->mName);
            if (!morphChannels_.emplace(name, MorphChannel{channel, tps}).second && !reportedByGltf)
                Warn("morph channel " + Quoted(name) + ": given twice by animation " + label + "; the first is kept");
        }
        if (animation.mNumMeshChannels > 0)
            Warn("animation " + label + ": its mesh-swapping channels are lost");
        // Converted with the animation's own ticks per second, so durations from formats with
        // different tick units compare in seconds.
        duration_ = LastTick(animation) / tps;
    }
    if (gltfLoaded_)
        duration_ = std::max(duration_, gltf_.Duration());
    // GltfSource's warnings are forwarded here whether or not it loaded.
    for (const std::string &line : gltf_.warnings())
        Warn(line);
}

void Reader::ChooseRate()
{
    double fps = 0;
    // An explicit rate wins. glTF and COLLADA keys are in seconds and carry no rate, so without
    // the option they get 24.
    if (options_.framesPerSecond > 0) {
        fps = options_.framesPerSecond;
    } else if (format_ != Format::Gltf && format_ != Format::Collada) {
        // FBX (and others) count ticks in frames of the file's rate;
        // 1 (seconds) and 1000 (milliseconds) are no rate.
        if (animation_ != nullptr && animation_->mTicksPerSecond > 1 && animation_->mTicksPerSecond <= 240)
            fps = animation_->mTicksPerSecond;
        if (fps == 0 && format_ == Format::Fbx && source_.mMetaData != nullptr) {
            // FBX's time mode, for a scene without animation.
            int32_t mode = 0;
            if (source_.mMetaData->Get("FrameRate", mode)) {
                // Indexed by the file's time mode. A 0 entry gives no rate, so the default
                // applies. Mode 14 reads CustomFrameRate instead.
                static const double rates[] = {0, 120, 100, 60, 50, 48, 30, 30, 29.97, 29.97, 25, 24, 0, 23.976, 0,
                                               96, 72, 59.94, 119.88};
                if (mode == 14) {
                    float custom = 0;
                    if (source_.mMetaData->Get("CustomFrameRate", custom) && custom > 1 && custom <= 240)
                        fps = custom;
                } else if (mode > 0 && mode < static_cast<int32_t>(sizeof rates / sizeof rates[0])) {
                    fps = rates[mode];
                }
            }
        }
    }
    if (fps <= 0)
        fps = 24;
    out_.framesPerSecond = static_cast<float>(fps);
    out_.firstFrame = 0;
    // Compared as a double: a key at a huge time (or an infinite duration)
    // is past any int.
    const double lastFrame = std::ceil(duration_ * out_.framesPerSecond - 1e-3);
    out_.lastFrame = 0;
    // A NaN duration fails both tests and leaves a single frame, 0. A limit of 0 or less still
    // keeps frame 0.
    if (lastFrame > options_.frameLimit - 1) {
        out_.lastFrame = std::max(options_.frameLimit - 1, 0);
        Warn("the animation lasts " + std::to_string(duration_) + " seconds; only its first " +
             std::to_string(out_.lastFrame + 1) + " frames are kept");
    } else if (lastFrame > 0) {
        out_.lastFrame = static_cast<int>(lastFrame);
    }
}

bool Reader::SkipRoot(const aiNode *root) const
{
    // With glTF nodes paired, a root that has no glTF index is the node assimp adds above several
    // glTF roots.
    if (gltfMapped_)
        return gltf_.NodeIndex(root) < 0; // assimp's own ROOT over several roots
    // Otherwise a root is dropped only when dropping it changes nothing: it has no meshes, its
    // transform is identity, and no camera, light or channel names it.
    return root->mNumMeshes == 0 && IsIdentity(root->mTransformation) && !cameras_.count(Name(root->mName)) &&
           !lights_.count(Name(root->mName)) && !channels_.count(Name(root->mName));
}

// An FBX pivot helper assimp made: folded into the one node below it.
bool Reader::Foldable(const aiNode *node) const
{
    // Only a helper with exactly one child and nothing of its own folds; any other helper is
    // emitted as a null.
    return IsHelper(node) && node->mNumChildren == 1 && node->mNumMeshes == 0 &&
           !cameras_.count(Name(node->mName)) && !lights_.count(Name(node->mName));
}

// The node and all its ancestors, root first: its world matrix's chain.
std::vector<const aiNode *> Reader::WorldChain(const aiNode *node) const
{
    std::vector<const aiNode *> chain;
    // Root first, so MotionAt's left-to-right product gives the node's world matrix.
    for (const aiNode *n = node; n != nullptr; n = n->mParent)
        chain.insert(chain.begin(), n);
    return chain;
}

void Reader::Visit(const aiNode *node, int parent, std::vector<const aiNode *> chain)
{
    chain.push_back(node);
    // The helper stays in chain and its child gets the same parent, so the child's local motion
    // becomes the helpers' motion times its own.
    if (Foldable(node)) {
        Visit(node->mChildren[0], parent, chain);
        return;
    }
    const int host = Emit(node, chain, parent);
    outputOf_[node] = host;
    // Children start with an empty chain, because the host output node already carries everything
    // above them.
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        Visit(node->mChildren[i], host, {});
}

int Reader::AddNode(const std::string &name, ImportNodeKind kind, int parent, MotionSource motion)
{
    ImportNode node;
    node.name = name;
    node.kind = kind;
    node.parent = parent;
    out_.nodes.push_back(node);
    motions_.push_back(std::move(motion));
    // out_.nodes and motions_ grow together, which keeps index i of one matching index i of the
    // other for Sample.
    return static_cast<int>(out_.nodes.size()) - 1;
}

int Reader::Emit(const aiNode *node, const std::vector<const aiNode *> &chain, int parent)
{
    const std::string name = Name(node->mName);
    unsigned splitMeshes = 0;
    std::vector<unsigned> ownIndices; // the meshes the node keeps as they are
    std::vector<unsigned> blendedSkins; // of those, the skinned ones kept in their bind pose
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        const unsigned meshIndex = node->mMeshes[i];
        // Mesh indices past the scene's mesh count are skipped silently.
        if (meshIndex >= source_.mNumMeshes)
            continue;
        const aiMesh *mesh = source_.mMeshes[meshIndex];
        if (IsSkeletonMesh(mesh))
            continue;
        // A skinned mesh whose every face follows one bone goes to SplitRigid's parts. Otherwise
        // it stays here, unposed.
        if (mesh->HasBones()) {
            if (SplitRigid(node, mesh)) {
                ++splitMeshes;
                continue;
            }
            blendedSkins.push_back(meshIndex);
        }
        ownIndices.push_back(meshIndex);
    }
    const unsigned ownMeshes = static_cast<unsigned>(ownIndices.size());
    const auto camera = cameras_.find(name);
    const auto light = lights_.find(name);
    const bool hasCamera = camera != cameras_.end();
    const bool hasLight = light != lights_.end();
    const bool hasChildren = node->mNumChildren > 0;

    int meshIndex = -1;
    if (ownMeshes > 0) {
        // Several nodes may show the same meshes: one copy, unless it morphs
        // (its weights belong to the node).
        const auto shared = sharedMeshes_.find(ownIndices);
        if (shared != sharedMeshes_.end()) {
            meshIndex = shared->second;
        } else {
            MeshBuilder own;
            // Merged meshes take their node's name, and so does an unnamed one.
            own.mesh.name = ownMeshes > 1 ? name : Name(source_.mMeshes[ownIndices[0]]->mName);
            if (own.mesh.name.empty())
                own.mesh.name = name;
            for (unsigned index : blendedSkins)
                Warn("mesh " + Quoted(own.mesh.name) + ": skinned to " +
                     std::to_string(source_.mMeshes[index]->mNumBones) +
                     " bones with blended weights; only its bind pose is kept");
            for (unsigned index : ownIndices)
                AddMesh(own, *source_.mMeshes[index], nullptr, nullptr);
            meshIndex = FinishMesh(own, name, node);
            if (meshIndex >= 0 && out_.meshes[meshIndex].morphTarget.empty())
                sharedMeshes_[ownIndices] = meshIndex;
        }
    }

    // Every mesh went to the bones it follows: nothing is left of the node
    // unless something hangs below it.
    if (ownMeshes == 0 && splitMeshes > 0 && !hasChildren && !hasCamera && !hasLight)
        return -1;

    // The chain includes any folded helpers above the node. post stays identity for meshes and
    // nulls.
    const MotionSource motion{chain, SourceMat4()};
    int host;
    if (meshIndex >= 0) {
        host = AddNode(name, ImportNodeKind::Mesh, parent, motion);
        out_.nodes[host].mesh = meshIndex;
    } else if ((hasCamera != hasLight) && !hasChildren) {
        // The camera or light takes the node's place, its own frame folded in.
        const MotionSource own{WorldChain(node), hasCamera ? CameraFrame(*camera->second) : LightFrame(*light->second)};
        host = AddNode(name, hasCamera ? ImportNodeKind::Camera : ImportNodeKind::Light, -1, own);
        if (hasCamera)
            AddCamera(host, *node, *camera->second);
        else
            AddLight(host, *node, *light->second);
        return host;
    } else {
        host = AddNode(name, ImportNodeKind::Null, parent, motion);
    }
    // A camera or light on a node that is something else as well (a mesh,
    // or the parent of other nodes): a node of its own beside it.
    if (hasCamera) {
        // The extra camera or light uses the world chain too, and its parent is -1 rather than
        // host.
        const int index =
            AddNode(name, ImportNodeKind::Camera, -1, MotionSource{WorldChain(node), CameraFrame(*camera->second)});
        AddCamera(index, *node, *camera->second);
    }
    if (hasLight) {
        const int index =
            AddNode(name, ImportNodeKind::Light, -1, MotionSource{WorldChain(node), LightFrame(*light->second)});
        AddLight(index, *node, *light->second);
    }
    return host;
}

SourceMat4 Reader::CameraFrame(const aiCamera &camera) const
{
    // assimp 5.2.5 copies a glTF camera node's translation into the
    // camera's position, which the node applies already; glTF's cameras
    // look along -z, y up, by definition.
    if (format_ == Format::Gltf)
        return SourceMat4();
    // Other formats give the frame inside the node through the camera's position, look-at and up
    // vectors.
    return ViewFrame(camera.mPosition, camera.mLookAt, camera.mUp);
}

SourceMat4 Reader::LightFrame(const aiLight &light) const
{
    if (format_ == Format::Gltf)
        return SourceMat4(); // glTF's lights shine along -z
    return ViewFrame(light.mPosition, light.mDirection, light.mUp);
}

void Reader::AddCamera(int index, const aiNode &sourceNode, const aiCamera &camera)
{
    ImportNode &node = out_.nodes[index];
    const std::string name = node.name;
    double yfov = 0;
    bool perspective = true;
    bool known = false;
    if (gltfMapped_) {
        // glTF's own perspective flag and vertical field of view take precedence when the nodes
        // pair.
        known = gltf_.Camera(gltf_.NodeIndex(&sourceNode), perspective, yfov);
    }
    if (!known) {
        // A camera counts as perspective only with a positive horizontal field of view and no
        // orthographic width.
        perspective = camera.mHorizontalFOV > 0 && camera.mOrthographicWidth <= 0;
        if (format_ == Format::Gltf) // assimp keeps yfov x aspect, or yfov without an aspect
            yfov = camera.mHorizontalFOV / (camera.mAspect > 0 ? camera.mAspect : 1.0);
        else // a horizontal field of view; 4:3 where the aspect is unknown
            yfov = 2 * std::atan(std::tan(camera.mHorizontalFOV / 2) / (camera.mAspect > 0 ? camera.mAspect : 4.0 / 3.0));
    }
    float zoom = DefaultZoom;
    if (!perspective) {
        Warn("camera " + Quoted(name) + ": its orthographic projection is lost; a perspective one of zoom 3.2 is used");
    } else if (yfov > 0 && yfov < Pi) {
        // LightWave's zoom factor is 1 / tan(yfov / 2). For example, a 90-degree vertical field
        // gives zoom 1.
        zoom = static_cast<float>(1.0 / std::tan(yfov / 2));
    } else {
        Warn("camera " + Quoted(name) + ": its field of view is unknown; zoom 3.2 is used");
    }
    // A single value for now; Sample widens it to one value per frame.
    node.zoom.assign(1, zoom); // spread over every frame when sampling
}

void Reader::AddLight(int index, const aiNode &sourceNode, const aiLight &light)
{
    ImportNode &node = out_.nodes[index];
    const std::string name = node.name;
    double color[3] = {light.mColorDiffuse.r, light.mColorDiffuse.g, light.mColorDiffuse.b};
    GltfSource::Light gltfLight;
    const bool fromGltf = gltfMapped_ && gltf_.NodeLight(gltf_.NodeIndex(&sourceNode), gltfLight);
    double range = 0;
    if (fromGltf) {
        for (int i = 0; i < 3; ++i)
            color[i] = gltfLight.color[i] * gltfLight.intensity;
        range = gltfLight.range;
        node.light = gltfLight.type == GltfSource::Light::Directional ? ImportLightKind::Distant
                     : gltfLight.type == GltfSource::Light::Spot      ? ImportLightKind::Spot
                                                                      : ImportLightKind::Point;
        if (node.light == ImportLightKind::Spot) {
            node.coneAngle = static_cast<float>(gltfLight.outerCone * RadToDeg);
            // glTF cone angles are half-angles, so the edge is the difference between outer and
            // inner, in degrees.
            node.edgeAngle = static_cast<float>((gltfLight.outerCone - gltfLight.innerCone) * RadToDeg);
        }
    } else {
        switch (light.mType) {
        case aiLightSource_DIRECTIONAL:
            node.light = ImportLightKind::Distant;
            break;
        case aiLightSource_SPOT:
            node.light = ImportLightKind::Spot;
            break;
        case aiLightSource_AREA:
            node.light = ImportLightKind::Point;
            Warn("light " + Quoted(name) + ": an area light; it becomes a point light");
            break;
        case aiLightSource_AMBIENT:
            node.light = ImportLightKind::Point;
            Warn("light " + Quoted(name) + ": an ambient light; it becomes a point light");
            break;
        case aiLightSource_POINT:
            node.light = ImportLightKind::Point;
            break;
        default:
            node.light = ImportLightKind::Point;
            Warn("light " + Quoted(name) + ": of unknown type; it becomes a point light");
            break;
        }
        // glTF's range, which assimp keeps only as the node's metadata.
        if (sourceNode.mMetaData != nullptr) {
            float f = 0;
            double d = 0;
            // The range may be stored as a float or a double, so both types are tried.
            if (sourceNode.mMetaData->Get("PBR_LightRange", f))
                range = f;
            else if (sourceNode.mMetaData->Get("PBR_LightRange", d))
                range = d;
        }
        if (node.light == ImportLightKind::Spot) {
            const double inner = light.mAngleInnerCone, outer = light.mAngleOuterCone;
            if (format_ == Format::Gltf) {
                // assimp keeps glTF's half-angles as they are.
                node.coneAngle = static_cast<float>(outer * RadToDeg);
                node.edgeAngle = static_cast<float>((outer - inner) * RadToDeg);
            } else if (format_ == Format::Collada) {
                // COLLADA's falloff angle is the whole cone; assimp guesses
                // the outer cone from the falloff exponent, 90 degrees wide.
                node.coneAngle = static_cast<float>(inner / 2 * RadToDeg);
                node.edgeAngle = 0;
                Warn("light " + Quoted(name) + ": the soft edge of a COLLADA spot (its falloff exponent) is lost");
            } else {
                // Other formats give whole cone angles, so both are halved. For example, outer 60
                // and inner 40 give cone 30 and edge 10.
                node.coneAngle = static_cast<float>(outer / 2 * RadToDeg);
                node.edgeAngle = static_cast<float>((outer - inner) / 2 * RadToDeg);
            }
            // Keeps the edge within [0, cone] when inner exceeds outer or the cone is narrower
            // than the edge.
            node.edgeAngle = std::clamp(node.edgeAngle, 0.0f, node.coneAngle);
        }
        if (format_ != Format::Gltf && node.light != ImportLightKind::Distant &&
            (light.mAttenuationLinear != 0 || light.mAttenuationQuadratic != 0))
            Warn("light " + Quoted(name) + ": its distance attenuation is lost");
    }
    // assimp multiplies the intensity into the colour: the colour's largest
    // channel becomes 1 and the intensity the factor.
    const double intensity = Largest(color);
    if (intensity > 0) {
        for (int i = 0; i < 3; ++i)
            node.lightColor[i] = static_cast<float>(color[i] / intensity);
        node.intensity = static_cast<float>(intensity);
    } else {
        node.lightColor[0] = node.lightColor[1] = node.lightColor[2] = 1;
        node.intensity = 0;
    }
    // A negative range is written as 0.
    node.range = static_cast<float>(std::max(0.0, range));
}

// The mesh assimp makes of a scene without meshes, to show its skeleton.
bool Reader::IsSkeletonMesh(const aiMesh *mesh) const
{
    // Only a scene that assimp flags as incomplete can hold this mesh, and it is recognised by its
    // material name.
    if ((source_.mFlags & AI_SCENE_FLAGS_INCOMPLETE) == 0 || mesh->mMaterialIndex >= source_.mNumMaterials)
        return false;
    aiString name;
    return source_.mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS &&
           std::strcmp(name.C_Str(), "SkeletonMaterial") == 0;
}

bool Reader::SplitRigid(const aiNode *node, const aiMesh *mesh)
{
    // boneOf holds the last bone that gives a vertex a weight above 1e-4. blended marks vertices
    // weighed by two bones or by less than 0.999.
    std::vector<int> boneOf(mesh->mNumVertices, -1);
    std::vector<bool> blended(mesh->mNumVertices, false);
    for (unsigned b = 0; b < mesh->mNumBones; ++b) {
        const aiBone *bone = mesh->mBones[b];
        for (unsigned w = 0; w < bone->mNumWeights; ++w) {
            const aiVertexWeight &weight = bone->mWeights[w];
            if (weight.mVertexId >= mesh->mNumVertices || weight.mWeight <= 1e-4f)
                continue;
            if (boneOf[weight.mVertexId] >= 0 && boneOf[weight.mVertexId] != static_cast<int>(b))
                blended[weight.mVertexId] = true;
            boneOf[weight.mVertexId] = static_cast<int>(b);
            if (weight.mWeight < 0.999f)
                blended[weight.mVertexId] = true;
        }
    }
    std::map<int, std::vector<unsigned>> facesOfBone;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace &face = mesh->mFaces[f];
        // Points and lines are passed over here and counted as dropped when AddMesh reads the
        // mesh.
        if (face.mNumIndices < 3)
            continue;
        if (!CornersAreIn(face, *mesh))
            return false; // kept whole, where AddMesh leaves the face out with a warning
        const int bone = boneOf[face.mIndices[0]];
        for (unsigned i = 0; i < face.mNumIndices; ++i) {
            const unsigned v = face.mIndices[i];
            // Every corner has to follow the same single bone fully. One face that breaks this
            // keeps the whole mesh unsplit.
            if (blended[v] || boneOf[v] < 0 || boneOf[v] != bone)
                return false;
        }
        facesOfBone[bone].push_back(f);
    }
    // The parts are gathered locally and appended only once every bone is found, so a false return
    // leaves rigidParts_ unchanged.
    std::vector<RigidPart> parts;
    for (auto &[bone, faces] : facesOfBone) {
        const aiBone *source = mesh->mBones[bone];
        // The bone's node is found by name from the root. When it cannot be found, the mesh is
        // kept whole.
        const aiNode *boneNode = source_.mRootNode->FindNode(source->mName);
        if (boneNode == nullptr)
            return false;
        RigidPart part;
        part.meshNode = node;
        part.boneNode = boneNode;
        part.boneName = Name(source->mName);
        part.mesh = mesh;
        part.offset = FromAssimp(source->mOffsetMatrix);
        part.faces = std::move(faces);
        parts.push_back(std::move(part));
    }
    for (RigidPart &part : parts)
        rigidParts_.push_back(std::move(part));
    return true;
}

void Reader::EmitRigidParts()
{
    // One part per (mesh node, bone), its points in the bone's space, a
    // child of the bone with no motion of its own.
    std::map<std::pair<const aiNode *, const aiNode *>, std::vector<const RigidPart *>> groups;
    // order keeps the first-seen sequence of (mesh node, bone) pairs, because the map iterates by
    // pointer value.
    std::vector<std::pair<const aiNode *, const aiNode *>> order;
    std::map<const aiNode *, std::set<const aiNode *>> bonesOfNode;
    for (const RigidPart &part : rigidParts_) {
        const auto key = std::make_pair(part.meshNode, part.boneNode);
        if (!groups.count(key))
            order.push_back(key);
        groups[key].push_back(&part);
        bonesOfNode[part.meshNode].insert(part.boneNode);
    }
    for (const auto &key : order) {
        const std::vector<const RigidPart *> &parts = groups[key];
        const std::string nodeName = Name(key.first->mName);
        const std::string name =
            bonesOfNode[key.first].size() == 1 ? nodeName : nodeName + "_" + parts.front()->boneName;
        MeshBuilder builder;
        for (const RigidPart *part : parts)
            AddMesh(builder, *part->mesh, &part->offset, &part->faces);
        const int meshIndex = FinishMesh(builder, name, key.first);
        if (meshIndex < 0)
            continue;
        const auto bone = outputOf_.find(key.second);
        const int parent = bone != outputOf_.end() ? bone->second : -1;
        // A default MotionSource has an empty chain and identity post, so the part sits at its
        // bone's origin with no motion of its own.
        MotionSource motion;
        // Folded helpers and bones whose node returned -1 have no output node of their own.
        if (parent < 0) // the bone is no output node of its own: follow its chain from the root
            motion.chain = WorldChain(key.second);
        const int index = AddNode(name, ImportNodeKind::Mesh, parent, motion);
        out_.nodes[index].mesh = meshIndex;
    }
}

void Reader::AddMesh(MeshBuilder &builder, const aiMesh &mesh, const SourceMat4 *transform,
                     const std::vector<unsigned> *faces)
{
    if (builder.mesh.name.empty())
        builder.mesh.name = Name(mesh.mName);
    const bool hasUv = mesh.HasTextureCoords(0);
    builder.anyUv = builder.anyUv || hasUv;
    // Recorded even for targets without positions, so FinishMesh can tell more than one target
    // from exactly one.
    builder.maxTargets = std::max(builder.maxTargets, mesh.mNumAnimMeshes);
    // Only a mesh with exactly one target that carries positions supplies a morphed shape. Any
    // other mesh morphs to its own base positions.
    const aiAnimMesh *target =
        mesh.mNumAnimMeshes == 1 && mesh.mAnimMeshes[0]->HasPositions() ? mesh.mAnimMeshes[0] : nullptr;
    if (target != nullptr && builder.morphMesh == nullptr) {
        builder.morphMesh = &mesh;
        builder.morphMeshName = Name(mesh.mName);
    }
    // Maps each source vertex to its welded point, so a vertex shared by several faces is looked
    // up once.
    std::vector<int64_t> pointOf(mesh.mNumVertices, -1);
    auto point = [&](unsigned v) -> uint32_t {
        if (pointOf[v] >= 0)
            return static_cast<uint32_t>(pointOf[v]);
        auto place = [&](const aiVector3D &p) {
            SourceVec3 q{p.x, p.y, p.z};
            if (transform != nullptr)
                q = TransformPoint(*transform, q);
            // Negating z matches MirrorZ on the poses, so points and motion share the left-handed
            // space.
            return ImportVec3{static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(-q.z)};
        };
        const ImportVec3 position = place(mesh.mVertices[v]);
        const ImportVec2 uv = hasUv ? ImportVec2{mesh.mTextureCoords[0][v].x, mesh.mTextureCoords[0][v].y}
                                    : ImportVec2{0, 0};
        // A target shorter than the mesh leaves the extra vertices at their base positions.
        const ImportVec3 moved =
            target != nullptr && v < target->mNumVertices ? place(target->mVertices[v]) : position;
        const std::array<float, 8> key = {position.x, position.y, position.z, uv.u, uv.v, moved.x, moved.y, moved.z};
        const auto found = builder.welded.find(key);
        uint32_t index;
        if (found != builder.welded.end()) {
            index = found->second;
        } else {
            index = static_cast<uint32_t>(builder.mesh.points.size());
            builder.mesh.points.push_back(position);
            builder.uvs.push_back(uv);
            builder.morph.push_back(moved);
            builder.welded.emplace(key, index);
        }
        pointOf[v] = index;
        return index;
    };
    uint32_t surface = 0;
    const auto known = builder.surfaceOfMaterial.find(mesh.mMaterialIndex);
    if (known != builder.surfaceOfMaterial.end()) {
        surface = known->second;
    } else {
        surface = static_cast<uint32_t>(builder.mesh.surfaces.size());
        builder.mesh.surfaces.push_back(Surface(mesh.mMaterialIndex));
        builder.surfaceOfMaterial.emplace(mesh.mMaterialIndex, surface);
    }
    unsigned dropped = 0, outside = 0;
    const unsigned count = faces != nullptr ? static_cast<unsigned>(faces->size()) : mesh.mNumFaces;
    for (unsigned i = 0; i < count; ++i) {
        const aiFace &face = mesh.mFaces[faces != nullptr ? (*faces)[i] : i];
        if (face.mNumIndices < 3) {
            ++dropped;
            continue;
        }
        if (!CornersAreIn(face, mesh)) {
            ++outside;
            continue;
        }
        // Triangulation works on the untransformed source positions and returns corner indices
        // into the face.
        for (const CornerTriangle &corners : Triangulate(FaceCorners(face, mesh))) {
            const uint32_t a = point(face.mIndices[corners[0]]), b = point(face.mIndices[corners[1]]),
                           c = point(face.mIndices[corners[2]]);
            // The mirror turns the winding around: swap two corners back.
            builder.mesh.triangles.push_back({a, c, b, surface});
        }
    }
    if (dropped > 0)
        Warn("mesh " + Quoted(builder.mesh.name) + ": " + std::to_string(dropped) +
             " points and lines are lost (only polygons are kept)");
    if (outside > 0)
        Warn("mesh " + Quoted(builder.mesh.name) + ": " + std::to_string(outside) +
             " faces name points it does not have; they are left out");
    // These warnings come once per source mesh, so a merged mesh can warn more than once.
    if (mesh.HasVertexColors(0))
        Warn("mesh " + Quoted(builder.mesh.name) + ": its vertex colours are lost");
    if (mesh.GetNumUVChannels() > 1)
        Warn("mesh " + Quoted(builder.mesh.name) + ": " + std::to_string(mesh.GetNumUVChannels() - 1) +
             " texture coordinate sets beyond the first are lost");
}

int Reader::FinishMesh(MeshBuilder &builder, const std::string &nodeName, const aiNode *morphNode)
{
    // A mesh without triangles is left out, and the warning is given only when there is a name to
    // show.
    if (builder.mesh.triangles.empty()) {
        if (!builder.mesh.name.empty() || !nodeName.empty())
            Warn("mesh " + Quoted(builder.mesh.name.empty() ? nodeName : builder.mesh.name) +
                 ": no triangles; it is left out");
        return -1;
    }
    // uvs stays empty unless some merged mesh had texture coordinates. Points from meshes without
    // them carry (0, 0).
    if (builder.anyUv)
        builder.mesh.uvs = builder.uvs;
    const int index = static_cast<int>(out_.meshes.size());
    // With several targets, morphTarget is left empty, so the mesh also becomes shareable in Emit.
    if (builder.maxTargets > 1) {
        Warn("mesh " + Quoted(builder.mesh.name) + ": " + std::to_string(builder.maxTargets) +
             " morph targets; only the base shape is kept");
    } else if (builder.maxTargets == 1 && builder.morphMesh != nullptr) {
        builder.mesh.morphTarget = builder.morph;
        MorphSource morph;
        morph.meshName = builder.mesh.name;
        morph.defaultWeight = builder.morphMesh->mAnimMeshes[0]->mWeight;
        if (gltfMapped_)
            morph.gltfNode = gltf_.NodeIndex(morphNode);
        // Without a glTF index, the weight comes from assimp's morph channels or the file's
        // default.
        if (morph.gltfNode < 0)
            FindMorphChannel(morph, builder, morphNode);
        // Keyed by index, which is the position the mesh takes in out_.meshes on the next push.
        morphs_[index] = morph;
    }
    out_.meshes.push_back(std::move(builder.mesh));
    return index;
}

// The weight of a one-target morph outside glTF: the animation's channel
// for the node (FBX's blend-shape channels come as "node*0", the node's
// first geometry), its mesh or its name; else the weight the file gives.
void Reader::FindMorphChannel(MorphSource &morph, const MeshBuilder &builder, const aiNode *morphNode)
{
    const std::string node = Name(morphNode->mName);
    // The candidate names are tried in this order, and the first that names a channel decides.
    for (const std::string &name : {node + "*0", node, builder.morphMeshName}) {
        const auto channel = morphChannels_.find(name);
        if (channel == morphChannels_.end())
            continue;
        const aiMeshMorphAnim &anim = *channel->second.anim;
        bool weighsTarget = false;
        for (unsigned k = 0; k < anim.mNumKeys && !weighsTarget; ++k)
            for (unsigned i = 0; i < anim.mKeys[k].mNumValuesAndWeights; ++i)
                weighsTarget = weighsTarget || anim.mKeys[k].mValues[i] == 0;
        if (weighsTarget) {
            morph.channel = &anim;
            morph.ticksPerSecond = channel->second.ticksPerSecond;
            return;
        }
        Warn("mesh " + Quoted(builder.mesh.name) + ": its morph channel " + Quoted(name) +
             " gives no weight for its target; the weight the file gives is kept");
        // After the first channel found, no later candidate is tried.
        break;
    }
    // assimp 5.2.5 gives an FBX blend shape of one shape the weight 1
    // whatever the file holds (its DeformPercent is not passed on): the
    // base shape, FBX's default, is the safer guess.
    if (format_ == Format::Fbx && builder.morphMesh->mAnimMeshes[0]->mWeight == 1.0f) {
        morph.defaultWeight = 0;
        Warn("mesh " + Quoted(builder.mesh.name) + ": the weight of its blend shape is not animated" +
             (animation_ != nullptr ? " by animation " + Quoted(Name(animation_->mName)) : std::string()) +
             " and assimp does not read a still one from FBX; the base shape is kept (weight 0)");
    }
}

void Reader::SetColor(ImportSurface &surface, const aiColor3D &color) const
{
    const float channels[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c)
        surface.color[c] = linearColors_ ? LinearToSrgb(channels[c]) : std::clamp(channels[c], 0.0f, 1.0f);
}

ImportSurface Reader::Surface(unsigned materialIndex)
{
    // Cached per material, so each material's warnings come only once however many meshes use it.
    const auto known = surfaces_.find(materialIndex);
    if (known != surfaces_.end())
        return known->second;
    ImportSurface surface;
    // A material index past the scene's materials gets a plain surface named "Default".
    if (materialIndex >= source_.mNumMaterials) {
        surface.name = "Default";
        surfaces_[materialIndex] = surface;
        return surface;
    }
    const aiMaterial &material = *source_.mMaterials[materialIndex];
    aiString name;
    if (material.Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length > 0)
        surface.name = name.C_Str();
    else
        surface.name = "Material" + std::to_string(materialIndex);
    const std::string label = surface.name;

    // The base colour is preferred and the diffuse colour is the fallback. Without either, the
    // surface keeps ImportSurface's default colour.
    std::optional<aiColor3D> color = MaterialColor(material, "$clr.base");
    if (!color)
        color = MaterialColor(material, "$clr.diffuse");
    if (color)
        SetColor(surface, *color);
    surface.doubleSided = MaterialFlag(material, "$mat.twosided").value_or(false);

    int blend = aiBlendMode_Default;
    if (material.Get(AI_MATKEY_BLEND_FUNC, blend) == AI_SUCCESS && blend == aiBlendMode_Additive)
        surface.additive = true;

    // The base-colour image.
    aiString texture;
    bool haveTexture = false;
    // A base-colour texture wins over a diffuse one, and only the first texture of a type is used.
    for (aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}) {
        if (material.GetTextureCount(type) > 0 && material.GetTexture(type, 0, &texture) == AI_SUCCESS) {
            haveTexture = true;
            break;
        }
    }
    if (haveTexture)
        surface.image = Image(texture.C_Str(), label);

    // Emissive only: black base, glowing colour.
    const std::optional<aiColor3D> emissive = MaterialColor(material, "$clr.emissive");
    // For example, a black base with emissive (1, 0.5, 0) and no image becomes an additive surface
    // coloured (1, 0.5, 0).
    if (!surface.additive && !haveTexture && emissive &&
        std::max(surface.color[0], std::max(surface.color[1], surface.color[2])) < 1e-3f &&
        std::max(emissive->r, std::max(emissive->g, emissive->b)) > 0) {
        surface.additive = true;
        SetColor(surface, *emissive);
    }

    // What a surface cannot hold.
    float opacity = 1;
    aiString alphaMode;
    // glTF's alpha mode counts as transparency when it is anything but OPAQUE, even at full
    // opacity.
    const bool blended = material.Get("$mat.gltf.alphaMode", 0, 0, alphaMode) == AI_SUCCESS &&
                         std::strcmp(alphaMode.C_Str(), "OPAQUE") != 0;
    if ((material.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && opacity < 0.999f) || blended)
        Warn("material " + Quoted(label) + ": its transparency is lost");
    static const std::pair<aiTextureType, const char *> others[] = {
        {aiTextureType_NORMALS, "normal"},
        {aiTextureType_NORMAL_CAMERA, "normal"},
        {aiTextureType_HEIGHT, "height"},
        {aiTextureType_EMISSIVE, "emissive"},
        {aiTextureType_EMISSION_COLOR, "emissive"},
        {aiTextureType_SPECULAR, "specular"},
        {aiTextureType_METALNESS, "metalness"},
        {aiTextureType_DIFFUSE_ROUGHNESS, "roughness"},
        {aiTextureType_UNKNOWN, "metallic-roughness"},
        {aiTextureType_AMBIENT_OCCLUSION, "occlusion"},
        {aiTextureType_LIGHTMAP, "light"},
        {aiTextureType_OPACITY, "opacity"},
        {aiTextureType_REFLECTION, "reflection"},
        {aiTextureType_SHININESS, "shininess"},
        {aiTextureType_DISPLACEMENT, "displacement"},
    };
    std::vector<std::string> lost;
    // Deduplicated by label, so two kinds of normal map are reported once.
    for (const auto &[type, label2] : others)
        if (material.GetTextureCount(type) > 0 && std::find(lost.begin(), lost.end(), label2) == lost.end())
            lost.push_back(label2);
    if (!lost.empty()) {
        std::string list;
        for (size_t i = 0; i < lost.size(); ++i)
            list += (i == 0 ? "" : ", ") + lost[i];
        Warn("material " + Quoted(label) + ": its " + list + " map" + (lost.size() > 1 ? "s are" : " is") + " lost");
    }
    surfaces_[materialIndex] = surface;
    return surface;
}

int Reader::Image(const std::string &texturePath, const std::string &materialName)
{
    // Resolves both "*N" references and paths that name an embedded texture.
    const auto [embedded, embeddedIndex] = source_.GetEmbeddedTextureAndIndex(texturePath.c_str());
    std::string key;
    std::string file;
    if (embedded != nullptr) {
        key = "*" + std::to_string(embeddedIndex);
    } else {
        const std::string decoded = UriDecode(texturePath);
        const std::string directory = Directory(path_);
        std::vector<std::string> candidates;
        // An absolute path is tried first, then the path under the source's directory, then only
        // its file name there.
        if (!decoded.empty() && decoded[0] == '/')
            candidates.push_back(decoded);
        candidates.push_back(directory + "/" + decoded);
        candidates.push_back(directory + "/" + BaseName(decoded));
        for (const std::string &candidate : candidates)
            if (FileExists(candidate)) {
                file = candidate;
                break;
            }
        // An unresolved path is keyed with "?", so the miss is cached and warned about once, and
        // it cannot collide with a real file's key.
        key = file.empty() ? "?" + texturePath : file;
    }
    const auto known = images_.find(key);
    if (known != images_.end())
        return known->second;

    ImportImage image;
    std::string error;
    bool ok = false;
    if (embedded != nullptr) {
        image.sourceName = embedded->mFilename.length > 0 ? BaseName(embedded->mFilename.C_Str())
                                                         : "embedded image " + std::to_string(embeddedIndex);
        // mHeight 0 marks compressed file bytes, with mWidth as their byte count. Otherwise mWidth
        // x mHeight texels follow.
        if (embedded->mHeight == 0) {
            ok = SourceDecodeImage(reinterpret_cast<const uint8_t *>(embedded->pcData), embedded->mWidth, image,
                                   error);
        } else {
            // Uncompressed texels, BGRA, rows top to bottom.
            image.width = static_cast<int>(embedded->mWidth);
            image.height = static_cast<int>(embedded->mHeight);
            const size_t pixels = static_cast<size_t>(image.width) * image.height;
            image.rgb.resize(pixels * 3);
            for (size_t i = 0; i < pixels; ++i) {
                const aiTexel &texel = embedded->pcData[i];
                image.rgb[3 * i + 0] = texel.r;
                image.rgb[3 * i + 1] = texel.g;
                image.rgb[3 * i + 2] = texel.b;
                image.hadAlpha = image.hadAlpha || texel.a != 255;
            }
            ok = true;
        }
    } else if (!file.empty()) {
        image.sourceName = BaseName(file);
        std::vector<uint8_t> bytes;
        if (!SourceReadFile(file, bytes))
            error = "cannot be read";
        else
            ok = SourceDecodeImage(bytes.data(), bytes.size(), image, error);
    } else {
        Warn("image " + BaseName(texturePath) + " of material " + Quoted(materialName) +
             ": not found next to the source; the surface has no image");
        images_[key] = -1;
        return -1;
    }
    if (!ok) {
        Warn("image " + image.sourceName + " of material " + Quoted(materialName) + ": " + error +
             "; the surface has no image");
        // Failures are cached as -1, so every material that uses the image gets no image without
        // decoding it again.
        images_[key] = -1;
        return -1;
    }
    if (image.hadAlpha)
        Warn("image " + image.sourceName + ": its alpha is lost");
    const int index = static_cast<int>(out_.images.size());
    out_.images.push_back(std::move(image));
    images_[key] = index;
    return index;
}

SourceMat4 Reader::AnimatedLocal(const aiNode *node, double seconds) const
{
    // glTF's own sampler takes precedence, which keeps its STEP and CUBICSPLINE keys and not only
    // assimp's linear ones.
    if (gltfMapped_) {
        const int index = gltf_.NodeIndex(node);
        if (index >= 0)
            return gltf_.LocalMatrix(index, seconds);
    }
    const auto found = channels_.find(Name(node->mName));
    if (found == channels_.end())
        return FromAssimp(node->mTransformation);
    const aiNodeAnim &channel = *found->second.anim;
    const double ticks = seconds * found->second.ticksPerSecond;
    aiVector3D scaling, position;
    aiQuaternion rotation;
    // Tracks that have no keys keep their part of the static matrix. For example, a channel with
    // only rotation keys keeps the node's own translation and scale.
    node->mTransformation.Decompose(scaling, rotation, position);
    SourceVec3 t{position.x, position.y, position.z}, s{scaling.x, scaling.y, scaling.z};
    SourceQuat r{rotation.w, rotation.x, rotation.y, rotation.z};
    if (channel.mNumPositionKeys > 0)
        t = SampleVector(channel.mPositionKeys, channel.mNumPositionKeys, ticks);
    if (channel.mNumRotationKeys > 0)
        r = SampleRotation(channel.mRotationKeys, channel.mNumRotationKeys, ticks);
    if (channel.mNumScalingKeys > 0)
        s = SampleVector(channel.mScalingKeys, channel.mNumScalingKeys, ticks);
    return ComposeTrs(t, r, s);
}

SourceMat4 Reader::MotionAt(const MotionSource &motion, double seconds) const
{
    SourceMat4 local;
    // Each node in the chain is sampled at the same seconds, and post is applied last, inside the
    // node.
    for (const aiNode *node : motion.chain)
        local = local * AnimatedLocal(node, seconds);
    return local * motion.post;
}

double Reader::MorphWeight(const MorphSource &morph, double seconds) const
{
    if (morph.gltfNode >= 0)
        return gltf_.MorphWeight(morph.gltfNode, 0, seconds);
    if (morph.channel == nullptr || morph.channel->mNumKeys == 0)
        return morph.defaultWeight;
    const aiMeshMorphAnim &channel = *morph.channel;
    // A key that gives no weight for target 0 weighs it 0.
    auto weightAt = [&](unsigned k) {
        const aiMeshMorphKey &key = channel.mKeys[k];
        for (unsigned i = 0; i < key.mNumValuesAndWeights; ++i)
            if (key.mValues[i] == 0)
                return key.mWeights[i];
        return 0.0;
    };
    const double ticks = seconds * morph.ticksPerSecond;
    const unsigned n = channel.mNumKeys;
    if (n == 1 || ticks <= channel.mKeys[0].mTime)
        return weightAt(0);
    if (ticks >= channel.mKeys[n - 1].mTime)
        return weightAt(n - 1);
    unsigned k = 0;
    // For example, keys at 0 (weight 0) and 10 (weight 1) with ticks = 4 give s = 0.4 and weight
    // 0.4.
    while (k + 1 < n && channel.mKeys[k + 1].mTime <= ticks)
        ++k;
    const double span = channel.mKeys[k + 1].mTime - channel.mKeys[k].mTime;
    const double s = span > 0 ? (ticks - channel.mKeys[k].mTime) / span : 0.0;
    return weightAt(k) * (1 - s) + weightAt(k + 1) * s;
}

void Reader::Sample()
{
    // The frame count is at least 1, because ChooseRate keeps lastFrame at 0 or more.
    const int frames = out_.lastFrame - out_.firstFrame + 1;
    for (size_t i = 0; i < out_.nodes.size(); ++i) {
        ImportNode &node = out_.nodes[i];
        // One track per node, fed its frames in order, and it reports whether any frame's shear
        // was dropped.
        MotionPoseTrack track;
        node.poses.reserve(frames);
        for (int f = 0; f < frames; ++f) {
            const double seconds = (out_.firstFrame + f) / static_cast<double>(out_.framesPerSecond);
            // MirrorZ turns the source's right-handed matrices left-handed, to match the points'
            // negated z in AddMesh.
            node.poses.push_back(track.Next(MirrorZ(MotionAt(motions_[i], seconds))));
        }
        if (track.lostShear())
            Warn("node " + Quoted(node.name) + ": its shear is lost (a pose holds scale and rotation only)");
        if (node.kind == ImportNodeKind::Camera) {
            const float zoom = node.zoom.empty() ? DefaultZoom : node.zoom.front();
            // The camera's single zoom is repeated for every frame. Other kinds keep no zoom.
            node.zoom.assign(frames, zoom);
        } else {
            node.zoom.clear();
        }
    }
    for (const auto &[meshIndex, morph] : morphs_) {
        ImportMesh &mesh = out_.meshes[meshIndex];
        bool clamped = false;
        mesh.morphWeight.resize(frames);
        for (int f = 0; f < frames; ++f) {
            const double seconds = (out_.firstFrame + f) / static_cast<double>(out_.framesPerSecond);
            const double weight = MorphWeight(morph, seconds);
            // Clamped to 0 to 1 per frame. The warning ignores overshoots within 1e-6.
            clamped = clamped || weight < -1e-6 || weight > 1 + 1e-6;
            mesh.morphWeight[f] = static_cast<float>(std::clamp(weight, 0.0, 1.0));
        }
        if (clamped)
            Warn("mesh " + Quoted(mesh.name) + ": morph weights outside 0 to 1 are clamped");
    }
}

void Reader::ChooseCamera()
{
    out_.camera = -1;
    int first = -1;
    for (size_t i = 0; i < out_.nodes.size(); ++i) {
        if (out_.nodes[i].kind != ImportNodeKind::Camera)
            continue;
        if (first < 0)
            first = static_cast<int>(i);
        // A named camera ends the search at its first match by node name.
        if (!options_.camera.empty() && out_.nodes[i].name == options_.camera) {
            out_.camera = static_cast<int>(i);
            return;
        }
    }
    if (!options_.camera.empty())
        Warn("camera " + options_.camera + " is not in the source; " +
             (first >= 0 ? "the first camera, " + Quoted(out_.nodes[first].name) + ", is used"
                         : std::string("a default camera is used")));
    // Without a name, or when the name is not found, the first camera in node order is used. -1
    // means SceneWriter adds its default camera.
    out_.camera = first;
}

} // namespace

void ReadLoadedSource(const aiScene &source, const std::string &path, const ReadOptions &options, ImportScene &scene)
{
    // Reset first so that nothing from an earlier read survives.
    scene = ImportScene();
    Reader reader(path, options, source, scene);
    reader.Run();
}

namespace {

// Where the markup that starts at `at` (a '<') ends, just past it:
// comments, CDATA sections and processing instructions run to their own
// ends, tags to their '>' outside quoted attribute values.
size_t MarkupEnd(const std::string &xml, size_t at)
{
    // Comments, CDATA and processing instructions run to their own closers, and an unterminated
    // one runs to the end of the text.
    static const std::pair<const char *, const char *> kSections[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (const auto &[open, close] : kSections)
        if (xml.compare(at, std::strlen(open), open) == 0) {
            const size_t end = xml.find(close, at + std::strlen(open));
            return end == std::string::npos ? xml.size() : end + std::strlen(close);
        }
    // Tracks quoting so that a '>' inside an attribute value does not end the tag.
    char quote = 0;
    for (size_t i = at + 1; i < xml.size(); ++i) {
        const char c = xml[i];
        if (quote != 0)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return i + 1;
    }
    return xml.size();
}

} // namespace

std::string TrimNumberTexts(const std::string &xml)
{
    static constexpr std::string_view kBlanks = " \t\r\n";
    static constexpr std::string_view kNumberCharacters = "0123456789+-.eE \t\r\n";
    std::string out;
    out.reserve(xml.size());
    size_t at = 0;
    while (at < xml.size()) {
        // Text with no further '<' runs to the end of the input.
        const size_t open = std::min(xml.find('<', at), xml.size());
        const std::string_view text(xml.data() + at, open - at);
        const size_t first = text.find_first_not_of(kBlanks);
        if (first != std::string_view::npos && text.find_first_not_of(kNumberCharacters) == std::string_view::npos)
            out.append(text.substr(first, text.find_last_not_of(kBlanks) + 1 - first));
        else
            out.append(text);
        if (open == xml.size())
            break;
        const size_t end = MarkupEnd(xml, open);
        out.append(xml, open, end - open);
        at = end;
    }
    return out;
}

namespace {

// assimp's file system with one file, the COLLADA source, served from
// memory with its number texts trimmed: assimp 5.2.5 reads some of them
// (a <color>'s four numbers) with no blank before the first, and Blender's
// exporter writes blanks there.
class TrimmedColladaSystem : public Assimp::DefaultIOSystem {
public:
    // Serves exactly one path, compared as a string with the name assimp asks for; every other
    // file goes to the disk.
    TrimmedColladaSystem(std::string path, std::string text) : path_(std::move(path)), text_(std::move(text)) {}

    // The served path is reported present even though its text comes from memory.
    bool Exists(const char *file) const override { return path_ == file || DefaultIOSystem::Exists(file); }

    Assimp::IOStream *Open(const char *file, const char *mode) override
    {
        if (path_ != file)
            return DefaultIOSystem::Open(file, mode);
        // The stream reads text_, which lives as long as this system.
        return new Assimp::MemoryIOStream(reinterpret_cast<const uint8_t *>(text_.data()), text_.size());
    }

private:
    std::string path_;
    std::string text_;
};

} // namespace

bool ReadSource(const std::string &path, const ReadOptions &options, ImportScene &scene, std::string &error)
{
    scene = ImportScene();
    Assimp::Importer importer;
    // Only ".dae" paths are served trimmed. When the file cannot be read here, assimp reads it
    // from disk untrimmed.
    if (Extension(path) == "dae") {
        std::vector<uint8_t> bytes;
        if (SourceReadFile(path, bytes))
            importer.SetIOHandler(new TrimmedColladaSystem(path, TrimNumberTexts(std::string(bytes.begin(), bytes.end()))));
    }
    // Polygons are kept whole and cut by the reader (AddMesh): assimp's own
    // triangulation covers the notch of some concave faces and turns
    // triangles round.
    const unsigned flags = aiProcess_JoinIdenticalVertices | aiProcess_ValidateDataStructure;
    const aiScene *source = importer.ReadFile(path, flags);
    if (source == nullptr) {
        error = importer.GetErrorString();
        // Gives a message even when assimp supplies none.
        if (error.empty())
            error = "assimp cannot read " + path;
        return false;
    }
    ReadLoadedSource(*source, path, options, scene);
    return true;
}
