// What assimp 5.2.5 loses of a glTF 2.0 file, read again with tinygltf:
// the animation samplers' interpolation (assimp makes STEP and CUBICSPLINE
// linear), a camera's vertical field of view (assimp keeps yfov x aspect as
// its "horizontal" one), a light's own colour, intensity, range and spot
// angles (assimp multiplies the intensity into the colour). The reader pairs
// assimp's nodes with the file's and asks this class for those values.
#pragma once

#include "tools/import/SourceMath.h"

#include <memory>
#include <string>
#include <vector>

struct aiNode;
struct aiScene;

class GltfSource {
public:
    GltfSource();
    ~GltfSource();
    GltfSource(const GltfSource &) = delete;
    GltfSource &operator=(const GltfSource &) = delete;

    // Reads the .gltf or .glb file (its images are not decoded) and the
    // samplers of its animation number `animation` (from 0; none when it
    // names no animation of the file). False, with tinygltf's message, when
    // it cannot.
    bool Load(const std::string &path, int animation, std::string &error);

    // Pairs assimp's nodes with the file's, by walking both hierarchies
    // from the scene's roots (assimp adds a "ROOT" node over several). False
    // when the two trees differ; the reader then keeps assimp's values.
    bool MapNodes(const aiScene &scene);
    // The file's node index of an assimp node, or -1.
    int NodeIndex(const aiNode *node) const;

    // True when the animation moves the node (translation, rotation or scale).
    bool Animated(int node) const;
    // The node's local matrix (right-handed, column vectors) at a time in
    // seconds, the animation applied with its samplers' interpolation.
    SourceMat4 LocalMatrix(int node, double seconds) const;
    // The end of the animation's last key, seconds (0 without animation).
    double Duration() const;

    // The weight of morph target `target` of the node's mesh at a time: its
    // animated value, else the node's or the mesh's default weight.
    double MorphWeight(int node, int target, double seconds) const;
    bool MorphAnimated(int node) const;

    // The node's camera: false when it has none.
    bool Camera(int node, bool &perspective, double &yfov) const;

    struct Light {
        enum Type { Directional, Point, Spot } type = Point;
        double color[3] = {1, 1, 1};
        double intensity = 1;
        double range = 0;       // 0: unlimited
        double innerCone = 0;   // radians, half-angles as glTF gives them
        double outerCone = 0.7853981634;
    };
    // The node's KHR_lights_punctual light: false when it has none.
    bool NodeLight(int node, Light &light) const;

    // Losses met while reading (channels of the animation competing for a
    // node's property, unknown interpolation modes), one line each.
    const std::vector<std::string> &warnings() const { return warnings_; }

private:
    // The samplers of the file's animation number `animation`.
    void ReadAnimation(size_t animation);

    struct Data;
    std::unique_ptr<Data> data_;
    std::vector<std::string> warnings_;
};
