#include "scene/MotionBlocks.h"

#include "scene/SceneText.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int32_t kEnvelopeChannels = 1;

// The channel-count and key-count lines of a block; the numbers stand from
// the third character on.
int8_t ReadTrackSize(SceneReader &reader, int32_t channels, int32_t &keyCount)
{
    if (!reader.ReadLine())
        return kSceneReadError;
    if (ReadInt(FieldAt(reader.line, 2)) != channels)
        return kSceneUnknownChannels;
    if (!reader.ReadLine())
        return kSceneReadError;
    keyCount = ReadInt(FieldAt(reader.line, 2));
    if (keyCount < 1)
        return kSceneNoKeys;
    // Every key takes two lines of at least one byte: a count the rest of
    // the file cannot hold means the file ends inside the keys.
    if (2 * static_cast<int64_t>(keyCount) > reader.BytesLeft())
        return kSceneReadError;
    return kSceneLoaded;
}

void ReadValues(const char *line, MotionKey &key, int32_t channels)
{
    const char *field = FieldAt(line, 2);
    key.value[0] = ReadFloat(field);
    for (int32_t i = 1; i < channels; ++i) {
        field = NextField(field);
        key.value[i] = ReadFloat(field);
    }
}

void ReadSpline(const char *line, MotionKey &key)
{
    const char *field = FieldAt(line, 2);
    key.frame = ReadInt(field);
    field = NextField(field);
    key.linear = ReadInt(field);
    field = NextField(field);
    key.tension = ReadFloat(field);
    field = NextField(field);
    key.continuity = ReadFloat(field);
    field = NextField(field);
    key.bias = ReadFloat(field);
}

// keyCount keys of two lines each: the values, then frame, linear flag,
// tension, continuity and bias. Channels beyond those read stay 0.
int8_t ReadKeys(SceneReader &reader, Motion &motion, int32_t keyCount, int32_t channels)
{
    std::unique_ptr<MotionKey[]> keys(new (std::nothrow) MotionKey[static_cast<size_t>(keyCount)]());
    if (keys == nullptr)
        return kSceneNoMemory;
    for (int32_t i = 0; i < keyCount; ++i) {
        if (!reader.ReadLine())
            return kSceneReadError;
        ReadValues(reader.line, keys[i], channels);
        if (!reader.ReadLine())
            return kSceneReadError;
        ReadSpline(reader.line, keys[i]);
    }
    motion.keys = std::move(keys);
    motion.keyCount = keyCount;
    motion.lastFrame = motion.keys[keyCount - 1].frame;
    return kSceneLoaded;
}

// A motion written into the scene file names no file: its header is the
// keyword followed by "(unnamed)", compared over the given length.
int8_t ReadMotion(SceneReader &reader, Motion &motion, const char *header, size_t headerLength)
{
    if (!StartsWith(reader.line, header, headerLength))
        return kSceneMotionFile;
    int32_t keyCount;
    if (int8_t result = ReadTrackSize(reader, kMotionChannels, keyCount))
        return result;
    return ReadKeys(reader, motion, keyCount, kMotionChannels);
}

// The keys of a one-channel block and the "EndBehavior" line that closes it.
int8_t ReadEnvelopeTrack(SceneReader &reader, Motion &track)
{
    int32_t keyCount;
    if (int8_t result = ReadTrackSize(reader, kEnvelopeChannels, keyCount))
        return result;
    if (int8_t result = ReadKeys(reader, track, keyCount, kEnvelopeChannels))
        return result;
    if (!reader.ReadLine())
        return kSceneReadError;
    if (!StartsWith(reader.line, "EndBehavior"))
        return kSceneCorrupted;
    SetEndBehavior(track, ReadInt(NextField(reader.line)));
    return kSceneLoaded;
}

} // namespace

void SetEndBehavior(Motion &motion, int32_t value)
{
    motion.endBehavior = static_cast<int16_t>(value);
    if (motion.endBehavior == kEndBehaviorRepeat && motion.keyCount == 1)
        motion.endBehavior = 1;
}

int8_t ReadObjectMotion(SceneReader &reader, ObjectNode &object)
{
    // A pivot point given before the motion does not count.
    object.pivot = {0.0f, 0.0f, 0.0f};
    return ReadMotion(reader, object.motion, "ObjectMotion (unnamed)", 20);
}

int8_t ReadNullMotion(SceneReader &reader, NullNode &node)
{
    return ReadMotion(reader, node.motion, "ObjectMotion (unnamed)", 22);
}

int8_t ReadLightMotion(SceneReader &reader, LightNode &light)
{
    return ReadMotion(reader, light.motion, "LightMotion (unnamed)", 21);
}

int8_t ReadCameraMotion(SceneReader &reader, Scene &scene, CameraNode *&camera)
{
    if (!StartsWith(reader.line, "CameraMotion (unnamed)", 22))
        return kSceneMotionFile;
    int32_t keyCount;
    if (int8_t result = ReadTrackSize(reader, kMotionChannels, keyCount))
        return result;
    camera = AppendNode<CameraNode>(scene);
    if (camera == nullptr)
        return kSceneNoMemory;
    return ReadKeys(reader, camera->motion, keyCount, kMotionChannels);
}

int8_t ReadEnvelope(SceneReader &reader, Envelope &envelope)
{
    const char *space = std::strchr(reader.line, ' ');
    if (space == nullptr || !StartsWith(space + 1, "(envelope)")) {
        envelope.enveloped = 0;
        envelope.value = ReadFloat(NextField(reader.line));
        return kSceneLoaded;
    }
    envelope.enveloped = 1;
    return ReadEnvelopeTrack(reader, envelope.track);
}

int8_t ReadMorph(SceneReader &reader, ObjectNode &object)
{
    if (!StartsWith(reader.line, "Metamorph (envelope)", 20))
        return kSceneMorphNotEnvelope;
    object.morphing = 1;
    if (int8_t result = ReadEnvelopeTrack(reader, object.morph))
        return result;
    if (!reader.ReadLine())
        return kSceneReadError;
    if (!StartsWith(reader.line, "MorphTarget", 11))
        return kSceneCorrupted;
    object.morphTargetIndex = ReadInt(NextField(reader.line));
    return kSceneLoaded;
}
