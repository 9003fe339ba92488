// The reader on what Blender writes, as a demo maker sees it: an FBX blend
// shape's animated weight (assimp's morph channel "node*0"), colour factors
// taken from linear into sRGB (glTF always, FBX and COLLADA when Blender
// wrote them), Blender's COLLADA with blanks around its numbers, and one
// animation of several chosen, never a mix. FBX scenes are built in memory
// as assimp 5.2.5 hands them over and read through ReadLoadedSource; glTF
// and COLLADA files are written by the tests.
#include "SourceReaderTestHelpers.h"

#include "support/TempDir.h"
#include "tools/import/SourceReader.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using reader_test::AllWarnings;
using reader_test::Find;
using reader_test::GltfFile;
using reader_test::Warned;

// Copies the pointers of a braced list into a fresh array made with new[], the form assimp's
// structures hold. The array is then handed to a scene or node, whose assimp destructors free it
// along with what it points at.
template <typename T>
T **Array(std::initializer_list<T *> items)
{
    T **array = new T *[items.size()];
    std::copy(items.begin(), items.end(), array);
    return array;
}

// An FBX scene as assimp gives it: nodes "body" and "arm" under the root,
// "body" with a box of height 1 whose one blend shape doubles its height,
// one material of the given diffuse colour, the generator named in the
// metadata.
std::unique_ptr<aiScene> FbxScene(const std::string &generator = "Blender (stable FBX IO) - 3.6.0 - 4.37.1",
                                  aiColor3D diffuse = aiColor3D(0.8f, 0.8f, 0.8f))
{
    // The unique_ptr owns the whole scene. Each node, mesh, material and array below is attached
    // to it, so one destruction frees them all together.
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("RootNode");
    aiNode *body = new aiNode("body"), *arm = new aiNode("arm");
    // Both children link back to the root, as in a hierarchy assimp builds, and the root counts
    // and lists both.
    body->mParent = arm->mParent = scene->mRootNode;
    scene->mRootNode->mNumChildren = 2;
    scene->mRootNode->mChildren = Array<aiNode>({body, arm});
    auto *mesh = new aiMesh();
    mesh->mName = aiString(std::string("body"));
    // The single face is a quad of four indices, marked as a polygon rather than as triangles.
    mesh->mPrimitiveTypes = aiPrimitiveType_POLYGON;
    // A unit square in the xy plane, so the body's height along y is 1.
    const aiVector3D corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->mNumVertices = 4;
    mesh->mVertices = new aiVector3D[4];
    std::copy(corners, corners + 4, mesh->mVertices);
    mesh->mNumFaces = 1;
    mesh->mFaces = new aiFace[1];
    mesh->mFaces[0].mNumIndices = 4;
    mesh->mFaces[0].mIndices = new unsigned[4]{0, 1, 2, 3};
    // The blend shape has the same four corners with y doubled. At full weight, the top edge rises
    // from y = 1 to y = 2.
    auto *tall = new aiAnimMesh();
    tall->mNumVertices = 4;
    tall->mVertices = new aiVector3D[4];
    for (int i = 0; i < 4; ++i)
        tall->mVertices[i] = aiVector3D(corners[i].x, corners[i].y * 2, 0);
    tall->mWeight = 1; // what assimp 5.2.5 gives a one-shape channel, whatever the file holds
    // A single anim mesh, so the value index 0 in a morph key refers to this shape.
    mesh->mNumAnimMeshes = 1;
    mesh->mAnimMeshes = Array<aiAnimMesh>({tall});
    scene->mNumMeshes = 1;
    scene->mMeshes = Array<aiMesh>({mesh});
    body->mNumMeshes = 1;
    // Node "body" refers to mesh 0, the only mesh; "arm" has no mesh.
    body->mMeshes = new unsigned[1]{0};
    auto *material = new aiMaterial();
    const aiString name(std::string("Skin"));
    // Warnings cite the material by this name, as in "material Skin: ...".
    material->AddProperty(&name, AI_MATKEY_NAME);
    // One colour triple as the diffuse factor; the colour test checks how the reader converts it,
    // depending on the generator.
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    scene->mNumMaterials = 1;
    scene->mMaterials = Array<aiMaterial>({material});
    // Two metadata entries, format and generator. The generator string is what separates Blender's
    // FBX from other packages' in the colour cases.
    scene->mMetaData = aiMetadata::Alloc(2);
    scene->mMetaData->Set(0, "SourceAsset_Format", aiString(std::string("Autodesk FBX Importer")));
    scene->mMetaData->Set(1, "SourceAsset_Generator", aiString(generator));
    return scene;
}

// An animation at 24 ticks a second: node channels of (name, x at each
// key), keys one second apart, and morph channels of (name, weights).
struct Track {
    // For a node channel, the node's name. For a morph channel, the channel name as assimp gives
    // it, such as "body*0".
    const char *node;
    // One value per key. Key k sits at 24 * k ticks, which is second k.
    std::vector<float> values;
};

aiAnimation *Animation(const char *name, const std::vector<Track> &moves, const std::vector<Track> &morphs = {})
{
    // The caller hands the result to SetAnimations, after which the scene owns it and its
    // channels.
    auto *animation = new aiAnimation();
    animation->mName = aiString(std::string(name));
    animation->mTicksPerSecond = 24;
    // assimp frees only arrays of at least one.
    animation->mNumChannels = static_cast<unsigned>(moves.size());
    animation->mChannels = moves.empty() ? nullptr : new aiNodeAnim *[moves.size()];
    for (size_t c = 0; c < moves.size(); ++c) {
        auto *channel = new aiNodeAnim();
        channel->mNodeName = aiString(std::string(moves[c].node));
        channel->mNumPositionKeys = static_cast<unsigned>(moves[c].values.size());
        // Only position keys are made, with the track value as x and y and z left at 0. For
        // example, {0, 1, 0} gives keys at ticks 0, 24 and 48, which is three keys over two
        // seconds.
        channel->mPositionKeys = new aiVectorKey[moves[c].values.size()];
        for (size_t k = 0; k < moves[c].values.size(); ++k)
            channel->mPositionKeys[k] = aiVectorKey(24.0 * k, aiVector3D(moves[c].values[k], 0, 0));
        animation->mChannels[c] = channel;
    }
    animation->mNumMorphMeshChannels = static_cast<unsigned>(morphs.size());
    animation->mMorphMeshChannels = morphs.empty() ? nullptr : new aiMeshMorphAnim *[morphs.size()];
    for (size_t c = 0; c < morphs.size(); ++c) {
        auto *channel = new aiMeshMorphAnim();
        // The name ties the channel to a mesh and its blend shape; "body*0" is mesh body, shape 0.
        channel->mName = aiString(std::string(morphs[c].node));
        channel->mNumKeys = static_cast<unsigned>(morphs[c].values.size());
        channel->mKeys = new aiMeshMorphKey[channel->mNumKeys];
        for (unsigned k = 0; k < channel->mNumKeys; ++k) {
            aiMeshMorphKey &key = channel->mKeys[k];
            key.mTime = 24.0 * k;
            // Each key holds one value-weight pair: the anim mesh at index 0, weighted by the
            // track's value.
            key.mNumValuesAndWeights = 1;
            key.mValues = new unsigned[1]{0};
            key.mWeights = new double[1]{morphs[c].values[k]};
        }
        animation->mMorphMeshChannels[c] = channel;
    }
    return animation;
}

// Stores the animations in the scene, which then frees them. Each test calls this once per scene,
// since it overwrites mAnimations without looking at what was there.
void SetAnimations(aiScene &scene, std::initializer_list<aiAnimation *> animations)
{
    scene.mNumAnimations = static_cast<unsigned>(animations.size());
    scene.mAnimations = Array<aiAnimation>(animations);
}

// Reads the scene already in memory as if it had come from a file named scene.fbx, skipping
// assimp's file import. An empty animation name leaves the choice to the reader. The call's return
// value is not checked; the tests inspect the scene instead.
ImportScene ReadFbx(const aiScene &source, const std::string &animation = "")
{
    ReadOptions options;
    options.animation = animation;
    ImportScene scene;
    ReadLoadedSource(source, "scene.fbx", options, scene);
    return scene;
}

// True when any of the reader's notes contains part. Notes are the informational lines, kept apart
// from the warnings that Warned searches.
bool Noted(const ImportScene &scene, const std::string &part)
{
    for (const std::string &line : scene.notes)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

struct MorphCase {
    const char *what;
    std::vector<float> keys; // the channel "body*0"'s weights, a second apart; none: no channel
    std::vector<float> expected; // at frames 0, 12, 24, 36, 48
    // Whether the reader should warn that the blend shape's weight has no channel in the
    // animation.
    bool warned;
};

TEST(SourceReaderBlender, AnFbxBlendShapeTakesItsAnimatedWeight)
{
    // In the first case, keys 0.2, 0.7 and 0.2 sit at frames 0, 24 and 48. Frame 12 lies halfway
    // between 0.2 and 0.7, so it reads 0.45. In the last case there is no channel, only frame 0 is
    // checked, and it expects 0 rather than the weight of 1 that the anim mesh carries.
    const MorphCase cases[] = {
        {"20 % to 70 % and back", {0.2f, 0.7f, 0.2f}, {0.2f, 0.45f, 0.7f, 0.45f, 0.2f}, false},
        {"held at 0", {0, 0, 0}, {0, 0, 0, 0, 0}, false},
        {"not animated", {}, {0}, true},
    };
    for (const MorphCase &c : cases) {
        // Each case gets a fresh scene, because SetAnimations attaches the animation to it.
        const std::unique_ptr<aiScene> source = FbxScene();
        std::vector<Track> morphs;
        if (!c.keys.empty())
            morphs.push_back({"body*0", c.keys});
        // The arm track {0, 1, 0} spans two seconds. That makes 48 frames, so morphWeight has 49
        // entries, frames 0 to 48, even when no morph channel exists.
        SetAnimations(*source, {Animation("Talk", {{"arm", {0, 1, 0}}}, morphs)});
        const ImportScene scene = ReadFbx(*source);
        ASSERT_EQ(scene.meshes.size(), 1u) << c.what;
        const ImportMesh &body = scene.meshes[0];
        // The blend shape gives one target position for each point of the mesh.
        ASSERT_EQ(body.morphTarget.size(), body.points.size()) << c.what;
        ASSERT_EQ(body.morphWeight.size(), 49u) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(body.morphWeight[12 * i], c.expected[i], 1e-5) << c.what << " at frame " << 12 * i;
        EXPECT_EQ(Warned(scene, "mesh body: the weight of its blend shape is not animated by animation Talk"), c.warned)
            << c.what << "\n" << AllWarnings(scene);
    }
}

struct ColorCase {
    const char *what;
    // The SourceAsset_Generator text, which decides whether the diffuse factor is read as linear.
    std::string generator;
    aiColor3D diffuse;
    int expected[3]; // as written, 0 to 255
};

TEST(SourceReaderBlender, LinearColourFactorsBecomeSrgb)
{
    // Worked numbers: linear 0.30 is about 0.584 in sRGB, which is 149 of 255. Linear 0.8 is about
    // 0.906, which is 231. In the third case, 0.30 times 255 is 76.5, about 77, because a
    // non-Blender generator leaves the factor unchanged.
    const ColorCase cases[] = {
        {"Blender's FBX, linear", "Blender (stable FBX IO) - 4.4.0 - 5.12.3", {0.30f, 0.53f, 0.80f}, {149, 193, 231}},
        {"Blender's default grey", "Blender (stable FBX IO) - 2.79 (sub 0) - 3.7.13", {0.8f, 0.8f, 0.8f}, {231, 231, 231}},
        {"another package's FBX, as it stands", "FBX SDK/FBX Plugins version 2018.1.1", {0.30f, 0.53f, 0.80f}, {77, 135, 204}},
    };
    for (const ColorCase &c : cases) {
        const std::unique_ptr<aiScene> source = FbxScene(c.generator, c.diffuse);
        const ImportScene scene = ReadFbx(*source);
        // The first surface of the only mesh carries the material's colour.
        const ImportSurface &surface = scene.meshes.at(0).surfaces.at(0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(surface.color[i] * 255, c.expected[i], 0.6) << c.what << ", channel " << i;
    }

    // glTF factors are linear in every file, so conversion to sRGB does not depend on the
    // generator.
    TempDir dir;
    GltfFile gltf;
    const int position = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", true);
    // Both meshes reuse the same position accessor. Each primitive ends with its material index: 0
    // (Blue) for Paint and 1 (Glow) for Neon.
    const std::string primitive = "{\"attributes\":{\"POSITION\":" + std::to_string(position) + "},\"material\":";
    const std::string body =
        "\"scene\":0,\"scenes\":[{\"nodes\":[0,1]}],\"nodes\":[{\"name\":\"Paint\",\"mesh\":0},"
        "{\"name\":\"Neon\",\"mesh\":1}],\"meshes\":[{\"primitives\":[" + primitive + "0}]},{\"primitives\":[" +
        primitive + "1}]}],\"materials\":[{\"name\":\"Blue\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.3,0.53,0.8,1]}},"
        "{\"name\":\"Glow\",\"emissiveFactor\":[0.8,0.3,0],\"pbrMetallicRoughness\":{\"baseColorFactor\":[0,0,0,1]}}]";
    const std::string path = dir.file("colours.gltf");
    WriteFile(path, gltf.Document(body));
    const ImportScene scene = reader_test::Read(path);
    // Each node is found by name and its mesh index followed, so the checks do not rely on the
    // order in which the reader stores meshes.
    const ImportSurface &blue = scene.meshes.at(scene.nodes.at(Find(scene, "Paint")).mesh).surfaces.at(0);
    const ImportSurface &glow = scene.meshes.at(scene.nodes.at(Find(scene, "Neon")).mesh).surfaces.at(0);
    const int blueBytes[3] = {149, 193, 231}, glowBytes[3] = {231, 149, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(blue.color[i] * 255, blueBytes[i], 0.6) << "glTF base colour, channel " << i;
        EXPECT_NEAR(glow.color[i] * 255, glowBytes[i], 0.6) << "glTF emissive colour, channel " << i;
    }
    // The emissive material's surface is marked as additive.
    EXPECT_TRUE(glow.additive);
}

// A COLLADA file as Blender's exporter writes one: a square with a
// material whose colours have blanks around their numbers.
std::string Collada(const std::string &color)
{
    // The color argument goes verbatim between the diffuse colour tags, so each test controls the
    // blanks or the bad text there. The emission colour and the position array always have blanks
    // around their numbers.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "  <asset><contributor><authoring_tool>Blender 2.79.0</authoring_tool></contributor>"
           "<unit name=\"meter\" meter=\"1\"/><up_axis>Z_UP</up_axis></asset>\n"
           "  <library_effects><effect id=\"Skin-effect\"><profile_COMMON><technique sid=\"common\"><phong>\n"
           "    <emission><color sid=\"emission\">  0.0 0.0 0.0 1.0  </color></emission>\n"
           "    <diffuse><color sid=\"diffuse\">" + color + "</color></diffuse>\n"
           "  </phong></technique></profile_COMMON></effect></library_effects>\n"
           "  <library_materials><material id=\"Skin-material\" name=\"Skin\">"
           "<instance_effect url=\"#Skin-effect\"/></material></library_materials>\n"
           "  <library_geometries><geometry id=\"Square-mesh\" name=\"Square\"><mesh>\n"
           "    <source id=\"Square-positions\"><float_array id=\"Square-positions-array\" count=\"12\">"
           " 0 0 0 1 0 0 1 1 0 0 1 0 </float_array>\n"
           "      <technique_common><accessor source=\"#Square-positions-array\" count=\"4\" stride=\"3\">"
           "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
           "</accessor></technique_common></source>\n"
           "    <vertices id=\"Square-vertices\"><input semantic=\"POSITION\" source=\"#Square-positions\"/></vertices>\n"
           "    <polylist material=\"Skin-material\" count=\"1\"><input semantic=\"VERTEX\" source=\"#Square-vertices\" "
           "offset=\"0\"/><vcount>4 </vcount><p>0 1 2 3</p></polylist>\n"
           "  </mesh></geometry></library_geometries>\n"
           "  <library_visual_scenes><visual_scene id=\"Scene\" name=\"Scene\"><node id=\"Square\" name=\"Square\" "
           "type=\"NODE\"><instance_geometry url=\"#Square-mesh\" name=\"Square\"><bind_material><technique_common>"
           "<instance_material symbol=\"Skin-material\" target=\"#Skin-material\"/></technique_common></bind_material>"
           "</instance_geometry></node></visual_scene></library_visual_scenes>\n"
           "  <scene><instance_visual_scene url=\"#Scene\"/></scene>\n"
           "</COLLADA>\n";
}

TEST(SourceReaderBlender, BlendersColladaWithBlanksAroundItsNumbersConverts)
{
    TempDir dir;
    const std::string path = dir.file("square.dae");
    // The diffuse text has a newline and indentation on both sides of the numbers.
    WriteFile(path, Collada("\n      0.8 0.8 0.8 1\n    "));
    const ImportScene scene = reader_test::Read(path);
    ASSERT_EQ(scene.meshes.size(), 1u) << AllWarnings(scene);
    // The one quad from the polylist comes out as two triangles.
    EXPECT_EQ(scene.meshes[0].triangles.size(), 2u);
    EXPECT_NEAR(scene.meshes[0].surfaces.at(0).color[0] * 255, 231, 0.6); // Blender's linear grey

    // A file that is truly broken is still refused, in assimp's words.
    const std::string broken = dir.file("broken.dae");
    // "zero" stands where a number should be, and the error must quote it.
    WriteFile(broken, Collada("0.8 zero 0.8 1"));
    ImportScene refused;
    std::string error;
    EXPECT_FALSE(ReadSource(broken, ReadOptions(), refused, error));
    EXPECT_NE(error.find("zero"), std::string::npos) << error;
    const std::string cut = dir.file("cut.dae");
    // Only the first 900 characters are written, so the XML stops partway through the document.
    // The test asks for some error, not particular wording.
    WriteFile(cut, Collada("0.8 0.8 0.8 1").substr(0, 900));
    // Cleared so that the check sees only the message from the second read.
    error.clear();
    EXPECT_FALSE(ReadSource(cut, ReadOptions(), refused, error));
    EXPECT_FALSE(error.empty());
}

TEST(SourceReaderBlender, OnlyBlanksAroundNumberTextsAreTrimmed)
{
    // Blanks are trimmed only when a tag's whole text is numbers: words keep their blanks, and so
    // do blanks between tags. A ">" inside a comment or an attribute value does not end a tag, and
    // text left open at the end is trimmed as well.
    const std::pair<const char *, const char *> cases[] = {
        {"<color>  0.0 0.0 0.0 1.0  </color>", "<color>0.0 0.0 0.0 1.0</color>"},
        {"<float>\n\t-1.5e-3\r\n</float>", "<float>-1.5e-3</float>"},
        {"<name>  two words  </name>", "<name>  two words  </name>"},
        {"<a>\n  <b> 1 </b>\n</a>", "<a>\n  <b>1</b>\n</a>"},
        {"<!-- 1 > 2 --><c x=\"a > 1 \"> 3 </c>", "<!-- 1 > 2 --><c x=\"a > 1 \">3</c>"},
        {"no tags at all", "no tags at all"},
        {"<open> 4 ", "<open>4"},
    };
    for (const auto &[text, trimmed] : cases)
        EXPECT_EQ(TrimNumberTexts(text), trimmed) << text;
}

// Three FBX stacks as Blender writes actions: a one-frame rest pose of
// both nodes, a spin of both over two seconds, a wiggle of one over three.
std::unique_ptr<aiScene> ActionsScene()
{
    std::unique_ptr<aiScene> source = FbxScene();
    // Base has one key per channel, so it lasts 0 seconds with last frame 0. Spin has three keys,
    // 2 seconds, last frame 48. Wiggle has four keys, 3 seconds, last frame 72, and moves the arm
    // plus the body's blend shape through "body*0".
    SetAnimations(*source, {Animation("Base", {{"body", {0}}, {"arm", {0}}}),
                            Animation("Spin", {{"body", {0, 1, 2}}, {"arm", {0, -1, -2}}}),
                            Animation("Wiggle", {{"arm", {0, 5, 0, 5}}}, {{"body*0", {0, 1, 0, 1}}})});
    return source;
}

TEST(SourceReaderBlender, OneAnimationIsChosenNeverAMix)
{
    // One source is read five times. ReadFbx takes it by const reference and builds a new
    // ImportScene on each call.
    const std::unique_ptr<aiScene> source = ActionsScene();
    struct Case {
        const char *asked;
        int chosen;
        int lastFrame;
        float armAtSecond1; // arm's x (the source's x) one second in
    };
    // By default the one that moves the most nodes, the longest of those:
    // Spin and Wiggle move two each (Wiggle the arm and the body's blend
    // shape), Wiggle for longer.
    const Case cases[] = {{"", 2, 72, 5}, {"Spin", 1, 48, -1}, {"1", 0, 0, 0}, {"3", 2, 72, 5}, {"Nope", 2, 72, 5}};
    for (const Case &c : cases) {
        const ImportScene scene = ReadFbx(*source, c.asked);
        // All three animations are listed whichever one is chosen.
        ASSERT_EQ(scene.animations.size(), 3u);
        EXPECT_EQ(scene.animation, c.chosen) << c.asked;
        EXPECT_EQ(scene.lastFrame, c.lastFrame) << c.asked;
        const ImportNode &arm = scene.nodes.at(Find(scene, "arm"));
        // Frame 24 is one second in, capped at lastFrame, so Base, whose last frame is 0, is read
        // at frame 0.
        EXPECT_NEAR(arm.poses.at(std::min(24, scene.lastFrame)).position.x, c.armAtSecond1, 1e-5) << c.asked;
        // The body moves only in Spin, its blend shape only in Wiggle.
        const ImportNode &body = scene.nodes.at(Find(scene, "body"));
        // Spin ends with the body at x 2. Base holds it at 0, and Wiggle has no body channel.
        EXPECT_NEAR(body.poses.back().position.x, c.chosen == 1 ? 2 : 0, 1e-5) << c.asked;
        const std::vector<float> &weights = scene.meshes.at(0).morphWeight;
        // The index is capped at the last weight. Under Wiggle, the key at second 1 has weight 1.
        EXPECT_NEAR(weights.at(std::min<size_t>(24, weights.size() - 1)), c.chosen == 2 ? 1 : 0, 1e-5) << c.asked;
        // The note explaining the default choice appears only when nothing was asked for or the
        // name was not found.
        EXPECT_EQ(Noted(scene, "animation Wiggle (3 of 3) is used: it moves the most nodes (2) over 3.00 seconds"),
                  *c.asked == 0 || c.asked == std::string("Nope"))
            << c.asked;
        EXPECT_EQ(Warned(scene, "animation Nope is not in the source"), c.asked == std::string("Nope")) << c.asked;
        EXPECT_FALSE(Warned(scene, "several animations")) << AllWarnings(scene);
    }
    const ImportScene scene = ReadFbx(*source);
    EXPECT_EQ(scene.animations[0].name, "Base");
    // Base's channels have a single key each, and it counts as moving no nodes.
    EXPECT_EQ(scene.animations[0].movedNodes, 0);
    EXPECT_NEAR(scene.animations[1].seconds, 2, 1e-9);
    EXPECT_EQ(scene.animations[1].movedNodes, 2);
}

} // namespace

namespace {

TEST(SourceReaderBlender, WarningsReadAsEnglishAndNameAMeshOneWay)
{
    // The body's node holds a second mesh, "paint", with vertex colours,
    // and the material has a light map: the merged mesh is named after its
    // node, as the object writer names it, not after the source mesh.
    const std::unique_ptr<aiScene> source = FbxScene("FBX SDK/FBX Plugins version 2018.1.1");
    auto *painted = new aiMesh();
    painted->mName = aiString(std::string("paint"));
    painted->mNumVertices = 3;
    painted->mVertices = new aiVector3D[3]{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    // The mesh gets a vertex colour set; its values play no part here.
    painted->mColors[0] = new aiColor4D[3];
    painted->mNumFaces = 1;
    painted->mFaces = new aiFace[1];
    painted->mFaces[0].mNumIndices = 3;
    painted->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
    // The two-entry array replaces the old one. Only the old array is deleted; its mesh moves into
    // the new array, which the scene then frees.
    aiMesh **meshes = Array<aiMesh>({source->mMeshes[0], painted});
    delete[] source->mMeshes;
    source->mMeshes = meshes;
    source->mNumMeshes = 2;
    aiNode *body = source->mRootNode->mChildren[0];
    // The body node now lists both meshes, which the reader merges into one mesh named after the
    // node.
    delete[] body->mMeshes;
    body->mMeshes = new unsigned[2]{0, 1};
    body->mNumMeshes = 2;
    const aiString lightMap(std::string("baked.png"));
    // A light map texture on the material, which the reader reports as lost.
    source->mMaterials[0]->AddProperty(&lightMap, AI_MATKEY_TEXTURE_LIGHTMAP(0));
    const ImportScene scene = ReadFbx(*source);
    EXPECT_TRUE(Warned(scene, "material Skin: its light map is lost")) << AllWarnings(scene);
    // The warning names the mesh "body", after the node, never "paint", after the source mesh.
    EXPECT_TRUE(Warned(scene, "mesh body: its vertex colours are lost")) << AllWarnings(scene);

    // Two channels of one glTF animation on a mesh's weights.
    TempDir dir;
    GltfFile gltf;
    const int position = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", true);
    // One morph target that moves each vertex of the triangle by 1 along z.
    const int target = gltf.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3", true);
    // Key times of 0 and 1 seconds, with the weights in output going from 0 to 1.
    const int input = gltf.Floats({0, 1}, "SCALAR", true);
    const int output = gltf.Floats({0, 1}, "SCALAR");
    const std::string sampler = "{\"input\":" + std::to_string(input) + ",\"output\":" + std::to_string(output) + "}";
    // The same channel text appears twice in one animation, and both copies target node 0's
    // weights through sampler 0.
    const std::string channel = "{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"weights\"}}";
    const std::string body2 =
        "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"Blob\",\"mesh\":0}],"
        "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(position) +
        "},\"targets\":[{\"POSITION\":" + std::to_string(target) + "}]}]}],"
        "\"animations\":[{\"name\":\"Individuals\",\"samplers\":[" + sampler + "],\"channels\":[" + channel + "," +
        channel + "]}]";
    const std::string path = dir.file("twice.gltf");
    WriteFile(path, gltf.Document(body2));
    const ImportScene blob = reader_test::Read(path);
    EXPECT_TRUE(Warned(blob, "node Blob: its morph weights are animated by two channels of animation Individuals; "
                             "the first is kept"))
        << AllWarnings(blob);
    // In both scenes, no warning shows a doubled word, a possessive "'s", "weights is", or a
    // possessive on "(unnamed)".
    for (const ImportScene *read : {&scene, &blob})
        for (const char *wrong : {"map map", "'s ", "weights is", "(unnamed)'s"})
            EXPECT_FALSE(Warned(*read, wrong)) << wrong << "\n" << AllWarnings(*read);
}

} // namespace
