#include "tools/import/SceneWriter.h"

#include "tools/import/ImageWriter.h"
#include "tools/import/KeyReduction.h"
#include "tools/import/SceneMatrix.h"
#include "tools/import/WrittenNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

// The engine reads lines of at most 79 characters.
constexpr size_t kLineLimit = 79;
// Key reduction may use this share of a tolerance; the rest is left for
// the rounding of the values written.
constexpr double kReductionShare = 0.9;
// LightWave's default zoom factor (a vertical field of view of about 34 degrees).
constexpr double kDefaultZoom = 3.2;
// The default camera looks at the scene as modelling packages' default
// views do: from the front right, this far round from straight ahead, and
// from this far above the ground plane, both in degrees.
constexpr double kDefaultCameraHeading = -45.0;
constexpr double kDefaultCameraPitch = 30.0;
// The default lights, for a scene without any: a key light from above the
// camera's left and a softer fill from its right, both distant, turned
// from the camera's heading by these angles (degrees), and some ambient.
struct DefaultLight {
    const char *name;
    double headingFromCamera;
    double pitch;
    double intensity;
};
constexpr DefaultLight kDefaultLights[] = {{"KeyLight", 40.0, 45.0, 0.8}, {"FillLight", -55.0, 15.0, 0.3}};
constexpr double kDefaultAmbient = 0.2;
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
// Above this difference (relative to the matrix's scale) a matrix is not a
// pose: it shears.
constexpr double kShearLimit = 1e-4;

int FrameCount(const ImportScene &scene)
{
    return std::max(1, scene.lastFrame - scene.firstFrame + 1);
}

ImportPose PoseAt(const ImportNode &node, int frame)
{
    if (node.poses.empty())
        return ImportPose{};
    return node.poses[static_cast<size_t>(std::min<int>(frame, static_cast<int>(node.poses.size()) - 1))];
}

template <typename T>
T ValueAt(const std::vector<T> &values, int frame, T fallback)
{
    if (values.empty())
        return fallback;
    return values[static_cast<size_t>(std::min<int>(frame, static_cast<int>(values.size()) - 1))];
}

// A parent index a node may have: an earlier node, or none.
int ParentOf(const ImportScene &scene, size_t n)
{
    const int parent = scene.nodes[n].parent;
    return parent >= 0 && static_cast<size_t>(parent) < n ? parent : -1;
}

struct Bounds {
    double low[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity()};
    double high[3] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                      -std::numeric_limits<double>::infinity()};
    void Add(const ImportVec3 &p)
    {
        const double v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], v[i]);
            high[i] = std::max(high[i], v[i]);
        }
    }
    void Add(const Bounds &other)
    {
        if (other.Empty())
            return;
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], other.low[i]);
            high[i] = std::max(high[i], other.high[i]);
        }
    }
    bool Empty() const { return low[0] > high[0]; }
    double Diagonal() const
    {
        if (Empty())
            return 0.0;
        double sum = 0.0;
        for (int i = 0; i < 3; ++i)
            sum += (high[i] - low[i]) * (high[i] - low[i]);
        return std::sqrt(sum);
    }
    double Center(int i) const { return 0.5 * (low[i] + high[i]); }
    // The box of this box under a matrix (centre moved, half sizes summed
    // over the matrix's absolute rows): every corner inside it.
    Bounds Transformed(const SceneMatrix &matrix) const
    {
        Bounds out;
        if (Empty())
            return out;
        const ImportVec3 center = SceneTransformPoint(
            matrix, {static_cast<float>(Center(0)), static_cast<float>(Center(1)), static_cast<float>(Center(2))});
        const double c[3] = {center.x, center.y, center.z};
        for (int column = 0; column < 3; ++column) {
            double half = 0.0;
            for (int row = 0; row < 3; ++row)
                half += std::fabs(matrix.m[4 * row + column]) * 0.5 * (high[row] - low[row]);
            out.low[column] = c[column] - half;
            out.high[column] = c[column] + half;
        }
        return out;
    }
};

// Each mesh's own box of points.
std::vector<Bounds> MeshBounds(const ImportScene &scene)
{
    std::vector<Bounds> bounds(scene.meshes.size());
    for (size_t m = 0; m < scene.meshes.size(); ++m)
        for (const ImportVec3 &p : scene.meshes[m].points)
            bounds[m].Add(p);
    return bounds;
}

// What the writer needs of the nodes' world matrices, gathered in one pass
// over the frames (all nodes' matrices of one frame at a time, so memory
// does not grow with frames times nodes): the boxes of the mesh points and
// of the node positions at the first frame, of the positions at every
// frame, every node's largest scale, and the world matrices of the nodes
// asked for (cameras and lights, which are written in world space).
struct WorldFacts {
    Bounds meshPoints;     // first frame
    Bounds firstPositions; // first frame
    Bounds positions;      // every frame
    Bounds meshBoxes;      // every frame: the boxes of the meshes as placed
    std::vector<double> largestScale;
    std::vector<std::vector<SceneMatrix>> worlds; // [node][frame] for the nodes asked for, else empty
};

WorldFacts GatherWorlds(const ImportScene &scene, const std::vector<bool> &keep)
{
    const int frames = FrameCount(scene);
    const size_t count = scene.nodes.size();
    const std::vector<Bounds> meshBounds = MeshBounds(scene);
    WorldFacts facts;
    facts.largestScale.assign(count, 0.0);
    facts.worlds.resize(count);
    std::vector<SceneMatrix> world(count);
    for (int f = 0; f < frames; ++f) {
        for (size_t n = 0; n < count; ++n) {
            const int parent = ParentOf(scene, n);
            const SceneMatrix local = ScenePoseMatrix(PoseAt(scene.nodes[n], f));
            world[n] = parent < 0 ? local : SceneProduct(local, world[static_cast<size_t>(parent)]);
            const ImportVec3 origin = SceneTransformPoint(world[n], {0, 0, 0});
            facts.positions.Add(origin);
            facts.largestScale[n] = std::max(facts.largestScale[n], SceneLargestScale(world[n]));
            if (n < keep.size() && keep[n])
                facts.worlds[n].push_back(world[n]);
            const ImportNode &node = scene.nodes[n];
            const bool hasMesh = node.kind == ImportNodeKind::Mesh && node.mesh >= 0 &&
                                 static_cast<size_t>(node.mesh) < scene.meshes.size();
            if (hasMesh)
                facts.meshBoxes.Add(meshBounds[static_cast<size_t>(node.mesh)].Transformed(world[n]));
            if (f != 0)
                continue;
            facts.firstPositions.Add(origin);
            if (hasMesh)
                for (const ImportVec3 &p : scene.meshes[static_cast<size_t>(node.mesh)].points)
                    facts.meshPoints.Add(SceneTransformPoint(world[n], p));
        }
    }
    return facts;
}

double SceneSizeOf(const WorldFacts &facts)
{
    Bounds bounds = facts.positions;
    bounds.Add(facts.meshPoints);
    const double size = bounds.Diagonal();
    return size > 0.0 && std::isfinite(size) ? size : 1.0;
}

SceneTolerances TolerancesOf(const ImportScene &scene, const WorldFacts &facts)
{
    SceneTolerances tolerances;
    tolerances.position = 1e-4 * SceneSizeOf(facts);
    double zoom = 0.0;
    for (const ImportNode &node : scene.nodes)
        for (float value : node.zoom)
            if (std::isfinite(value))
                zoom = std::max(zoom, std::fabs(static_cast<double>(value)));
    tolerances.zoom = 1e-4 * (zoom > 0.0 ? zoom : kDefaultZoom);
    return tolerances;
}

// ------------------------------------------------------------ numbers

// A value with at most the given decimals, without trailing zeros.
std::string FormatValue(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result = text;
    if (result.find('.') != std::string::npos) {
        while (result.back() == '0')
            result.pop_back();
        if (result.back() == '.')
            result.pop_back();
    }
    if (result == "-0")
        result = "0";
    return result;
}

double Finite(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Decimals whose rounding stays within a fifth of the tolerance.
int DecimalsFor(double tolerance)
{
    if (!(tolerance > 0.0))
        return 6;
    return std::clamp(static_cast<int>(std::ceil(std::log10(5.0 / tolerance))), 0, 9);
}

// The value as the engine reads it: strtod, then single precision.
float Parsed(const std::string &text)
{
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

// One key's values line, shortened to the line limit by dropping decimals
// of its longest values; the values the engine will read.
std::string ValuesLine(const std::vector<double> &values, std::vector<int> decimals, std::vector<float> &read)
{
    const size_t channels = values.size();
    std::vector<std::string> texts(channels);
    for (;;) {
        size_t length = 2 + channels - 1;
        for (size_t c = 0; c < channels; ++c) {
            texts[c] = FormatValue(values[c], decimals[c]);
            length += texts[c].size();
        }
        if (length <= kLineLimit)
            break;
        size_t longest = channels;
        for (size_t c = 0; c < channels; ++c)
            if (decimals[c] > 0 && (longest == channels || texts[c].size() > texts[longest].size()))
                longest = c;
        if (longest == channels)
            break;
        --decimals[longest];
    }
    std::string line = " ";
    read.resize(channels);
    for (size_t c = 0; c < channels; ++c) {
        line += " " + texts[c];
        read[c] = Parsed(texts[c]);
    }
    return line + "\n";
}

// One key's values line and the values the engine reads from it.
struct KeyLine {
    std::string text;
    std::vector<float> read;
};

// A track's samples against straight segments between key lines, evaluated
// the way the engine evaluates them (scene/Keyframes.cpp: value0 + t *
// (value1 - value0) in single precision, t = 1 at a segment's last frame).
// Each frame's line is made once, when the frame is first tried as a key:
// a value the line limit cuts short costs up to one formatting per decimal.
class TrackFit {
public:
    TrackFit(const std::vector<std::vector<double>> &samples, const std::vector<double> &tolerances)
        : samples_(samples), tolerances_(tolerances), decimals_(samples.size()), lines_(samples[0].size())
    {
        for (size_t c = 0; c < samples.size(); ++c)
            decimals_[c] = DecimalsFor(tolerances[c]);
    }

    size_t Frames() const { return lines_.size(); }

    const KeyLine &Line(size_t frame)
    {
        std::optional<KeyLine> &line = lines_[frame];
        if (!line) {
            std::vector<double> values(samples_.size());
            for (size_t c = 0; c < samples_.size(); ++c)
                values[c] = samples_[c][frame];
            line.emplace();
            line->text = ValuesLine(values, decimals_, line->read);
        }
        return *line;
    }

    // Whether the segment between the keys at start and end (one key held
    // when they are the same) puts frame within every tolerance.
    bool FrameFits(size_t start, size_t end, size_t frame)
    {
        const float t = end == start ? 0.0f : static_cast<float>(frame - start) / static_cast<float>(end - start);
        return FrameFits(Line(start), Line(end), t, frame);
    }

    // Whether every frame strictly between start and end fits their segment.
    bool SegmentFits(size_t start, size_t end)
    {
        const KeyLine &first = Line(start);
        const KeyLine &last = Line(end);
        const float length = static_cast<float>(end - start);
        for (size_t frame = start + 1; frame < end; ++frame)
            if (!FrameFits(first, last, static_cast<float>(frame - start) / length, frame))
                return false;
        return true;
    }

    // Whether the key at frame 0 alone holds every later frame.
    bool FirstKeyHolds()
    {
        for (size_t frame = 1; frame < Frames(); ++frame)
            if (!FrameFits(0, 0, frame))
                return false;
        return true;
    }

    // An end after start, at most limit, whose segment from start fits
    // (start + 1 always does): lengths doubled from 2 until one fails or
    // limit is reached, then the interval between the last end that fits
    // and the first that does not halved. A segment that fits nearly always
    // has shorter ones that fit too, so the end found is nearly always the
    // furthest; finding it costs the segment's length times its logarithm.
    size_t FurthestEnd(size_t start, size_t limit)
    {
        size_t fitting = start + 1;
        size_t failing = limit + 1;
        for (size_t end = start + 2; end < limit; end = start + 2 * (end - start)) {
            if (!SegmentFits(start, end)) {
                failing = end;
                break;
            }
            fitting = end;
        }
        if (failing > limit) {
            if (fitting == limit || SegmentFits(start, limit))
                return limit;
            failing = limit;
        }
        while (failing - fitting > 1) {
            const size_t middle = fitting + (failing - fitting) / 2;
            (SegmentFits(start, middle) ? fitting : failing) = middle;
        }
        return fitting;
    }

private:
    bool FrameFits(const KeyLine &first, const KeyLine &last, float t, size_t frame) const
    {
        for (size_t c = 0; c < samples_.size(); ++c) {
            const float value = first.read[c] + t * (last.read[c] - first.read[c]);
            // Not within also when the value is not a number.
            if (!(std::fabs(static_cast<double>(value) - samples_[c][frame]) <= tolerances_[c]))
                return false;
        }
        return true;
    }

    const std::vector<std::vector<double>> &samples_;
    const std::vector<double> &tolerances_;
    std::vector<int> decimals_;
    std::vector<std::optional<KeyLine>> lines_;
};

// The keys ReduceKeys proposed (from the exact samples, with a share of the
// tolerances), each segment checked against the key lines as written; a
// segment that misses a frame (the rest of the tolerances did not cover the
// rounding of its ends) is replaced by the segments FurthestEnd finds from
// its start to its end. So every frame that is not a key fits, and the
// cost stays near linear in the frames.
std::vector<size_t> CheckedKeys(TrackFit &fit, const std::vector<size_t> &proposed)
{
    if (proposed.size() == 1 && fit.FirstKeyHolds())
        return proposed;
    const std::vector<size_t> ends = proposed.size() == 1 ? std::vector<size_t>{0, fit.Frames() - 1} : proposed;
    std::vector<size_t> keys{ends.front()};
    for (size_t k = 1; k < ends.size(); ++k) {
        if (fit.SegmentFits(ends[k - 1], ends[k])) {
            keys.push_back(ends[k]);
            continue;
        }
        for (size_t start = ends[k - 1]; start < ends[k];) {
            start = fit.FurthestEnd(start, ends[k]);
            keys.push_back(start);
        }
    }
    return keys;
}

// Whether every key's own frame fits: the first key at t = 0 of its
// segment, every later one at t = 1 of the segment it ends.
bool KeysFit(TrackFit &fit, const std::vector<size_t> &keys)
{
    if (!fit.FrameFits(keys.front(), keys.size() == 1 ? keys.front() : keys[1], keys.front()))
        return false;
    for (size_t k = 1; k < keys.size(); ++k)
        if (!fit.FrameFits(keys[k - 1], keys[k], keys[k]))
            return false;
    return true;
}

// A track's keys: the channel count line, the key count line and two lines
// per key (values; frame, linear flag, tension, continuity, bias), from
// CheckedKeys. precise is cleared when a key itself is outside a tolerance
// (the line limit cost it decimals, or single precision cannot hold it).
struct Track {
    std::string text;
    int keys = 0;
    bool precise = true;
    bool finite = true; // false: values that are not numbers were written as 0
};

Track WriteTrack(std::vector<std::vector<double>> samples, const std::vector<double> &tolerances, int firstFrame)
{
    Track track;
    for (std::vector<double> &channel : samples)
        for (double &value : channel)
            if (!std::isfinite(value)) {
                value = 0.0;
                track.finite = false;
            }
    std::vector<double> reduction(tolerances);
    for (double &t : reduction)
        t *= kReductionShare;
    TrackFit fit(samples, tolerances);
    const std::vector<size_t> keys = CheckedKeys(fit, ReduceKeys(samples, reduction));
    track.precise = KeysFit(fit, keys);

    // One key holds everywhere; a track starting after frame 0 holds its
    // first values from frame 0 on.
    std::vector<std::pair<int, size_t>> written; // frame, sample
    if (keys.size() > 1)
        for (size_t key : keys)
            written.push_back({firstFrame + static_cast<int>(key), key});
    if (keys.size() == 1 || firstFrame > 0)
        written.insert(written.begin(), {0, keys.front()});
    track.keys = static_cast<int>(written.size());
    track.text = "  " + std::to_string(samples.size()) + "\n  " + std::to_string(written.size()) + "\n";
    for (const auto &[frame, sample] : written)
        track.text += fit.Line(sample).text + "  " + std::to_string(frame) + " 1 0 0 0\n";
    return track;
}

std::vector<std::vector<double>> PoseSamples(std::vector<ImportPose> poses)
{
    MakeRotationsContinuous(poses);
    std::vector<std::vector<double>> samples(9);
    for (const ImportPose &pose : poses) {
        const double values[9] = {pose.position.x, pose.position.y, pose.position.z, pose.heading, pose.pitch,
                                  pose.bank,       pose.scale.x,    pose.scale.y,    pose.scale.z};
        for (int c = 0; c < 9; ++c)
            samples[static_cast<size_t>(c)].push_back(values[c]);
    }
    return samples;
}

std::vector<double> MotionTolerances(const SceneTolerances &tolerances, double position)
{
    return {position,           position,           position,           tolerances.angle, tolerances.angle,
            tolerances.angle,   tolerances.scale,   tolerances.scale,   tolerances.scale};
}

// ------------------------------------------------------------ nodes

enum class Role { Object, Null, Light, Camera, Skipped };

std::string Label(const ImportNode &node, size_t n)
{
    return "node " + (node.name.empty() ? "#" + std::to_string(n) : node.name);
}

struct Writer {
    Writer(const ImportScene &scene, const std::vector<MeshObjects> &meshObjects, std::vector<std::string> &warnings,
           SceneLayout &layout)
        : scene(scene), meshObjects(meshObjects), warnings(warnings), layout(layout)
    {
    }

    const ImportScene &scene;
    const std::vector<MeshObjects> &meshObjects;
    std::vector<std::string> &warnings;
    std::vector<std::string> *notes = nullptr;
    SceneLayout &layout;
    WorldFacts facts;
    int frames = 1;
    std::vector<Role> roles;
    std::vector<int> ordinals;  // first ordinal of objects and nulls
    std::vector<int> ancestors; // the written parent of objects and nulls
    std::vector<std::vector<int>> targetOrdinals; // [mesh][part], 0 = none
    int camera = -1;
    std::string text;

    void Warn(const std::string &line) { warnings.push_back(line); }
    void Note(const std::string &line)
    {
        if (notes != nullptr)
            notes->push_back(line);
    }

    void Plan()
    {
        const size_t count = scene.nodes.size();
        roles.assign(count, Role::Skipped);
        if (scene.camera >= 0) {
            if (static_cast<size_t>(scene.camera) < count &&
                scene.nodes[static_cast<size_t>(scene.camera)].kind == ImportNodeKind::Camera)
                camera = scene.camera;
            else
                Warn("the scene's camera is not a camera node; a default camera looks at the scene");
        }
        for (size_t n = 0; n < count; ++n) {
            const ImportNode &node = scene.nodes[n];
            if (node.parent != ParentOf(scene, n))
                Warn(Label(node, n) + ": its parent does not come before it; written without one");
            switch (node.kind) {
            case ImportNodeKind::Mesh:
                roles[n] = HasObjects(node) ? Role::Object : Role::Null;
                if (roles[n] == Role::Null && (node.mesh < 0 || static_cast<size_t>(node.mesh) >= meshObjects.size()))
                    Warn(Label(node, n) + ": names no mesh written; written as a null");
                break;
            case ImportNodeKind::Null:
                roles[n] = Role::Null;
                break;
            case ImportNodeKind::Light:
                roles[n] = Role::Light;
                break;
            case ImportNodeKind::Camera:
                roles[n] = static_cast<int>(n) == camera ? Role::Camera : Role::Skipped;
                if (roles[n] == Role::Skipped)
                    Warn(Label(node, n) + ": a camera the scene does not use; not written (the engine uses one)");
                break;
            }
        }
        // Ordinals: objects (every part) and nulls in file order, then the
        // morph targets.
        ordinals.assign(count, 0);
        ancestors.assign(count, -1);
        int next = 1;
        for (size_t n = 0; n < count; ++n) {
            if (roles[n] == Role::Object) {
                ordinals[n] = next;
                next += static_cast<int>(Objects(scene.nodes[n]).parts.size());
            } else if (roles[n] == Role::Null) {
                ordinals[n] = next++;
            }
            if (roles[n] == Role::Object || roles[n] == Role::Null) {
                int p = ParentOf(scene, n);
                while (p >= 0 && roles[static_cast<size_t>(p)] != Role::Object &&
                       roles[static_cast<size_t>(p)] != Role::Null)
                    p = ParentOf(scene, static_cast<size_t>(p));
                ancestors[n] = p;
            }
        }
        targetOrdinals.assign(meshObjects.size(), {});
        for (size_t n = 0; n < count; ++n) {
            if (roles[n] != Role::Object || !Morphs(scene.nodes[n]))
                continue;
            const size_t mesh = static_cast<size_t>(scene.nodes[n].mesh);
            if (!targetOrdinals[mesh].empty())
                continue;
            for (size_t p = 0; p < meshObjects[mesh].morphTargets.size(); ++p)
                targetOrdinals[mesh].push_back(next++);
        }
    }

    bool HasObjects(const ImportNode &node) const
    {
        return node.mesh >= 0 && static_cast<size_t>(node.mesh) < meshObjects.size() &&
               !meshObjects[static_cast<size_t>(node.mesh)].parts.empty();
    }
    const MeshObjects &Objects(const ImportNode &node) const { return meshObjects[static_cast<size_t>(node.mesh)]; }
    bool Morphs(const ImportNode &node) const
    {
        if (!HasObjects(node) || static_cast<size_t>(node.mesh) >= scene.meshes.size())
            return false;
        const MeshObjects &objects = Objects(node);
        return objects.morphTargets.size() == objects.parts.size() &&
               !scene.meshes[static_cast<size_t>(node.mesh)].morphWeight.empty();
    }

    // ------------------------------------------------------------ motions

    std::string Motion(const char *header, const std::vector<ImportPose> &poses, double positionTolerance,
                       const std::string &label, int &keys)
    {
        const Track track = WriteTrack(PoseSamples(poses), MotionTolerances(layout.tolerances, positionTolerance),
                                       scene.firstFrame);
        if (!track.precise)
            Warn(label + ": some values need more digits than a 79-character key line holds; they are off by more "
                         "than the tolerance");
        if (!track.finite)
            Warn(label + ": motion values that are not numbers written as 0");
        keys = track.keys;
        return std::string(header) + "\n" + track.text + "EndBehavior 1\n";
    }

    std::string Envelope(const std::string &keyword, const std::vector<double> &values, double tolerance,
                         bool always, const std::string &label)
    {
        const Track track = WriteTrack({values}, {tolerance}, scene.firstFrame);
        if (!track.precise)
            Warn(label + ": " + keyword + " values off by more than the tolerance");
        if (!track.finite)
            Warn(label + ": " + keyword + " values that are not numbers written as 0");
        if (track.keys == 1 && !always)
            return keyword + " " + FormatValue(Finite(values[0], 0.0), DecimalsFor(tolerance)) + "\n";
        return keyword + " (envelope)\n" + track.text + "EndBehavior 1\n";
    }

    // An object's or null's poses relative to its written parent.
    std::vector<ImportPose> RelativePoses(size_t n)
    {
        const ImportNode &node = scene.nodes[n];
        const int ancestor = ancestors[n];
        std::vector<ImportPose> poses;
        if (ParentOf(scene, n) == ancestor) {
            for (int f = 0; f < frames; ++f)
                poses.push_back(PoseAt(node, f));
            return poses;
        }
        double worst = 0.0;
        for (int f = 0; f < frames; ++f) {
            SceneMatrix relative = ScenePoseMatrix(PoseAt(node, f));
            for (int p = ParentOf(scene, n); p != ancestor; p = ParentOf(scene, static_cast<size_t>(p)))
                relative = SceneProduct(relative, ScenePoseMatrix(PoseAt(scene.nodes[static_cast<size_t>(p)], f)));
            double residual;
            poses.push_back(DecomposeMatrix(relative, residual));
            worst = std::max(worst, residual);
        }
        Warn(Label(node, n) + ": its parent is a camera or light, which cannot carry it in the engine; written "
                              "relative to " +
             (ancestor < 0 ? std::string("the world") : Label(scene.nodes[static_cast<size_t>(ancestor)], ancestor)));
        if (worst > kShearLimit)
            Warn(Label(node, n) + ": its transform shears, which no pose reproduces");
        return poses;
    }

    // World poses of a camera or light: position and orientation.
    std::vector<ImportPose> WorldOrientation(size_t n)
    {
        std::vector<ImportPose> poses;
        double worst = 0.0;
        for (int f = 0; f < frames; ++f) {
            double residual;
            poses.push_back(DecomposeOrientation(facts.worlds[n][static_cast<size_t>(f)], residual));
            worst = std::max(worst, residual);
        }
        if (worst > kShearLimit)
            Warn(Label(scene.nodes[n], n) + ": its transform shears or mirrors; its orientation is approximate");
        return poses;
    }

    double LocalPositionTolerance(int ancestor) const
    {
        const double scale = ancestor >= 0 ? std::max(1.0, facts.largestScale[static_cast<size_t>(ancestor)]) : 1.0;
        return layout.tolerances.position / scale;
    }

    // ------------------------------------------------------------ blocks

    void WriteObjectNode(size_t n)
    {
        const ImportNode &node = scene.nodes[n];
        const MeshObjects &objects = Objects(node);
        int keys = 0;
        const std::string motion = Motion("ObjectMotion (unnamed)", RelativePoses(n),
                                          LocalPositionTolerance(ancestors[n]), Label(node, n), keys);
        std::string morph;
        const bool morphs = Morphs(node);
        if (morphs) {
            const std::vector<float> &weights = scene.meshes[static_cast<size_t>(node.mesh)].morphWeight;
            std::vector<double> values;
            for (int f = 0; f < frames; ++f)
                values.push_back(ValueAt(weights, f, 0.0f));
            morph = Envelope("Metamorph", values, layout.tolerances.morph, true, Label(node, n));
        }
        for (size_t part = 0; part < objects.parts.size(); ++part) {
            text += "LoadObject " + objects.parts[part] + "\n" + motion;
            if (ancestors[n] >= 0)
                text += "ParentObject " + std::to_string(ordinals[static_cast<size_t>(ancestors[n])]) + "\n";
            if (morphs)
                text += morph + "MorphTarget " +
                        std::to_string(targetOrdinals[static_cast<size_t>(node.mesh)][part]) + "\n";
            text += "\n";
            WrittenNode written;
            written.kind = WrittenNodeKind::Object;
            written.node = static_cast<int>(n);
            written.mesh = node.mesh;
            written.part = static_cast<int>(part);
            written.ordinal = ordinals[n] + static_cast<int>(part);
            written.keys = keys;
            layout.nodes.push_back(written);
        }
    }

    void WriteNullNode(size_t n, UniqueNames &names)
    {
        const ImportNode &node = scene.nodes[n];
        int keys = 0;
        const std::string name = names.Take(CleanName(node.name, kNullNameLimit, "Null"), kNullNameLimit);
        text += "AddNullObject " + name + "\n" +
                Motion("ObjectMotion (unnamed)", RelativePoses(n), LocalPositionTolerance(ancestors[n]),
                       Label(node, n), keys);
        if (ancestors[n] >= 0)
            text += "ParentObject " + std::to_string(ordinals[static_cast<size_t>(ancestors[n])]) + "\n";
        text += "\n";
        WrittenNode written;
        written.kind = WrittenNodeKind::Null;
        written.node = static_cast<int>(n);
        written.mesh = node.mesh;
        written.ordinal = ordinals[n];
        written.keys = keys;
        layout.nodes.push_back(written);
    }

    void WriteMorphTargets()
    {
        for (size_t mesh = 0; mesh < targetOrdinals.size(); ++mesh) {
            for (size_t part = 0; part < targetOrdinals[mesh].size(); ++part) {
                // Never seen: scaled to nothing for the engine, dissolved for
                // LightWave. Only its points matter to the morph.
                text += "LoadObject " + meshObjects[mesh].morphTargets[part] +
                        "\nObjectMotion (unnamed)\n  9\n  1\n  0 0 0 0 0 0 0 0 0\n  0 1 0 0 0\nEndBehavior 1\n"
                        "ObjDissolve 1\n\n";
                WrittenNode written;
                written.kind = WrittenNodeKind::Object;
                written.mesh = static_cast<int>(mesh);
                written.part = static_cast<int>(part);
                written.morphTarget = true;
                written.ordinal = targetOrdinals[mesh][part];
                written.keys = 1;
                layout.nodes.push_back(written);
            }
        }
    }

    void WriteLight(size_t n, UniqueNames &names)
    {
        const ImportNode &node = scene.nodes[n];
        int keys = 0;
        const std::string name = names.Take(CleanName(node.name, kLightNameLimit, "Light"), kLightNameLimit);
        text += "AddLight\nLightName " + name + "\n" +
                Motion("LightMotion (unnamed)", WorldOrientation(n), layout.tolerances.position, Label(node, n), keys);
        // A colour above 1 goes into the intensity.
        double color[3] = {Finite(node.lightColor[0], 1.0), Finite(node.lightColor[1], 1.0),
                           Finite(node.lightColor[2], 1.0)};
        double intensity = Finite(node.intensity, 1.0);
        const double brightest = std::max({color[0], color[1], color[2]});
        if (brightest > 1.0) {
            for (double &c : color)
                c /= brightest;
            intensity *= brightest;
        }
        text += "LightColor";
        for (double c : color)
            text += " " + std::to_string(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
        text += "\nLgtIntensity " + FormatValue(intensity, 6) + "\n";
        const int type = node.light == ImportLightKind::Distant ? 0 : node.light == ImportLightKind::Point ? 1 : 2;
        text += "LightType " + std::to_string(type) + "\n";
        if (node.range > 0.0f && std::isfinite(node.range))
            text += "LightRange " + FormatValue(node.range, 6) + "\n";
        if (node.light == ImportLightKind::Spot)
            text += "ConeAngle " + FormatValue(Finite(node.coneAngle, 30.0), 4) + "\nEdgeAngle " +
                    FormatValue(Finite(node.edgeAngle, 0.0), 4) + "\n";
        text += "\n";
        WrittenNode written;
        written.kind = WrittenNodeKind::Light;
        written.node = static_cast<int>(n);
        written.keys = keys;
        layout.nodes.push_back(written);
    }

    // The default camera's pose: turned and tilted down by the default
    // angles, looking at the middle of the box every mesh stays in over the
    // whole animation (of the nodes' positions without meshes), far enough
    // back for the box's bounding sphere to fit the view.
    ImportPose DefaultCameraPose(double &distance) const
    {
        const Bounds &bounds = facts.meshBoxes.Empty() ? facts.positions : facts.meshBoxes;
        const bool usable = !bounds.Empty() && std::isfinite(bounds.Diagonal());
        const double radius = usable ? std::max(0.5 * bounds.Diagonal(), 1e-3) : 1.0;
        distance = radius * std::sqrt(1.0 + kDefaultZoom * kDefaultZoom) * 1.05;
        const double heading = kDefaultCameraHeading * kDegreesToRadians;
        const double pitch = kDefaultCameraPitch * kDegreesToRadians;
        // The camera looks along its +z: (sin h cos p, -sin p, cos h cos p).
        const double forward[3] = {std::sin(heading) * std::cos(pitch), -std::sin(pitch),
                                   std::cos(heading) * std::cos(pitch)};
        ImportPose pose;
        float position[3];
        for (int i = 0; i < 3; ++i)
            position[i] = static_cast<float>((usable ? bounds.Center(i) : 0.0) - distance * forward[i]);
        pose.position = {position[0], position[1], position[2]};
        pose.heading = static_cast<float>(kDefaultCameraHeading);
        pose.pitch = static_cast<float>(kDefaultCameraPitch);
        return pose;
    }

    // The heading the camera looks along at the first frame, degrees.
    double CameraHeading() const
    {
        if (camera < 0)
            return kDefaultCameraHeading;
        double residual = 0.0;
        return Finite(DecomposeOrientation(facts.worlds[static_cast<size_t>(camera)].front(), residual).heading,
                      kDefaultCameraHeading);
    }

    // For a scene without lights: a key light and a softer fill, turned
    // with the camera so that they light the faces it sees from its upper
    // left and its right, and some ambient light.
    void WriteDefaultLights(UniqueNames &names)
    {
        text += "AmbientColor 255 255 255\nAmbIntensity " + FormatValue(kDefaultAmbient, 3) + "\n\n";
        const double heading = CameraHeading();
        for (const DefaultLight &light : kDefaultLights) {
            ImportPose pose;
            pose.heading = static_cast<float>(heading + light.headingFromCamera);
            pose.pitch = static_cast<float>(light.pitch);
            int keys = 0;
            text += "AddLight\nLightName " + names.Take(light.name, kLightNameLimit) + "\n" +
                    Motion("LightMotion (unnamed)", {pose}, layout.tolerances.position, light.name, keys) +
                    "LightColor 255 255 255\nLgtIntensity " + FormatValue(light.intensity, 3) + "\nLightType 0\n\n";
            WrittenNode written;
            written.kind = WrittenNodeKind::Light;
            written.keys = keys;
            layout.nodes.push_back(written);
        }
        Note("the scene has no lights: a key light (KeyLight) from above the camera's left and a softer fill light "
             "(FillLight) from its right are added, with ambient light at " +
             FormatValue(kDefaultAmbient, 3));
    }

    void WriteCamera()
    {
        WrittenNode written;
        written.kind = WrittenNodeKind::Camera;
        written.node = camera;
        int keys = 0;
        if (camera >= 0) {
            const ImportNode &node = scene.nodes[static_cast<size_t>(camera)];
            text += Motion("CameraMotion (unnamed)", WorldOrientation(static_cast<size_t>(camera)),
                           layout.tolerances.position, Label(node, static_cast<size_t>(camera)), keys);
            std::vector<double> zoom;
            for (int f = 0; f < frames; ++f)
                zoom.push_back(ValueAt(node.zoom, f, static_cast<float>(kDefaultZoom)));
            text += Envelope("ZoomFactor", zoom, layout.tolerances.zoom, false, Label(node, static_cast<size_t>(camera)));
        } else {
            double distance = 0.0;
            text += Motion("CameraMotion (unnamed)", {DefaultCameraPose(distance)}, layout.tolerances.position,
                           "the default camera", keys);
            text += "ZoomFactor " + FormatValue(kDefaultZoom, 4) + "\n";
            Note("the scene has no camera: a default one looks down at the whole animation from the front right, " +
                 FormatValue(kDefaultCameraPitch, 1) + " degrees above the ground and " + FormatValue(distance, 3) +
                 " units from its middle");
        }
        text += "\n";
        written.keys = keys;
        layout.nodes.push_back(written);
    }

    void Write()
    {
        frames = FrameCount(scene);
        if (scene.lastFrame < scene.firstFrame)
            Warn("the frame range ends before it starts; one frame written");
        Plan();
        std::vector<bool> keep(scene.nodes.size(), false);
        for (size_t n = 0; n < scene.nodes.size(); ++n)
            keep[n] = roles[n] == Role::Light || roles[n] == Role::Camera;
        facts = GatherWorlds(scene, keep);
        layout.tolerances = TolerancesOf(scene, facts);
        const int lastFrame = scene.firstFrame + frames - 1;
        text = "LWSC\n1\n\nFirstFrame " + std::to_string(scene.firstFrame) + "\nLastFrame " +
               std::to_string(lastFrame) + "\nFrameStep 1\nPreviewFirstFrame " + std::to_string(scene.firstFrame) +
               "\nPreviewLastFrame " + std::to_string(lastFrame) + "\nPreviewFrameStep 1\nFramesPerSecond " +
               FormatValue(scene.framesPerSecond > 0.0f && std::isfinite(scene.framesPerSecond) ? scene.framesPerSecond : 24.0, 6) + "\n\n";

        UniqueNames nullNames(false), lightNames(false);
        for (size_t n = 0; n < scene.nodes.size(); ++n) {
            if (roles[n] == Role::Object)
                WriteObjectNode(n);
            else if (roles[n] == Role::Null)
                WriteNullNode(n, nullNames);
        }
        WriteMorphTargets();

        bool lights = false;
        for (Role role : roles)
            lights = lights || role == Role::Light;
        if (lights) {
            text += "AmbientColor 255 255 255\nAmbIntensity 0\n\n";
            for (size_t n = 0; n < scene.nodes.size(); ++n)
                if (roles[n] == Role::Light)
                    WriteLight(n, lightNames);
        } else {
            WriteDefaultLights(lightNames);
        }
        WriteCamera();
    }
};

} // namespace

double SceneSize(const ImportScene &scene)
{
    return SceneSizeOf(GatherWorlds(scene, {}));
}

SceneTolerances ChooseTolerances(const ImportScene &scene)
{
    return TolerancesOf(scene, GatherWorlds(scene, {}));
}

std::string WriteScene(const ImportScene &scene, const std::vector<MeshObjects> &meshObjects,
                       std::vector<std::string> &warnings, SceneLayout *layout, std::vector<std::string> *notes)
{
    SceneLayout own;
    Writer writer(scene, meshObjects, warnings, layout != nullptr ? *layout : own);
    writer.notes = notes;
    writer.layout.nodes.clear();
    writer.Write();
    return writer.text;
}

void WriteImport(const ImportScene &scene, const std::string &sceneFileName, std::vector<WrittenFile> &files,
                 std::vector<std::string> &warnings, std::vector<std::string> *notes)
{
    const std::vector<std::string> imageNames = WriteImages(scene, files, warnings);
    const std::vector<MeshObjects> objects = WriteObjects(scene, imageNames, files, warnings);
    const std::string text = WriteScene(scene, objects, warnings, nullptr, notes);
    files.push_back({sceneFileName, std::vector<uint8_t>(text.begin(), text.end())});
}
