/*
 * Parses a scene text file line by line into a linked list of nodes, then links the nodes to each
 * other and prepares their meshes. ReadSceneFile checks the header, appends a list head node, and
 * hands each later line to ReadSceneLine, which either sets a scene-wide value or starts a node
 * block. Each block reader appends its node and passes the block's lines to a per-line handler
 * through ReadBlockLines until an empty line. Parents and targets are kept as ordinal indexes
 * while reading and become pointers in ResolveReferences only after the whole file is read, so a
 * reference can name a node that appears later. LoadScene runs the parse, ends the process on any
 * failure code, and only then builds texture coordinates, bounds and light records.
 */
#include "scene/SceneLoader.h"

#include "base/FatalError.h"
#include "base/ProcessEnd.h"
#include "scene/LightRecords.h"
#include "scene/MeshBounds.h"
#include "scene/MotionBlocks.h"
#include "scene/ObjectFile.h"
#include "scene/ObjectLoader.h"
#include "scene/SceneReader.h"
#include "scene/SceneText.h"
#include "scene/ScopedDiskFile.h"
#include "scene/TextureMapping.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Light types below this one get a device light slot.
constexpr int16_t kLightTypesWithSlots = 3;

// Reads the lines of a node block up to the empty line that ends it and
// hands each to the block's handler; a file that ends first is an error.
template <typename Handler>
int8_t ReadBlockLines(SceneReader &reader, Handler handle)
{
    for (;;) {
        if (!reader.ReadLine())
            return kSceneReadError;
        if (reader.LineIsEmpty())
            return kSceneLoaded;
        // A handler's nonzero result ends the block at once and is passed up unchanged;
        // kSceneLoaded is 0, so a successful line lets the loop go on.
        if (int8_t result = handle(reader.line))
            return result;
    }
}

// Reads the integer after the keyword: NextField stops on the space that ends the keyword and
// ReadInt skips it, so "ParentObject 3" gives 3. A line without a value gives 0, which the
// resolvers treat as no reference.
int32_t FirstField(const char *line)
{
    return ReadInt(NextField(line));
}

// Copies a name that the caller has checked to fit.
template <size_t Size>
void CopyName(char (&destination)[Size], const char *name)
{
    // strncpy leaves the result unterminated when the source fills all Size - 1 characters, so the
    // next line always writes the terminator.
    std::strncpy(destination, name, Size - 1);
    destination[Size - 1] = '\0';
}

// ---------------------------------------------------------------- objects

// The object goes to the blended pass when every surface is drawn blended;
// it needs two texture-coordinate sets when any surface has a second map.
void DeriveDrawingFlags(ObjectNode &object)
{
    // Starts from blended with one texture set, so an object with no surfaces stays blended; one
    // unblended surface clears the flag for the whole object.
    object.blended = 1;
    object.twoTextureSets = 0;
    for (int16_t i = 0; i < object.surfaceCount; ++i) {
        const Surface &surface = object.surfaces[i];
        if ((surface.map.mapFlags & kMapBlended) == 0)
            object.blended = 0;
        if (surface.hasMap2)
            object.twoTextureSets = 1;
    }
}

void SubtractPivot(ObjectNode &object)
{
    const Vector3 &pivot = object.pivot;
    // Moves the mesh so the pivot becomes its origin: pivot (1, 0, 0) turns vertex (3, 2, 0) into
    // (2, 2, 0). An all-zero pivot would change nothing, so the loop is skipped.
    if (pivot.x == 0.0f && pivot.y == 0.0f && pivot.z == 0.0f)
        return;
    for (int32_t i = 0; i < object.vertexCount; ++i) {
        Vector3 &p = object.vertices[i].position;
        p = {p.x - pivot.x, p.y - pivot.y, p.z - pivot.z};
    }
}

int8_t ReadObjectLine(SceneReader &reader, ObjectNode &object, const char *line)
{
    // Only the first 10 characters are compared here. The motion and morph readers read the lines
    // they need themselves and return their own result codes.
    if (StartsWith(line, "ObjectMotion", 10))
        return ReadObjectMotion(reader, object);
    if (StartsWith(line, "PivotPoint")) {
        const char *field = NextField(line);
        object.pivot.x = ReadFloat(field);
        field = NextField(field);
        object.pivot.y = ReadFloat(field);
        object.pivot.z = ReadFloat(NextField(field));
    } else if (StartsWith(line, "ParentObject")) {
        object.parentIndex = FirstField(line);
        // The pointer stays null until ResolveReferences turns the index into a node after the
        // whole file is read.
        object.parent = nullptr;
    } else if (StartsWith(line, "EndBehavior")) {
        SetEndBehavior(object.motion, FirstField(line));
    } else if (StartsWith(line, "Metamorph")) {
        return ReadMorph(reader, object);
    }
    return kSceneLoaded;
}

int8_t ReadObjectBlock(SceneReader &reader, Scene &scene)
{
    // The name is cut out of the path on the LoadObject line. Its length is checked before a node
    // is appended, so an overlong name adds no node.
    const std::string name = ExtractFileName(reader.line);
    if (name.size() > kObjectNameLength)
        return kSceneNameTooLong;
    ObjectNode *object = AppendNode<ObjectNode>(scene);
    if (object == nullptr)
        return kSceneNoMemory;
    CopyName(object->name, name.c_str());
    // Cleared for each object, so after a failure it holds only the failing object's loader code.
    scene.objectErrorCode = 0;

    int8_t result = ReadBlockLines(reader, [&](const char *line) { return ReadObjectLine(reader, *object, line); });
    if (result != kSceneLoaded)
        return result;
    // Every node is animated by its track; one without keys cannot be placed.
    if (object->motion.keyCount == 0)
        return kSceneNoKeys;
    // The mesh file is read only after the whole block, and only when the track has keys. A loader
    // failure copies the object's own error code into the scene so ReportLoadFailure can show both
    // messages.
    if (LoadObjectFile(*object, name.c_str()) != kObjectLoaded) {
        scene.objectErrorCode = object->loadError;
        return kSceneObjectError;
    }
    // Both steps need the loaded mesh: the flags read its surfaces and the pivot shift moves its
    // vertices.
    DeriveDrawingFlags(*object);
    SubtractPivot(*object);
    return kSceneLoaded;
}

// ---------------------------------------------------------------- nulls

int8_t ReadNullLine(SceneReader &reader, NullNode &node, const char *line)
{
    if (StartsWith(line, "ObjectMotion", 10))
        return ReadNullMotion(reader, node);
    if (StartsWith(line, "ParentObject"))
        node.parentIndex = FirstField(line);
    else if (StartsWith(line, "EndBehavior"))
        SetEndBehavior(node.motion, FirstField(line));
    return kSceneLoaded;
}

// Works like the object block but loads no mesh file, so the key check is the last step.
int8_t ReadNullBlock(SceneReader &reader, Scene &scene)
{
    // The name is the rest of the line from the space after the keyword.
    const char *name = reader.line + std::strlen("AddNullObject");
    if (std::strlen(name) > kNullNameLength)
        return kSceneNameTooLong;
    NullNode *node = AppendNode<NullNode>(scene);
    if (node == nullptr)
        return kSceneNoMemory;
    CopyName(node->name, name);

    int8_t result = ReadBlockLines(reader, [&](const char *line) { return ReadNullLine(reader, *node, line); });
    if (result != kSceneLoaded)
        return result;
    return node->motion.keyCount == 0 ? kSceneNoKeys : kSceneLoaded;
}

// ---------------------------------------------------------------- lights

void ReadLightColor(LightNode &light, const char *line)
{
    // Each channel reads the next integer field and keeps only its low 8 bits before scaling, so
    // 300 reads as 44.
    const char *field = line;
    for (float &channel : light.color) {
        field = NextField(field);
        channel = static_cast<float>(ReadInt(field) & 255) * kByteToUnit;
    }
}

int8_t ReadLightLine(SceneReader &reader, Scene &scene, LightNode &light, const char *line)
{
    if (StartsWith(line, "LightMotion"))
        return ReadLightMotion(reader, light);
    if (StartsWith(line, "ParentObject")) {
        light.parentIndex = FirstField(line);
    } else if (StartsWith(line, "TargetObject")) {
        light.targetIndex = FirstField(line);
    } else if (StartsWith(line, "EndBehavior")) {
        SetEndBehavior(light.motion, FirstField(line));
    } else if (StartsWith(line, "LightColor")) {
        ReadLightColor(light, line);
    } else if (StartsWith(line, "LgtIntensity")) {
        return ReadEnvelope(reader, light.intensity);
    } else if (StartsWith(line, "LightType")) {
        light.lightType = static_cast<int16_t>(FirstField(line));
        // Only types below kLightTypesWithSlots take a slot. Slots are numbered from 0 in file
        // order because ReadSceneFile clears lightCount, and a second LightType line in one block
        // takes another slot.
        if (light.lightType < kLightTypesWithSlots)
            light.lightIndex = scene.lightCount++;
    } else if (StartsWith(line, "LightRange")) {
        return ReadEnvelope(reader, light.range);
    } else if (StartsWith(line, "FlareRingSize")) {
        // A zero size fails the whole load; a block without this line keeps the 1.0 set by
        // ReadLightBlock.
        light.flareRingSize = ReadFloat(NextField(line));
        if (light.flareRingSize == 0.0f)
            return kSceneZeroFlareSize;
    }
    return kSceneLoaded;
}

int8_t ReadLightBlock(SceneReader &reader, Scene &scene)
{
    // Unlike objects and nulls, a light's name is on the line after AddLight, read here before the
    // block loop starts.
    if (!reader.ReadLine())
        return kSceneReadError;
    if (!StartsWith(reader.line, "LightName"))
        return kSceneCorrupted;
    // The name is the rest of the line from the space after the keyword.
    const char *name = reader.line + std::strlen("LightName");
    if (std::strlen(name) > kLightNameLength)
        return kSceneNameTooLong;
    LightNode *light = AppendNode<LightNode>(scene);
    if (light == nullptr)
        return kSceneNoMemory;
    CopyName(light->name, name);
    // Defaults are set before the block's lines are read, so LightRange and FlareRingSize lines
    // replace them.
    light->range.value = kUnlimitedLightRange;
    light->flareRingSize = 1.0f;

    int8_t result =
        ReadBlockLines(reader, [&](const char *line) { return ReadLightLine(reader, scene, *light, line); });
    if (result != kSceneLoaded)
        return result;
    return light->motion.keyCount == 0 ? kSceneNoKeys : kSceneLoaded;
}

// ---------------------------------------------------------------- cameras

int8_t ReadCameraLine(SceneReader &reader, CameraNode &camera, const char *line)
{
    if (StartsWith(line, "EndBehavior"))
        SetEndBehavior(camera.motion, FirstField(line));
    else if (StartsWith(line, "ParentObject"))
        camera.parentIndex = FirstField(line);
    else if (StartsWith(line, "TargetObject"))
        camera.targetIndex = FirstField(line);
    else if (StartsWith(line, "ZoomFactor"))
        return ReadEnvelope(reader, camera.zoom);
    return kSceneLoaded;
}

int8_t ReadCameraBlock(SceneReader &reader, Scene &scene)
{
    CameraNode *camera = nullptr;
    // ReadCameraMotion runs first and provides the node through camera; on a nonzero result the
    // block ends before camera is used.
    if (int8_t result = ReadCameraMotion(reader, scene, camera))
        return result;
    return ReadBlockLines(reader, [&](const char *line) { return ReadCameraLine(reader, *camera, line); });
}

// ---------------------------------------------------------------- scene lines

void ReadAmbientColor(Scene &scene, const char *line)
{
    const char *field = line;
    // The conversion to uint8_t wraps modulo 256, so 300 becomes 44 and -1 becomes 255.
    for (uint8_t &channel : scene.ambientColor) {
        field = NextField(field);
        channel = static_cast<uint8_t>(ReadInt(field));
    }
}

// One line outside the node blocks; keywords are tested in this order and a
// line that matches none is skipped. Values stand right after the keyword
// and one separator.
int8_t ReadSceneLine(SceneReader &reader, Scene &scene)
{
    const char *line = reader.line;
    // Each FieldAt index is the keyword's length plus one separator: "PreviewFirstFrame" has 17
    // characters, so index 18 points at the value. A line too short for the index gives its
    // terminator and reads as 0.
    if (StartsWith(line, "PreviewFirstFrame"))
        scene.firstFrame = ReadInt(FieldAt(line, 18));
    else if (StartsWith(line, "PreviewLastFrame"))
        scene.lastFrame = ReadInt(FieldAt(line, 17));
    else if (StartsWith(line, "FramesPerSecond"))
        scene.framesPerSecond = ReadFloat(FieldAt(line, 16));
    else if (StartsWith(line, "PreviewFrameStep"))
        scene.frameStep = ReadInt(FieldAt(line, 17));
    else if (StartsWith(line, "AmbientColor"))
        ReadAmbientColor(scene, line);
    else if (StartsWith(line, "AmbIntensity"))
        scene.ambientIntensity = ReadFloat(FieldAt(line, 13));
    else if (StartsWith(line, "LoadObject"))
        return ReadObjectBlock(reader, scene);
    else if (StartsWith(line, "CameraMotion"))
        return ReadCameraBlock(reader, scene);
    else if (StartsWith(line, "AddNullObject"))
        return ReadNullBlock(reader, scene);
    else if (StartsWith(line, "AddLight"))
        return ReadLightBlock(reader, scene);
    return kSceneLoaded;
}

// ---------------------------------------------------------------- references

template <typename Node>
bool ResolveParent(const Scene &scene, Node &node)
{
    // Index 0 means no parent. A nonzero index that FindOrdinalNode cannot match fails the load.
    if (node.parentIndex == 0)
        return true;
    node.parent = FindOrdinalNode(scene, node.parentIndex);
    return node.parent != nullptr;
}

template <typename Node>
bool ResolveTarget(const Scene &scene, Node &node)
{
    if (node.targetIndex == 0)
        return true;
    node.target = FindOrdinalNode(scene, node.targetIndex);
    return node.target != nullptr;
}

// A morphing object blends towards another object, vertex by vertex.
int8_t ResolveMorphTarget(const Scene &scene, ObjectNode &object)
{
    ObjectNode *target = NodeAs<ObjectNode>(FindOrdinalNode(scene, object.morphTargetIndex));
    if (target == nullptr)
        return kSceneNoTarget;
    // The target needs at least as many vertices as the object: a 100-vertex object accepts a
    // 120-vertex target but not an 80-vertex one.
    if (target->vertexCount < object.vertexCount)
        return kSceneMorphTargetTooSmall;
    object.morphTarget = target;
    return kSceneLoaded;
}

bool ResolveNodeParent(const Scene &scene, SceneNode &node)
{
    switch (node.kind) {
    case SceneNodeKind::Object:
        return ResolveParent(scene, static_cast<ObjectNode &>(node));
    case SceneNodeKind::Camera:
        return ResolveParent(scene, static_cast<CameraNode &>(node));
    case SceneNodeKind::Null:
        return ResolveParent(scene, static_cast<NullNode &>(node));
    case SceneNodeKind::Light:
        return ResolveParent(scene, static_cast<LightNode &>(node));
    // The list head has no parent index, so it always passes.
    case SceneNodeKind::ListHead:
        break;
    }
    return true;
}

// Morph targets and parents are checked for every node first, then camera targets. Light targets
// are checked only once a camera is known to exist, so a scene without a camera reports
// kSceneNoCamera before any light target error. The first failure ends the resolution.
int8_t ResolveReferences(Scene &scene)
{
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next) {
        ObjectNode *object = NodeAs<ObjectNode>(node);
        if (object != nullptr && object->morphing)
            if (int8_t result = ResolveMorphTarget(scene, *object))
                return result;
        if (!ResolveNodeParent(scene, *node))
            return kSceneNoParent;
    }
    bool hasCamera = false;
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next) {
        if (CameraNode *camera = NodeAs<CameraNode>(node)) {
            hasCamera = true;
            if (!ResolveTarget(scene, *camera))
                return kSceneNoTarget;
        }
    }
    if (!hasCamera)
        return kSceneNoCamera;
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next)
        if (LightNode *light = NodeAs<LightNode>(node); light != nullptr && !ResolveTarget(scene, *light))
            return kSceneNoTarget;
    return kSceneLoaded;
}

// ---------------------------------------------------------------- file

int8_t ReadSceneFile(Scene &scene, const char *fileName)
{
    ScopedDiskFile scoped;
    if (!scoped.Open(fileName, "rt"))
        return kSceneNoFile;
    DiskFile &file = scoped.file();
    // The size is found by seeking to the end and reading the position; an empty file counts as
    // corrupted.
    if (DiskSeek(file, 0, SEEK_END) != 0)
        return kSceneSeekError;
    const int32_t size = DiskTell(file);
    if (size < 0)
        return kSceneSeekError;
    if (size == 0)
        return kSceneCorrupted;
    if (DiskSeek(file, 0, SEEK_SET) != 0)
        return kSceneSeekError;

    SceneReader reader{file, size};
    if (!reader.ReadLine())
        return kSceneReadError;
    // Only the first four characters are compared; the two lines after this one are read and
    // skipped without being parsed.
    if (!StartsWith(reader.line, "LWSC"))
        return kSceneBadFile;
    for (int i = 0; i < 2; ++i)
        if (!reader.ReadLine())
            return kSceneReadError;

    scene.activeCamera = nullptr;
    // The list head is appended before any node from the file, and lightCount restarts so light
    // slots count from 0.
    if (AppendNode<ListHeadNode>(scene) == nullptr)
        return kSceneNoMemory;
    scene.lightCount = 0;

    // The loop runs while the read position is before the size recorded at the start; any nonzero
    // line result ends the load at once.
    while (static_cast<uint32_t>(DiskTell(file)) < static_cast<uint32_t>(size)) {
        if (!reader.ReadLine())
            return kSceneReadError;
        if (int8_t result = ReadSceneLine(reader, scene))
            return result;
    }
    // References are resolved only after every line has been read, so forward references work.
    return ResolveReferences(scene);
}

// Texture coordinates and bounding boxes, once every object is loaded and
// every reference resolved.
void PrepareMeshes(Scene &scene)
{
    // Texture coordinates are generated for every object in one pass before bounds are computed in
    // a second; each object's morph target is folded in after its own bounds.
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next)
        if (ObjectNode *object = NodeAs<ObjectNode>(node))
            GenerateTextureCoordinates(*object);
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next) {
        ObjectNode *object = NodeAs<ObjectNode>(node);
        if (object == nullptr)
            continue;
        ComputeBounds(*object);
        IncludeMorphTarget(*object);
    }
}

[[noreturn]] void ReportLoadFailure(const Scene &scene)
{
    // Either message is skipped when its code has none, and the process ends whichever messages
    // were shown.
    if (const char *message = SceneErrorMessage(scene.errorCode))
        ShowNotice(message);
    if (const char *message = ObjectErrorMessage(scene.objectErrorCode))
        ShowNotice(message);
    EndProcessWithFailure();
}

} // namespace

int8_t ParseScene(Scene &scene, const char *fileName)
{
    // The code is kept in the scene so ReportLoadFailure can read it later.
    scene.errorCode = ReadSceneFile(scene, fileName);
    return scene.errorCode;
}

void LoadScene(void **handle, const char *fileName)
{
    // The nothrow form lets an allocation failure reach the notice and process end instead of
    // throwing.
    Scene *scene = new (std::nothrow) Scene();
    if (scene == nullptr) {
        ShowNotice(SceneErrorMessage(kSceneNoMemory));
        EndProcessWithFailure();
    }
    *handle = scene;
    if (ParseScene(*scene, fileName) != kSceneLoaded)
        ReportLoadFailure(*scene);
    // These steps run only after a successful parse, since ReportLoadFailure never returns.
    PrepareMeshes(*scene);
    BuildLightRecords(*scene);
}
