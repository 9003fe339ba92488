#include "tools/obj2lwob/ObjSource.h"

#include <assimp/DefaultLogger.hpp>
#include <assimp/Importer.hpp>
#include <assimp/Logger.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string_view>
#include <strings.h>

namespace {

// assimp logs through one logger for the whole process; while a file is
// read, this one keeps every message that is not for debugging.
class MessageLog : public Assimp::Logger {
public:
    explicit MessageLog(std::vector<std::string> &messages) : messages_(messages) {}

    bool attachStream(Assimp::LogStream *, unsigned) override { return false; }
    bool detachStream(Assimp::LogStream *, unsigned) override { return false; }

private:
    void OnDebug(const char *) override {}
    void OnVerboseDebug(const char *) override {}
    void OnInfo(const char *message) override { messages_.emplace_back(message); }
    void OnWarn(const char *message) override { messages_.emplace_back(message); }
    void OnError(const char *message) override { messages_.emplace_back(message); }

    std::vector<std::string> &messages_;
};

// The messages assimp logs while this object lives.
class LoggedMessages {
public:
    LoggedMessages() { Assimp::DefaultLogger::set(new MessageLog(messages_)); } // the logger now owns it
    ~LoggedMessages() { Assimp::DefaultLogger::kill(); }
    LoggedMessages(const LoggedMessages &) = delete;
    LoggedMessages &operator=(const LoggedMessages &) = delete;

    const std::vector<std::string> &messages() const { return messages_; }

private:
    std::vector<std::string> messages_;
};

bool StartsWith(const std::string &message, std::string_view prefix)
{
    return message.compare(0, prefix.size(), prefix) == 0;
}

// The text after prefix when message begins with it.
bool After(const std::string &message, std::string_view prefix, std::string &rest)
{
    if (!StartsWith(message, prefix))
        return false;
    rest = message.substr(prefix.size());
    return true;
}

std::string FileName(const std::string &path)
{
    return std::filesystem::path(path).filename().string();
}

// What assimp reads on past but the user should know: material files and
// materials it did not find. A missing material file makes assimp try the
// one named after the OBJ file.
std::vector<std::string> MaterialWarnings(const std::vector<std::string> &messages)
{
    std::vector<std::string> warnings;
    std::string name;
    for (size_t i = 0; i < messages.size(); ++i) {
        if (After(messages[i], "OBJ: Unable to locate material file ", name)) {
            warnings.push_back("material file '" + name + "' not found");
        } else if (After(messages[i], "OBJ: Opening fallback material file ", name)) {
            const bool missing = i + 1 < messages.size() &&
                                 StartsWith(messages[i + 1], "OBJ: Unable to locate fallback material file ");
            if (!missing)
                warnings.push_back("material file '" + FileName(name) + "', named after the OBJ file, read instead");
        } else if (After(messages[i], "OBJ: failed to locate material ", name)) {
            name = name.substr(0, name.rfind(", creating new material"));
            warnings.push_back("material '" + name + "' is in no material file; its surface is grey");
        }
    }
    return warnings;
}

bool EndsWithObj(const std::string &path)
{
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".obj") == 0;
}

void CheckInput(const std::string &path)
{
    if (!EndsWithObj(path))
        throw ConversionError(path + ": not a Wavefront OBJ file (.obj); veltra-import converts the other formats");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw ConversionError(path + ": cannot open the file");
}

bool HasPolygons(const aiScene &scene)
{
    for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        for (unsigned f = 0; f < scene.mMeshes[m]->mNumFaces; ++f)
            if (scene.mMeshes[m]->mFaces[f].mNumIndices >= 3)
                return true;
    return false;
}

// assimp gives every corner of every face a vertex of its own; corners at
// the same place become one position.
class PositionTable {
public:
    explicit PositionTable(const std::string &path) : path_(path) {}

    int32_t IndexOf(const aiVector3D &p)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            throw ConversionError(path_ + ": a face has a corner whose position is not a finite number");
        const std::array<float, 3> key = {p.x, p.y, p.z};
        const auto [place, added] = indices_.emplace(key, static_cast<int32_t>(positions_.size()));
        if (added)
            positions_.push_back({p.x, p.y, p.z});
        return place->second;
    }

    std::vector<Point3> Take() { return std::move(positions_); }

private:
    const std::string &path_;
    std::map<std::array<float, 3>, int32_t> indices_;
    std::vector<Point3> positions_;
};

// Exporters write one normal on every corner of a flat-shaded face; a
// smooth-shaded face's corners have normals of their own.
bool IsSmooth(const aiMesh &mesh, const aiFace &face)
{
    constexpr float kSameNormal = 1e-3f;
    if (!mesh.HasNormals())
        return false;
    const aiVector3D &first = mesh.mNormals[face.mIndices[0]];
    for (unsigned k = 1; k < face.mNumIndices; ++k) {
        const aiVector3D difference = mesh.mNormals[face.mIndices[k]] - first;
        if (std::max({std::fabs(difference.x), std::fabs(difference.y), std::fabs(difference.z)}) > kSameNormal)
            return true;
    }
    return false;
}

uint8_t ColorByte(float value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// assimp's material for faces before any "usemtl" keeps the name the
// converter has always given their surface.
Material MaterialOf(const aiMaterial &source)
{
    Material material;
    aiString name;
    source.Get(AI_MATKEY_NAME, name);
    material.name = std::string_view(name.C_Str()) == AI_DEFAULT_MATERIAL_NAME ? "Default" : name.C_Str();
    aiColor3D color(0.6f, 0.6f, 0.6f);
    source.Get(AI_MATKEY_COLOR_DIFFUSE, color);
    material.color[0] = ColorByte(color.r);
    material.color[1] = ColorByte(color.g);
    material.color[2] = ColorByte(color.b);
    aiString image;
    if (source.GetTextureCount(aiTextureType_DIFFUSE) > 0 &&
        source.GetTexture(aiTextureType_DIFFUSE, 0, &image) == AI_SUCCESS)
        material.image = image.C_Str();
    return material;
}

// The model's materials in order of first use: assimp's meshes come in the
// order of the file, one per run of faces of one material.
class MaterialTable {
public:
    explicit MaterialTable(const aiScene &scene) : scene_(scene) {}

    int32_t IndexOf(unsigned sourceIndex, std::vector<Material> &materials)
    {
        const auto [place, added] = indices_.emplace(sourceIndex, static_cast<int32_t>(materials.size()));
        if (added)
            materials.push_back(MaterialOf(*scene_.mMaterials[sourceIndex]));
        return place->second;
    }

private:
    const aiScene &scene_;
    std::map<unsigned, int32_t> indices_;
};

void AddFaces(const aiScene &scene, const std::string &path, ObjModel &model)
{
    PositionTable positions(path);
    MaterialTable materials(scene);
    size_t pointsAndLines = 0;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh &mesh = *scene.mMeshes[m];
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace &face = mesh.mFaces[f];
            if (face.mNumIndices < 3) {
                ++pointsAndLines;
                continue;
            }
            ObjFace polygon;
            polygon.material = materials.IndexOf(mesh.mMaterialIndex, model.materials);
            polygon.smooth = IsSmooth(mesh, face);
            for (unsigned k = 0; k < face.mNumIndices; ++k)
                polygon.corners.push_back(positions.IndexOf(mesh.mVertices[face.mIndices[k]]));
            model.faces.push_back(std::move(polygon));
        }
    }
    model.positions = positions.Take();
    if (pointsAndLines > 0)
        model.warnings.push_back(std::to_string(pointsAndLines) +
                                 " point(s) and line(s) skipped: the engine draws triangles only");
}

std::string ErrorOf(const Assimp::Importer &importer, const std::string &path)
{
    const std::string error = importer.GetErrorString();
    return path + ": " + (error.empty() ? "assimp cannot read the file" : error);
}

} // namespace

ObjModel ReadObjSource(const std::string &path)
{
    CheckInput(path);
    const LoggedMessages log;
    Assimp::Importer importer;
    // Read first without any step after it: a file without polygons is told
    // apart before assimp's check refuses its empty mesh in its own words.
    const aiScene *scene = importer.ReadFile(path, 0);
    if (scene == nullptr)
        throw ConversionError(ErrorOf(importer, path));
    ObjModel model;
    model.warnings = MaterialWarnings(log.messages());
    if (!HasPolygons(*scene))
        return model;
    scene = importer.ApplyPostProcessing(aiProcess_ValidateDataStructure);
    if (scene == nullptr)
        throw ConversionError(ErrorOf(importer, path));
    AddFaces(*scene, path, model);
    return model;
}
