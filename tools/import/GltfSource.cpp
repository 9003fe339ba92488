/*
 * Reads a glTF file with tinygltf next to assimp's import of it, so that node animation, morph
 * weights, cameras and punctual lights come from the file's own data. Load parses the file, as
 * binary or text by its first four bytes, and turns each usable channel of one chosen animation
 * into a Track referenced from its node's NodeTracks. MapNodes must then pair assimp's nodes with
 * the file's node indices by walking both trees together, and NodeIndex looks those pairs up.
 * LocalMatrix and MorphWeight evaluate the tracks at a time in seconds and fall back to the node's
 * static values.
 */
#include "tools/import/GltfSource.h"

#include "tools/import/TinyGltf.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

namespace {

enum class Interpolation { Linear, Step, CubicSpline };

// One sampler as a channel uses it: key times (seconds) and values,
// `components` numbers a key (three times that for CUBICSPLINE: in-tangent,
// value, out-tangent).
struct Track {
    // Evaluate's binary search relies on these being in non-decreasing order.
    std::vector<double> times;
    std::vector<double> values;
    // For a weights channel this is recomputed from the value count per key, not taken from the
    // accessor type.
    int components = 0;
    Interpolation mode = Interpolation::Linear;
};

struct NodeTracks {
    // -1 means no track for that path; only the first channel found for a path is kept.
    int translation = -1, rotation = -1, scale = -1, weights = -1; // indices into Data::tracks
};

// A value of type T from unaligned bytes.
template <typename T>
T LoadAs(const unsigned char *p)
{
    // memcpy reads buffer bytes at any alignment without type-punning a pointer.
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Normalized integer types map to 0..1 or -1..1; INT has no normalized branch, and an unknown type
// reads as 0.
double ComponentValue(const unsigned char *p, int componentType, bool normalized)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return LoadAs<float>(p);
    case TINYGLTF_COMPONENT_TYPE_DOUBLE:
        return LoadAs<double>(p);
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const double v = LoadAs<signed char>(p);
        // -128 / 127 is about -1.008, so signed values are clamped to -1.
        return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return normalized ? *p / 255.0 : *p;
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        const double v = LoadAs<int16_t>(p);
        return normalized ? std::max(v / 32767.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        const double v = LoadAs<uint16_t>(p);
        return normalized ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_INT:
        return LoadAs<int32_t>(p);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        const double v = LoadAs<uint32_t>(p);
        return normalized ? v / 4294967295.0 : v;
    }
    default:
        return 0;
    }
}

// The bytes of element `index` of a buffer view read with a stride, or null
// past its end.
const unsigned char *Element(const tinygltf::Model &model, int viewIndex, size_t offset, size_t stride,
                             size_t index, size_t elementSize)
{
    if (viewIndex < 0 || viewIndex >= static_cast<int>(model.bufferViews.size()))
        return nullptr;
    const tinygltf::BufferView &view = model.bufferViews[viewIndex];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size()))
        return nullptr;
    const tinygltf::Buffer &buffer = model.buffers[view.buffer];
    const size_t start = view.byteOffset + offset + index * stride;
    // Both the view's declared length and the buffer's real size are checked. Example: offset 4,
    // stride 12, element 2 of size 12 needs 4 + 24 + 12 = 40 bytes inside the view.
    if (offset + index * stride + elementSize > view.byteLength || start + elementSize > buffer.data.size())
        return nullptr;
    return buffer.data.data() + start;
}

// An accessor's numbers, `components` per element, sparse substitution applied.
bool ReadAccessor(const tinygltf::Model &model, int index, std::vector<double> &out, int &components)
{
    if (index < 0 || index >= static_cast<int>(model.accessors.size()))
        return false;
    const tinygltf::Accessor &accessor = model.accessors[index];
    // Components per element from the accessor type, e.g. 3 for VEC3.
    components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type));
    const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(accessor.componentType));
    if (components <= 0 || componentSize <= 0)
        return false;
    // Zero-filled first, so an accessor without a buffer view reads as zeros with only its sparse
    // entries substituted, as glTF defines.
    out.assign(accessor.count * components, 0.0);
    const size_t elementSize = static_cast<size_t>(components) * componentSize;
    if (accessor.bufferView >= 0) {
        // A non-positive stride makes the accessor unreadable.
        const int stride = accessor.ByteStride(model.bufferViews[accessor.bufferView]);
        if (stride <= 0)
            return false;
        for (size_t i = 0; i < accessor.count; ++i) {
            const unsigned char *p =
                Element(model, accessor.bufferView, accessor.byteOffset, stride, i, elementSize);
            if (p == nullptr)
                return false;
            for (int c = 0; c < components; ++c)
                out[i * components + c] =
                    ComponentValue(p + c * componentSize, accessor.componentType, accessor.normalized);
        }
    }
    if (accessor.sparse.isSparse) {
        const int indexSize = tinygltf::GetComponentSizeInBytes(
            static_cast<uint32_t>(accessor.sparse.indices.componentType));
        // Sparse indices are read packed at their own size and sparse values packed at the element
        // size, each from its own view.
        for (int i = 0; i < accessor.sparse.count; ++i) {
            const unsigned char *ip = Element(model, accessor.sparse.indices.bufferView,
                                              accessor.sparse.indices.byteOffset, indexSize, i, indexSize);
            const unsigned char *vp = Element(model, accessor.sparse.values.bufferView,
                                              accessor.sparse.values.byteOffset, elementSize, i, elementSize);
            if (ip == nullptr || vp == nullptr)
                return false;
            // Indices are never normalized; an index at or beyond count fails the whole read,
            // leaving out partly filled.
            const size_t target =
                static_cast<size_t>(ComponentValue(ip, accessor.sparse.indices.componentType, false));
            if (target >= accessor.count)
                return false;
            for (int c = 0; c < components; ++c)
                out[target * components + c] =
                    ComponentValue(vp + c * componentSize, accessor.componentType, accessor.normalized);
        }
    }
    return true;
}

// The track's value at time t into out[components]: the first key before
// the first time, the last after the last (glTF clamps).
void Evaluate(const Track &track, double t, bool quaternion, double *out)
{
    const int n = static_cast<int>(track.times.size());
    const int c = track.components;
    const bool cubic = track.mode == Interpolation::CubicSpline;
    // For CUBICSPLINE each key holds in-tangent (part 0), value (1) and out-tangent (2); otherwise
    // part is ignored. Example: c = 3, key 2, value part: ((3 * 2 + 1)) * 3 = element 21.
    auto value = [&](int key, int part) { return &track.values[((cubic ? 3 * key + part : key)) * c]; };
    if (n == 0)
        return;
    // With no keys out is left untouched; with one key, or before the first time, the first key's
    // value is used.
    if (t <= track.times[0] || n == 1) {
        std::copy(value(0, 1), value(0, 1) + c, out);
        return;
    }
    if (t >= track.times[n - 1]) {
        std::copy(value(n - 1, 1), value(n - 1, 1) + c, out);
        return;
    }
    // k is the last key whose time is not after t; t lies strictly inside the range, so 0 <= k <=
    // n - 2. Example: times {0, 1, 2}, t = 1.5: upper_bound gives 2, k = 1, s = 0.5.
    const int k = static_cast<int>(std::upper_bound(track.times.begin(), track.times.end(), t) - track.times.begin()) - 1;
    const double t0 = track.times[k], t1 = track.times[k + 1];
    const double span = t1 - t0;
    // Two keys at the same time give s = 0 instead of a division by zero.
    const double s = span > 0 ? (t - t0) / span : 0.0;
    switch (track.mode) {
    case Interpolation::Step:
        std::copy(value(k, 1), value(k, 1) + c, out);
        return;
    case Interpolation::Linear:
        if (quaternion) {
            const double *a = value(k, 1), *b = value(k + 1, 1);
            // The file stores x, y, z, w; the braces pass w first to SourceQuat, and the result is
            // written back in x, y, z, w order.
            const SourceQuat q = Slerp({a[3], a[0], a[1], a[2]}, {b[3], b[0], b[1], b[2]}, s);
            out[0] = q.x;
            out[1] = q.y;
            out[2] = q.z;
            out[3] = q.w;
        } else {
            for (int i = 0; i < c; ++i)
                out[i] = value(k, 1)[i] * (1 - s) + value(k + 1, 1)[i] * s;
        }
        return;
    case Interpolation::CubicSpline: {
        const double s2 = s * s, s3 = s2 * s;
        // Cubic Hermite basis with tangents scaled by the key span. At s = 0.5: h00 = 0.5, h10 =
        // 0.125, h01 = 0.5, h11 = -0.125.
        const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
        // The curve uses key k's out-tangent and key k + 1's in-tangent.
        const double *v0 = value(k, 1), *out0 = value(k, 2), *v1 = value(k + 1, 1), *in1 = value(k + 1, 0);
        for (int i = 0; i < c; ++i)
            out[i] = h00 * v0[i] + h10 * span * out0[i] + h01 * v1[i] + h11 * span * in1[i];
        if (quaternion) {
            // Blended quaternions are not unit length, so the rotation is normalized again.
            const SourceQuat q = Normalized({out[3], out[0], out[1], out[2]});
            out[0] = q.x;
            out[1] = q.y;
            out[2] = q.z;
            out[3] = q.w;
        }
        return;
    }
    }
}

// How a warning names a channel's target path.
std::string PathLabel(const std::string &path)
{
    // Gives warnings such as "its morph weights are animated" or "its rotation is animated".
    return path == "weights" ? "morph weights are" : path + " is";
}

// Installed as tinygltf's image loader: it reports success and leaves each image as given, so no
// image is decoded here.
bool NoImages(tinygltf::Image *, const int, std::string *, std::string *, int, int, const unsigned char *, int,
              void *)
{
    return true; // the reader decodes the images assimp hands it
}

} // namespace

// nodeIndex is filled by MapNodes; nodeTracks has one entry per file node, sized by Load; tracks
// holds only the channels that were kept.
struct GltfSource::Data {
    tinygltf::Model model;
    std::map<const aiNode *, int> nodeIndex;
    std::vector<Track> tracks;
    std::vector<NodeTracks> nodeTracks;
    // Largest last key time over the kept tracks; 0 when no animation was read.
    double duration = 0;
};

GltfSource::GltfSource() : data_(new Data) {}
GltfSource::~GltfSource() = default;

bool GltfSource::Load(const std::string &path, int animation, std::string &error)
{
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(NoImages, nullptr);
    std::string err, warn;
    // Zero-filled, so a missing or shorter-than-four-byte file fails the magic test and the ASCII
    // loader reports the error.
    char magic[4] = {0, 0, 0, 0};
    {
        std::ifstream in(path, std::ios::binary);
        in.read(magic, 4);
    }
    // A binary .glb starts with the ASCII magic "glTF".
    const bool binary = std::memcmp(magic, "glTF", 4) == 0;
    const bool ok = binary ? loader.LoadBinaryFromFile(&data_->model, &err, &warn, path)
                           : loader.LoadASCIIFromFile(&data_->model, &err, &warn, path);
    if (!ok) {
        error = err.empty() ? "tinygltf cannot read the file" : err;
        return false;
    }
    const tinygltf::Model &model = data_->model;
    // Sized before any animation is read, so with no animation every slot stays -1 and nodes keep
    // their static transforms.
    data_->nodeTracks.assign(model.nodes.size(), NodeTracks());
    // A negative or out-of-range animation index reads no animation and is not an error.
    if (animation >= 0 && animation < static_cast<int>(model.animations.size()))
        ReadAnimation(static_cast<size_t>(animation));
    return true;
}

void GltfSource::ReadAnimation(size_t index)
{
    const tinygltf::Model &model = data_->model;
    const tinygltf::Animation &animation = model.animations[index];
    const std::string animationName = animation.name.empty() ? "(unnamed)" : animation.name;
    for (const tinygltf::AnimationChannel &channel : animation.channels) {
        // Channels naming a missing node or sampler are dropped without a warning.
        if (channel.target_node < 0 || channel.target_node >= static_cast<int>(model.nodes.size()) ||
            channel.sampler < 0 || channel.sampler >= static_cast<int>(animation.samplers.size()))
            continue;
        const tinygltf::AnimationSampler &sampler = animation.samplers[channel.sampler];
        Track track;
        int inputComponents = 0;
        // The input must be scalar times; the || chain stops at the first failing check, so the
        // output is read only after the input passed.
        if (!ReadAccessor(model, sampler.input, track.times, inputComponents) || inputComponents != 1 ||
            !ReadAccessor(model, sampler.output, track.values, track.components) || track.times.empty()) {
            warnings_.push_back("animation " + animationName + ": a sampler cannot be read; it is ignored");
            continue;
        }
        // An empty interpolation string means LINEAR and gets no warning.
        if (sampler.interpolation == "STEP")
            track.mode = Interpolation::Step;
        else if (sampler.interpolation == "CUBICSPLINE")
            track.mode = Interpolation::CubicSpline;
        else if (sampler.interpolation != "LINEAR" && !sampler.interpolation.empty())
            warnings_.push_back("animation " + animationName + ": interpolation " + sampler.interpolation +
                                " is not known; linear is used");
        const size_t keys = track.times.size();
        // A cubic spline stores three entries per key.
        const size_t perKey = track.mode == Interpolation::CubicSpline ? 3 : 1;
        if (channel.target_path == "weights") {
            // Scalars: one per morph target per key.
            const size_t total = track.values.size();
            // Example: 10 keys with 30 values give 3 morph targets for LINEAR; the same 3 targets
            // take 90 values for CUBICSPLINE.
            if (total % (keys * perKey) != 0 || total == 0) {
                warnings_.push_back("animation " + animationName + ": a weights sampler cannot be read");
                continue;
            }
            track.components = static_cast<int>(total / (keys * perKey));
        } else if (track.values.size() != keys * perKey * track.components) {
            warnings_.push_back("animation " + animationName + ": a sampler's output does not match its input");
            continue;
        }
        data_->duration = std::max(data_->duration, track.times.back());
        NodeTracks &node = data_->nodeTracks[channel.target_node];
        int *slot = nullptr;
        // The component count must match the path too: a translation sampler with four components
        // falls to the unsupported-target warning.
        if (channel.target_path == "translation" && track.components == 3) {
            slot = &node.translation;
        } else if (channel.target_path == "rotation" && track.components == 4) {
            slot = &node.rotation;
        } else if (channel.target_path == "scale" && track.components == 3) {
            slot = &node.scale;
        } else if (channel.target_path == "weights") {
            slot = &node.weights;
        } else {
            warnings_.push_back("animation " + animationName + ": target " + channel.target_path +
                                " is not supported; it is ignored");
            continue;
        }
        // A second channel for the same node and path is reported and dropped.
        if (*slot >= 0) {
            const tinygltf::Node &target = model.nodes[channel.target_node];
            const std::string nodeName =
                target.name.empty() ? "nodes[" + std::to_string(channel.target_node) + "]" : target.name;
            warnings_.push_back("node " + nodeName + ": its " + PathLabel(channel.target_path) +
                                " animated by two channels of animation " + animationName +
                                "; the first is kept");
            continue;
        }
        *slot = static_cast<int>(data_->tracks.size());
        // The slot was set to the tracks size before the push, which is the new track's index.
        data_->tracks.push_back(std::move(track));
    }
}

// Pairs nodes by position, child i with child i. With a single scene root, assimp's root is that
// node; otherwise assimp's root stands for the list of roots and its children must match them one
// for one. Any count mismatch fails the whole mapping. Example: roots {3, 5} need a root with
// exactly two children.
bool GltfSource::MapNodes(const aiScene &scene)
{
    const tinygltf::Model &model = data_->model;
    data_->nodeIndex.clear();
    // A negative defaultScene falls back to scene 0; with no scenes the roots stay empty.
    int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
    std::vector<int> roots;
    if (sceneIndex < static_cast<int>(model.scenes.size()))
        roots = model.scenes[sceneIndex].nodes;
    if (scene.mRootNode == nullptr)
        return false;
    bool ok = true;
    // Walks assimp's node and the file's node (or list of roots, for
    // assimp's ROOT) together.
    std::vector<std::pair<const aiNode *, int>> stack;
    if (roots.size() == 1) {
        stack.push_back({scene.mRootNode, roots[0]});
    } else {
        // With no roots only a childless assimp root passes, and nothing gets mapped.
        if (scene.mRootNode->mNumChildren != roots.size())
            return false;
        for (size_t i = 0; i < roots.size(); ++i)
            stack.push_back({scene.mRootNode->mChildren[i], roots[i]});
    }
    // Depth-first with an explicit stack; each pair is checked on its own, so visiting order does
    // not matter.
    while (!stack.empty() && ok) {
        const auto [node, index] = stack.back();
        stack.pop_back();
        if (index < 0 || index >= static_cast<int>(model.nodes.size())) {
            ok = false;
            break;
        }
        const tinygltf::Node &source = model.nodes[index];
        if (node->mNumChildren != source.children.size()) {
            ok = false;
            break;
        }
        data_->nodeIndex[node] = index;
        for (size_t i = 0; i < source.children.size(); ++i)
            stack.push_back({node->mChildren[i], source.children[i]});
    }
    // Cleared on failure, so NodeIndex returns -1 everywhere instead of using a partial map.
    if (!ok)
        data_->nodeIndex.clear();
    return ok;
}

int GltfSource::NodeIndex(const aiNode *node) const
{
    const auto it = data_->nodeIndex.find(node);
    return it == data_->nodeIndex.end() ? -1 : it->second;
}

// Only translation, rotation and scale count; weights are reported by MorphAnimated.
bool GltfSource::Animated(int node) const
{
    if (node < 0 || node >= static_cast<int>(data_->nodeTracks.size()))
        return false;
    const NodeTracks &tracks = data_->nodeTracks[node];
    return tracks.translation >= 0 || tracks.rotation >= 0 || tracks.scale >= 0;
}

SourceMat4 GltfSource::LocalMatrix(int node, double seconds) const
{
    const tinygltf::Model &model = data_->model;
    if (node < 0 || node >= static_cast<int>(model.nodes.size()))
        return {};
    const tinygltf::Node &source = model.nodes[node];
    const NodeTracks &tracks = data_->nodeTracks[node];
    // A static matrix is used only when no TRS track animates the node; it is stored column-major,
    // element column * 4 + row.
    if (source.matrix.size() == 16 && !Animated(node)) {
        SourceMat4 out;
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                out.m[row][column] = source.matrix[column * 4 + row];
        return out;
    }
    // Properties the node lacks keep these defaults, scale 1 on each axis; tracks then override
    // what they animate.
    SourceVec3 t, s{1, 1, 1};
    SourceQuat r;
    if (source.translation.size() == 3)
        t = {source.translation[0], source.translation[1], source.translation[2]};
    if (source.rotation.size() == 4)
        r = {source.rotation[3], source.rotation[0], source.rotation[1], source.rotation[2]};
    if (source.scale.size() == 3)
        s = {source.scale[0], source.scale[1], source.scale[2]};
    // Enough for any kept TRS track, which ReadAnimation allowed only with 3 or 4 components.
    double v[4];
    if (tracks.translation >= 0) {
        Evaluate(data_->tracks[tracks.translation], seconds, false, v);
        t = {v[0], v[1], v[2]};
    }
    if (tracks.rotation >= 0) {
        Evaluate(data_->tracks[tracks.rotation], seconds, true, v);
        r = {v[3], v[0], v[1], v[2]};
    }
    if (tracks.scale >= 0) {
        Evaluate(data_->tracks[tracks.scale], seconds, false, v);
        s = {v[0], v[1], v[2]};
    }
    return ComposeTrs(t, r, s);
}

double GltfSource::Duration() const
{
    return data_->duration;
}

bool GltfSource::MorphAnimated(int node) const
{
    return node >= 0 && node < static_cast<int>(data_->nodeTracks.size()) && data_->nodeTracks[node].weights >= 0;
}

// Precedence: the animated weight, then the node's static weights, then its mesh's, then 0. A
// target beyond the track's count falls through to the static weights.
double GltfSource::MorphWeight(int node, int target, double seconds) const
{
    const tinygltf::Model &model = data_->model;
    if (node < 0 || node >= static_cast<int>(model.nodes.size()) || target < 0)
        return 0;
    const NodeTracks &tracks = data_->nodeTracks[node];
    if (tracks.weights >= 0) {
        const Track &track = data_->tracks[tracks.weights];
        if (target < track.components) {
            // Evaluate writes every component of a key, so the whole key is evaluated to read one
            // weight.
            std::vector<double> values(track.components);
            Evaluate(track, seconds, false, values.data());
            return values[target];
        }
    }
    const tinygltf::Node &source = model.nodes[node];
    if (target < static_cast<int>(source.weights.size()))
        return source.weights[target];
    if (source.mesh >= 0 && source.mesh < static_cast<int>(model.meshes.size()) &&
        target < static_cast<int>(model.meshes[source.mesh].weights.size()))
        return model.meshes[source.mesh].weights[target];
    return 0;
}

// Any camera type other than "orthographic" counts as perspective, and yfov is copied whatever the
// type.
bool GltfSource::Camera(int node, bool &perspective, double &yfov) const
{
    const tinygltf::Model &model = data_->model;
    if (node < 0 || node >= static_cast<int>(model.nodes.size()))
        return false;
    const int camera = model.nodes[node].camera;
    if (camera < 0 || camera >= static_cast<int>(model.cameras.size()))
        return false;
    perspective = model.cameras[camera].type != "orthographic";
    yfov = model.cameras[camera].perspective.yfov;
    return true;
}

bool GltfSource::NodeLight(int node, Light &light) const
{
    const tinygltf::Model &model = data_->model;
    if (node < 0 || node >= static_cast<int>(model.nodes.size()))
        return false;
    // The light index comes from the node's KHR_lights_punctual extension and indexes the model's
    // parsed lights.
    const auto extension = model.nodes[node].extensions.find("KHR_lights_punctual");
    if (extension == model.nodes[node].extensions.end() || !extension->second.Has("light"))
        return false;
    const tinygltf::Value &index = extension->second.Get("light");
    if (!index.IsNumber())
        return false;
    const int lightIndex = index.GetNumberAsInt();
    if (lightIndex < 0 || lightIndex >= static_cast<int>(model.lights.size()))
        return false;
    const tinygltf::Light &source = model.lights[lightIndex];
    // Reset first, so fields the file lacks take Light's defaults rather than values from an
    // earlier call.
    light = Light();
    // Any type other than directional or spot becomes a point light, and the cone angles are
    // copied for every type.
    light.type = source.type == "directional" ? Light::Directional
                 : source.type == "spot"      ? Light::Spot
                                              : Light::Point;
    if (source.color.size() == 3)
        for (int i = 0; i < 3; ++i)
            light.color[i] = source.color[i];
    light.intensity = source.intensity;
    light.range = source.range;
    light.innerCone = source.spot.innerConeAngle;
    light.outerCone = source.spot.outerConeAngle;
    return true;
}
