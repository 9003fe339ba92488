// The scene importer from assimp's scene onwards: an aiScene built in memory
// from the input (fuzz/ImportInput.h) is read into the importer's scene by
// ReadLoadedSource and written as images, objects and the scene file by
// WriteImport, into memory, as veltra-import does once assimp has read a
// source file. The scene is any assimp could hand over: node trees with
// duplicate and empty names and any transform, meshes with faces of one to
// four corners and indices past their vertices, materials and bones naming
// what is not there, embedded textures of any bytes, animations with keys
// in any order at any time, cameras and lights of any angles.
//
// The source "file" lies in the working folder, where an ImageFile record
// puts the image its materials may name.
#include "fuzz/FuzzSupport.h"
#include "fuzz/ImportInput.h"

#include "tools/import/SceneWriter.h"
#include "tools/import/SourceReader.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace import_input;

namespace {

// The same name appears in kNames and kTexturePaths, so a material can name the file an ImageFile
// record writes.
constexpr const char *kImageFileName = "image.png";

// Values of the input in the encoding ImportInput.h describes.
class SceneInput {
public:
    SceneInput(const uint8_t *data, size_t size) : input_(data, size) {}

    // Build stops taking records once the input is used up.
    bool AtEnd() const { return input_.Remaining() == 0; }
    uint8_t Byte() { return input_.Take<uint8_t>(); }
    bool Flag() { return (Byte() & 1) != 0; }
    // A count from 0 to most.
    size_t Count(size_t most) { return Byte() % (most + 1); }

    // Codes below 0xf0 are eighths around 0x78: 0x80 gives 1.0, 0x00 gives -15, 0xef gives 14.875;
    // 0xff takes four raw bytes, and 0xf0 to 0xfe pick the fifteen special values in order.
    float Float()
    {
        static const float specials[] = {
            std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(),
            1e30f,
            -1e30f,
            1e-30f,
            -0.0f,
            std::numeric_limits<float>::max(),
            1e6f,
            1e-6f,
            1000.0f,
            360.0f,
            0.01f,
            90.0f,
            1e15f,
        };
        const uint8_t code = Byte();
        if (code < kSpecialFloats)
            return (code - FloatCode(0)) / 8.0f;
        if (code == kRawFloat)
            return input_.Take<float>();
        return specials[code - kSpecialFloats];
    }

    // The components are read in x, y, z order.
    aiVector3D Vector()
    {
        const float x = Float(), y = Float();
        return {x, y, Float()};
    }

    aiColor3D Color()
    {
        const float r = Float(), g = Float();
        return {r, g, Float()};
    }

    // A code other than 0xff picks kNames[code % 18]: code 21 gives "Root"; after 0xff a length
    // byte of 200 is cut to 64, and past the input's end the characters are zero bytes.
    std::string Name()
    {
        const uint8_t code = Byte();
        if (code != kRawName)
            return kNames[code % kNameCount];
        const size_t length = std::min<size_t>(Byte(), kLongestRawName);
        std::string name;
        for (size_t i = 0; i < length; ++i)
            name += static_cast<char>(Byte());
        return name;
    }

    // A two-byte length capped by 16384 and by what is left: asking for 40000 with 100 bytes left
    // gives 100; the reader is then moved past the copied bytes.
    std::vector<uint8_t> Blob()
    {
        const size_t wanted = input_.Take<uint16_t>();
        const size_t length = std::min({wanted, kLargestBlob, input_.Remaining()});
        std::vector<uint8_t> bytes(input_.Rest(), input_.Rest() + length);
        for (size_t i = 0; i < length; ++i)
            Byte();
        return bytes;
    }

private:
    InputReader input_;
};

// Copies items into a new array owned by the scene part that takes it.
template <typename T>
T *NewArray(const std::vector<T> &items)
{
    // No items leaves the array null, so the matching count is 0.
    if (items.empty())
        return nullptr;
    T *array = new T[items.size()];
    std::copy(items.begin(), items.end(), array);
    return array;
}

template <typename T>
unsigned Size(const std::vector<T> &items)
{
    return static_cast<unsigned>(items.size());
}

// The scene's parts while they are made; the scene takes them at the end.
class SceneBuilder {
public:
    explicit SceneBuilder(SceneInput &input) : in_(input) {}

    // Reads the header and every record, and hands the parts over.
    std::unique_ptr<aiScene> Build(std::string &path, ReadOptions &options, std::vector<uint8_t> &imageFile);

private:
    void ReadHeader(aiScene &scene, std::string &path, ReadOptions &options);
    void ReadRecord(std::vector<uint8_t> &imageFile);
    aiMatrix4x4 Transform();
    void AddNode();
    void AddMesh();
    void AddFaces(aiMesh &mesh);
    void AddBones(aiMesh &mesh);
    void AddAnimMeshes(aiMesh &mesh);
    void AddMaterial();
    void AddTwoSided(aiMaterial &material);
    void AddTexture();
    void AddAnimation();
    aiNodeAnim *NodeChannel();
    aiMeshMorphAnim *MorphChannel();
    void AddCamera();
    void AddLight();
    void HandOver(aiScene &scene);
    size_t Depth(const aiNode *node) const;

    SceneInput &in_;
    // nodes_[0] is the header's root; children_ and meshesOf_ grow with nodes_, one entry per
    // node, and become each node's arrays in HandOver.
    std::vector<aiNode *> nodes_;
    std::vector<std::vector<aiNode *>> children_; // by node
    std::vector<std::vector<unsigned>> meshesOf_; // by node
    std::vector<aiMesh *> meshes_;
    std::vector<aiMaterial *> materials_;
    std::vector<aiTexture *> textures_;
    std::vector<aiAnimation *> animations_;
    std::vector<aiCamera *> cameras_;
    std::vector<aiLight *> lights_;
};

// At most 96 records are read after the header; then every part built so far passes to the scene.
std::unique_ptr<aiScene> SceneBuilder::Build(std::string &path, ReadOptions &options,
                                             std::vector<uint8_t> &imageFile)
{
    auto scene = std::make_unique<aiScene>();
    ReadHeader(*scene, path, options);
    for (size_t records = 0; records < kMostRecords && !in_.AtEnd(); ++records)
        ReadRecord(imageFile);
    HandOver(*scene);
    return scene;
}

// The path is "scene.<extension>", or plain "scene" when the importer's name goes into the
// metadata, so that the format must then come from the metadata alone.
void SceneBuilder::ReadHeader(aiScene &scene, std::string &path, ReadOptions &options)
{
    static const char *const importers[FormatCount] = {"glTF2 Importer", "Collada Importer",
                                                       "Autodesk FBX Importer", "Wavefront Object Importer", ""};
    static const char *const extensions[FormatCount] = {"gltf", "dae", "fbx", "obj", "bin"};
    const uint8_t format = in_.Byte() % FormatCount;
    const uint8_t flags = in_.Byte();
    // A signed byte: 0xff gives a time mode of -1.
    const int32_t fbxTimeMode = static_cast<int8_t>(in_.Byte());
    const float customRate = in_.Float();
    path = std::string("scene.") + extensions[format];
    if (flags & Incomplete)
        scene.mFlags |= AI_SCENE_FLAGS_INCOMPLETE;
    scene.mMetaData = new aiMetadata();
    if (flags & FormatInMetadata) {
        scene.mMetaData->Add("SourceAsset_Format", aiString(std::string(importers[format])));
        path = "scene";
    }
    if (flags & FbxFrameRate) {
        scene.mMetaData->Add("FrameRate", fbxTimeMode);
        scene.mMetaData->Add("CustomFrameRate", customRate);
    }
    // The program takes rates above 0 up to 1000; 0 asks for the source's.
    const float rate = in_.Float();
    // 0, a negative rate, NaN and anything above 1000 all become 0.
    options.framesPerSecond = rate > 0 && rate <= 1000 ? rate : 0;
    options.camera = in_.Name();
    options.frameLimit = kFrameLimit;

    // The root node is read last in the header and is node 0, the first parent every later node
    // can choose.
    nodes_.push_back(new aiNode(in_.Name()));
    nodes_[0]->mTransformation = Transform();
    children_.emplace_back();
    meshesOf_.emplace_back();
}

void SceneBuilder::ReadRecord(std::vector<uint8_t> &imageFile)
{
    // The record kind is the byte modulo 8.
    switch (in_.Byte() % RecordCount) {
    case Node:
        AddNode();
        break;
    case Mesh:
        AddMesh();
        break;
    case Material:
        AddMaterial();
        break;
    case Texture:
        AddTexture();
        break;
    case Animation:
        AddAnimation();
        break;
    case Camera:
        AddCamera();
        break;
    case Light:
        AddLight();
        break;
    case ImageFile:
        imageFile = in_.Blob();
        break;
    }
}

// Identity, translation-rotation-scale (the rotation any quaternion), or
// any sixteen values.
aiMatrix4x4 SceneBuilder::Transform()
{
    // In the second case the quaternion is used as read, without normalizing, so it may scale or
    // shear.
    switch (in_.Byte() % 3) {
    case 1: {
        const aiVector3D position = in_.Vector();
        const float w = in_.Float(), x = in_.Float(), y = in_.Float(), z = in_.Float();
        const aiVector3D scaling = in_.Vector();
        return aiMatrix4x4(scaling, aiQuaternion(w, x, y, z), position);
    }
    case 2: {
        aiMatrix4x4 matrix;
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned c = 0; c < 4; ++c)
                matrix[r][c] = in_.Float();
        return matrix;
    }
    default:
        return aiMatrix4x4();
    }
}

// Counts parent links up to the root, which has depth 0.
size_t SceneBuilder::Depth(const aiNode *node) const
{
    size_t depth = 0;
    for (; node->mParent != nullptr; node = node->mParent)
        ++depth;
    return depth;
}

void SceneBuilder::AddNode()
{
    // The parent is always an existing node, so the nodes form a tree rooted at node 0 with no
    // cycles.
    const size_t parent = in_.Byte() % nodes_.size();
    const std::string name = in_.Name();
    const aiMatrix4x4 transform = Transform();
    const uint8_t metadata = in_.Byte() % 3;
    const float range = in_.Float();
    // Every value is read before the limits are checked, so a refused node takes the same bytes
    // and the records after it decode alike; a parent at depth 12 takes no children.
    if (nodes_.size() >= kMostNodes || Depth(nodes_[parent]) >= kDeepestNode)
        return;
    aiNode *node = new aiNode(name);
    node->mTransformation = transform;
    node->mParent = nodes_[parent];
    // The light range glTF's importer keeps as node metadata, as a float or a double.
    if (metadata != 0) {
        node->mMetaData = new aiMetadata();
        if (metadata == 1)
            node->mMetaData->Add("PBR_LightRange", range);
        else
            node->mMetaData->Add("PBR_LightRange", static_cast<double>(range));
    }
    children_[parent].push_back(node);
    nodes_.push_back(node);
    children_.emplace_back();
    meshesOf_.emplace_back();
}

void SceneBuilder::AddMesh()
{
    // Any node, the root included, may receive the mesh.
    const size_t node = in_.Byte() % nodes_.size();
    const uint8_t indexCode = in_.Byte();
    auto mesh = std::make_unique<aiMesh>();
    mesh->mName = aiString(in_.Name());
    // 0 to 7 whatever the number of materials, so the index may name a material that is not there.
    mesh->mMaterialIndex = in_.Count(7);
    mesh->mNumVertices = static_cast<unsigned>(in_.Count(kMostVertices));
    if (mesh->mNumVertices > 0) {
        mesh->mVertices = new aiVector3D[mesh->mNumVertices];
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
            mesh->mVertices[v] = in_.Vector();
        if (in_.Flag()) {
            mesh->mNormals = new aiVector3D[mesh->mNumVertices];
            for (unsigned v = 0; v < mesh->mNumVertices; ++v)
                mesh->mNormals[v] = in_.Vector();
        }
        // Up to two UV sets of two components each.
        const size_t uvSets = in_.Count(2);
        for (size_t set = 0; set < uvSets; ++set) {
            mesh->mNumUVComponents[set] = 2;
            mesh->mTextureCoords[set] = new aiVector3D[mesh->mNumVertices];
            for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                const float u = in_.Float();
                mesh->mTextureCoords[set][v] = aiVector3D(u, in_.Float(), 0);
            }
        }
        if (in_.Flag())
            mesh->mColors[0] = new aiColor4D[mesh->mNumVertices]();
    }
    AddFaces(*mesh);
    AddBones(*mesh);
    AddAnimMeshes(*mesh);
    // Mostly the new mesh's own index, at times any other.
    const unsigned index = indexCode < 0xc0 ? Size(meshes_) : indexCode % 32;
    meshesOf_[node].push_back(index);
    meshes_.push_back(mesh.release());
}

void SceneBuilder::AddFaces(aiMesh &mesh)
{
    std::vector<aiFace> faces(in_.Count(kMostFaces));
    for (aiFace &face : faces) {
        // One to four corners, which sets the face's primitive type below.
        face.mNumIndices = 1 + in_.Byte() % 4;
        face.mIndices = new unsigned[face.mNumIndices];
        // Mostly within the vertices, at times one or two past them.
        for (unsigned i = 0; i < face.mNumIndices; ++i)
            face.mIndices[i] = in_.Byte() % (mesh.mNumVertices + 2);
        // The flags accumulate, so a mesh with points and triangles carries both types.
        mesh.mPrimitiveTypes |= face.mNumIndices == 1   ? aiPrimitiveType_POINT
                                : face.mNumIndices == 2 ? aiPrimitiveType_LINE
                                : face.mNumIndices == 3 ? aiPrimitiveType_TRIANGLE
                                                        : aiPrimitiveType_POLYGON;
    }
    mesh.mNumFaces = Size(faces);
    if (faces.empty())
        return;
    // aiFace's copy would copy the indices: the array takes them over.
    mesh.mFaces = new aiFace[faces.size()];
    for (size_t f = 0; f < faces.size(); ++f) {
        std::swap(mesh.mFaces[f].mNumIndices, faces[f].mNumIndices);
        std::swap(mesh.mFaces[f].mIndices, faces[f].mIndices);
    }
}

void SceneBuilder::AddBones(aiMesh &mesh)
{
    const size_t count = in_.Count(kMostBones);
    if (count == 0)
        return;
    mesh.mNumBones = static_cast<unsigned>(count);
    mesh.mBones = new aiBone *[count];
    for (size_t b = 0; b < count; ++b) {
        aiBone *bone = new aiBone();
        mesh.mBones[b] = bone;
        bone->mName = aiString(in_.Name());
        bone->mOffsetMatrix = Transform();
        bone->mNumWeights = static_cast<unsigned>(in_.Count(kMostWeights));
        if (bone->mNumWeights == 0)
            continue;
        bone->mWeights = new aiVertexWeight[bone->mNumWeights];
        for (unsigned w = 0; w < bone->mNumWeights; ++w) {
            // Like the face indices, a vertex id may be one or two past the vertices.
            bone->mWeights[w].mVertexId = in_.Byte() % (mesh.mNumVertices + 2);
            bone->mWeights[w].mWeight = in_.Float();
        }
    }
}

void SceneBuilder::AddAnimMeshes(aiMesh &mesh)
{
    const size_t count = in_.Count(kMostAnimMeshes);
    if (count == 0)
        return;
    mesh.mNumAnimMeshes = static_cast<unsigned>(count);
    mesh.mAnimMeshes = new aiAnimMesh *[count];
    for (size_t a = 0; a < count; ++a) {
        aiAnimMesh *target = new aiAnimMesh();
        mesh.mAnimMeshes[a] = target;
        target->mName = aiString(in_.Name());
        target->mWeight = in_.Float();
        // As many points as the mesh, or fewer.
        target->mNumVertices = static_cast<unsigned>(in_.Count(mesh.mNumVertices));
        if (target->mNumVertices == 0)
            continue;
        target->mVertices = new aiVector3D[target->mNumVertices];
        for (unsigned v = 0; v < target->mNumVertices; ++v)
            target->mVertices[v] = in_.Vector();
    }
}

void SceneBuilder::AddMaterial()
{
    static const aiTextureType textureTypes[] = {
        aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR, aiTextureType_NORMALS, aiTextureType_EMISSIVE,
        aiTextureType_UNKNOWN, aiTextureType_OPACITY,    aiTextureType_LIGHTMAP,
    };
    auto material = std::make_unique<aiMaterial>();
    const aiString name(in_.Name());
    // The name property comes first; the three colours are always read and only added for the bits
    // 0 to 2 set in the colors byte.
    material->AddProperty(&name, AI_MATKEY_NAME);
    const uint8_t colors = in_.Byte();
    static const char *const colorKeys[] = {"$clr.base", "$clr.diffuse", "$clr.emissive"};
    for (unsigned i = 0; i < 3; ++i) {
        const aiColor3D color = in_.Color();
        if (colors & (1u << i)) {
            const aiColor4D value(color.r, color.g, color.b, 1);
            material->AddProperty(&value, 1, colorKeys[i], 0, 0);
        }
    }
    AddTwoSided(*material);
    const int blend = in_.Byte() % 3;
    // Codes 0 and 1 are stored as the blend function; 2 leaves it out.
    if (blend != 2)
        material->AddProperty(&blend, 1, AI_MATKEY_BLEND_FUNC);
    const float opacity = in_.Float();
    material->AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
    if (in_.Flag()) {
        // One flag decides whether the alpha mode is set, a second whether it is BLEND or OPAQUE.
        const aiString alphaMode(std::string(in_.Flag() ? "BLEND" : "OPAQUE"));
        material->AddProperty(&alphaMode, "$mat.gltf.alphaMode", 0, 0);
    }
    const size_t textures = in_.Count(kMostTextures);
    for (size_t t = 0; t < textures; ++t) {
        const aiTextureType type = textureTypes[in_.Byte() % std::size(textureTypes)];
        const uint8_t pathCode = in_.Byte();
        // Code 0xff reads a name, with its own code byte; any other code picks an entry of
        // kTexturePaths by remainder.
        const aiString path(pathCode == kRawName ? in_.Name() : kTexturePaths[pathCode % kTexturePathCount]);
        // The texture index is 0 or 1.
        material->AddProperty(&path, _AI_MATKEY_TEXTURE_BASE, type, in_.Count(1));
    }
    materials_.push_back(material.release());
}

// The two-sided flag as each importer stores it: an integer, a float, a
// double, or a buffer of bytes.
void SceneBuilder::AddTwoSided(aiMaterial &material)
{
    // Kind 4 adds no property, but the value is still read so later bytes decode the same.
    const uint8_t kind = in_.Byte() % 5;
    const float value = in_.Float();
    if (kind == 0) {
        const int flag = value != 0;
        material.AddProperty(&flag, 1, AI_MATKEY_TWOSIDED);
    } else if (kind == 1) {
        material.AddProperty(&value, 1, AI_MATKEY_TWOSIDED);
    } else if (kind == 2) {
        const double flag = value;
        material.AddProperty(&flag, 1, AI_MATKEY_TWOSIDED);
    } else if (kind == 3) {
        const uint8_t bytes[3] = {0, 0, static_cast<uint8_t>(value != 0)};
        // A buffer of 1 to 3 bytes, of which only the third carries the flag: a length of 1 gives
        // {0}.
        material.AddBinaryProperty(bytes, static_cast<unsigned>(1 + in_.Count(2)), AI_MATKEY_TWOSIDED, aiPTI_Buffer);
    }
}

// Compressed bytes (mHeight 0), or rows of BGRA texels of any size up to a
// bound, a width of 0 included.
void SceneBuilder::AddTexture()
{
    // mFilename is read first in both forms.
    auto texture = std::make_unique<aiTexture>();
    texture->mFilename = aiString(in_.Name());
    if (in_.Flag()) {
        const std::vector<uint8_t> bytes = in_.Blob();
        std::strncpy(texture->achFormatHint, in_.Flag() ? "png" : "jpg", HINTMAXTEXTURELEN - 1);
        // A compressed texture's width is its byte count and its height stays 0; the data is
        // rounded up to whole texels, so 10 bytes take 3 texels of 4 bytes.
        texture->mWidth = Size(bytes);
        texture->pcData = new aiTexel[(bytes.size() + sizeof(aiTexel) - 1) / sizeof(aiTexel)];
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t *>(texture->pcData));
    } else {
        // Width 0 to 24 and height 1 to 24, so a width of 0 gives no texels at all.
        texture->mWidth = in_.Byte() % (kLargestRawTextureSide + 1);
        texture->mHeight = 1 + in_.Byte() % kLargestRawTextureSide;
        const size_t texels = static_cast<size_t>(texture->mWidth) * texture->mHeight;
        texture->pcData = new aiTexel[texels];
        for (size_t i = 0; i < texels; ++i) {
            const uint8_t b = in_.Byte(), g = in_.Byte(), r = in_.Byte();
            texture->pcData[i] = aiTexel{b, g, r, in_.Byte()};
        }
    }
    textures_.push_back(texture.release());
}

void SceneBuilder::AddAnimation()
{
    auto animation = std::make_unique<aiAnimation>();
    animation->mName = aiString(in_.Name());
    animation->mTicksPerSecond = in_.Float();
    animation->mDuration = in_.Float();
    // All three counts are read before any channel, then the channels in order.
    const size_t channels = in_.Count(kMostChannels);
    const size_t morphChannels = in_.Count(2);
    const size_t meshChannels = in_.Count(1);
    if (channels > 0) {
        animation->mNumChannels = static_cast<unsigned>(channels);
        animation->mChannels = new aiNodeAnim *[channels];
        for (size_t c = 0; c < channels; ++c)
            animation->mChannels[c] = NodeChannel();
    }
    if (morphChannels > 0) {
        animation->mNumMorphMeshChannels = static_cast<unsigned>(morphChannels);
        animation->mMorphMeshChannels = new aiMeshMorphAnim *[morphChannels];
        for (size_t c = 0; c < morphChannels; ++c)
            animation->mMorphMeshChannels[c] = MorphChannel();
    }
    if (meshChannels > 0) {
        animation->mNumMeshChannels = static_cast<unsigned>(meshChannels);
        animation->mMeshChannels = new aiMeshAnim *[meshChannels];
        // At most one mesh channel, with a name and no keys.
        animation->mMeshChannels[0] = new aiMeshAnim();
        animation->mMeshChannels[0]->mName = aiString(in_.Name());
    }
    animations_.push_back(animation.release());
}

// A channel of a node that may not be there, its keys at any times.
aiNodeAnim *SceneBuilder::NodeChannel()
{
    auto channel = std::make_unique<aiNodeAnim>();
    channel->mNodeName = aiString(in_.Name());
    // The three key counts come first, then each key list; times are neither sorted nor checked.
    const size_t positions = in_.Count(kMostKeys);
    const size_t rotations = in_.Count(kMostKeys);
    const size_t scalings = in_.Count(kMostKeys);
    if (positions > 0) {
        channel->mNumPositionKeys = static_cast<unsigned>(positions);
        channel->mPositionKeys = new aiVectorKey[positions];
        for (size_t k = 0; k < positions; ++k) {
            const double time = in_.Float();
            channel->mPositionKeys[k] = aiVectorKey(time, in_.Vector());
        }
    }
    if (rotations > 0) {
        channel->mNumRotationKeys = static_cast<unsigned>(rotations);
        channel->mRotationKeys = new aiQuatKey[rotations];
        for (size_t k = 0; k < rotations; ++k) {
            const double time = in_.Float();
            const float w = in_.Float(), x = in_.Float(), y = in_.Float(), z = in_.Float();
            channel->mRotationKeys[k] = aiQuatKey(time, aiQuaternion(w, x, y, z));
        }
    }
    if (scalings > 0) {
        channel->mNumScalingKeys = static_cast<unsigned>(scalings);
        channel->mScalingKeys = new aiVectorKey[scalings];
        for (size_t k = 0; k < scalings; ++k) {
            const double time = in_.Float();
            channel->mScalingKeys[k] = aiVectorKey(time, in_.Vector());
        }
    }
    return channel.release();
}

aiMeshMorphAnim *SceneBuilder::MorphChannel()
{
    auto channel = std::make_unique<aiMeshMorphAnim>();
    channel->mName = aiString(in_.Name());
    const size_t keys = in_.Count(kMostKeys);
    if (keys == 0)
        return channel.release();
    channel->mNumKeys = static_cast<unsigned>(keys);
    channel->mKeys = new aiMeshMorphKey[keys];
    for (size_t k = 0; k < keys; ++k) {
        aiMeshMorphKey &key = channel->mKeys[k];
        key.mTime = in_.Float();
        key.mNumValuesAndWeights = static_cast<unsigned>(in_.Count(kMostMorphValues));
        if (key.mNumValuesAndWeights == 0)
            continue;
        key.mValues = new unsigned[key.mNumValuesAndWeights];
        key.mWeights = new double[key.mNumValuesAndWeights];
        for (unsigned i = 0; i < key.mNumValuesAndWeights; ++i) {
            // Values 0 to 2 whatever the number of anim meshes.
            key.mValues[i] = in_.Byte() % 3;
            key.mWeights[i] = in_.Float();
        }
    }
    return channel.release();
}

void SceneBuilder::AddCamera()
{
    auto camera = std::make_unique<aiCamera>();
    camera->mName = aiString(in_.Name());
    camera->mHorizontalFOV = in_.Float();
    camera->mAspect = in_.Float();
    camera->mOrthographicWidth = in_.Float();
    camera->mClipPlaneNear = in_.Float();
    camera->mClipPlaneFar = in_.Float();
    camera->mPosition = in_.Vector();
    camera->mLookAt = in_.Vector();
    camera->mUp = in_.Vector();
    cameras_.push_back(camera.release());
}

void SceneBuilder::AddLight()
{
    auto light = std::make_unique<aiLight>();
    light->mName = aiString(in_.Name());
    // Any of the seven codes 0 to 6.
    light->mType = static_cast<aiLightSourceType>(in_.Byte() % 7);
    light->mColorDiffuse = in_.Color();
    light->mAngleInnerCone = in_.Float();
    light->mAngleOuterCone = in_.Float();
    light->mAttenuationLinear = in_.Float();
    light->mAttenuationQuadratic = in_.Float();
    light->mPosition = in_.Vector();
    light->mDirection = in_.Vector();
    light->mUp = in_.Vector();
    lights_.push_back(light.release());
}

template <typename T>
void Give(std::vector<T *> &items, T **&array, unsigned &count)
{
    // Clearing the list leaves the scene as the only owner of the parts.
    count = Size(items);
    array = NewArray(items);
    items.clear();
}

// Each node's child and mesh-index lists become its arrays; only the root is set on the scene, and
// every other node is reached through its parent's children.
void SceneBuilder::HandOver(aiScene &scene)
{
    for (size_t n = 0; n < nodes_.size(); ++n) {
        aiNode &node = *nodes_[n];
        node.mNumChildren = Size(children_[n]);
        node.mChildren = NewArray(children_[n]);
        node.mNumMeshes = Size(meshesOf_[n]);
        node.mMeshes = NewArray(meshesOf_[n]);
    }
    scene.mRootNode = nodes_[0];
    nodes_.clear();
    Give(meshes_, scene.mMeshes, scene.mNumMeshes);
    Give(materials_, scene.mMaterials, scene.mNumMaterials);
    Give(textures_, scene.mTextures, scene.mNumTextures);
    Give(animations_, scene.mAnimations, scene.mNumAnimations);
    Give(cameras_, scene.mCameras, scene.mNumCameras);
    Give(lights_, scene.mLights, scene.mNumLights);
}

// What the written files must be: an 8.3 name each (the scene file's
// own name aside), none twice without regard to case.
void CheckFiles(const std::vector<WrittenFile> &files, const std::string &sceneFileName)
{
    // Names are compared in lower case, so "A.PNG" after "a.png" fails the check.
    std::set<std::string> names;
    for (const WrittenFile &file : files) {
        std::string name = file.name;
        for (char &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        FuzzCheck(names.insert(name).second, "a file name is written twice");
        // The scene file's name counts against repeats but is exempt from the 8.3 rule.
        if (file.name == sceneFileName)
            continue;
        const size_t dot = file.name.find('.');
        // Judged by the first dot: "texture01.png" fails with its dot at position 9, "abc" with no
        // dot fails, "a.b.c" passes with "b.c" as its extension.
        FuzzCheck(dot != std::string::npos && dot >= 1 && dot <= 8 && file.name.size() - dot - 1 <= 3,
                  "a written file has no 8.3 name");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzWorkFolder folder;
    SceneInput input(data, size);
    std::string path;
    ReadOptions options;
    std::vector<uint8_t> imageFile;
    // The image file's bytes are those of the last ImageFile record, since each replaces the one
    // before.
    std::unique_ptr<aiScene> source = SceneBuilder(input).Build(path, options, imageFile);
    if (!imageFile.empty())
        WriteInputFile(kImageFileName, imageFile.data(), imageFile.size());

    ImportScene scene;
    ReadLoadedSource(*source, path, options, scene);
    const std::string sceneFileName = "scene.lws";
    std::vector<WrittenFile> files;
    std::vector<std::string> warnings = scene.warnings;
    WriteImport(scene, sceneFileName, files, warnings);
    CheckFiles(files, sceneFileName);

    // Removed after each input, so the next input never finds this input's image; a missing file
    // is ignored.
    RemoveInputFile(kImageFileName);
    return 0;
}
