/*
 * Builds scene text from strings. Each key becomes a line of its nine channel values followed by a
 * spline line. A motion block adds a header, channel count and key count, and each node helper
 * wraps a motion in its keyword line, the extra lines and a closing empty line. The still variants
 * pass one key at frame 0 at the origin to the moving variants.
 */
#include "support/SceneScript.h"

#include <cstdio>

namespace {

std::string Number(float value)
{
    char text[32];
    // Nine significant digits write any float so it reads back unchanged: 1.0f gives "1", 0.1f
    // gives "0.100000001" and 3.2f gives "3.20000005".
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string SplineLine(int32_t frame, int32_t linear, float tension, float continuity, float bias)
{
    // Two spaces, then the frame, linear flag, tension, continuity and bias, separated by single
    // spaces.
    return "  " + std::to_string(frame) + " " + std::to_string(linear) + " " + Number(tension) + " " +
           Number(continuity) + " " + Number(bias) + "\n";
}

} // namespace

SceneKey PoseKey(int32_t frame, float x, float y, float z)
{
    SceneKey key;
    key.values = {x, y, z, 0, 0, 0, 1, 1, 1};
    key.frame = frame;
    return key;
}

std::string SceneHeader()
{
    return "LWSC\n1\n\n";
}

std::string MotionBlock(const std::string &header, const std::vector<SceneKey> &keys, int channels)
{
    // For the header "ObjectMotion (unnamed)" with the default nine channels and one key, this
    // gives "ObjectMotion (unnamed)\n  9\n  1\n".
    std::string text = header + "\n  " + std::to_string(channels) + "\n  " + std::to_string(keys.size()) + "\n";
    for (const SceneKey &key : keys) {
        // This space and the one before each value indent the values line by two, so PoseKey(0, 1,
        // 2, 3) gives "  1 2 3 0 0 0 1 1 1".
        text += " ";
        for (float value : key.values)
            text += " " + Number(value);
        text += "\n" + SplineLine(key.frame, key.linear, key.tension, key.continuity, key.bias);
    }
    return text;
}

std::string StillMotion(const std::string &header)
{
    return MotionBlock(header, {PoseKey(0, 0, 0, 0)});
}

std::string EnvelopeBlock(const std::string &keyword, const std::vector<EnvelopeKey> &keys, int endBehavior)
{
    // The channel count is always 1, followed by a value line and a spline line for each key.
    std::string text = keyword + " (envelope)\n  1\n  " + std::to_string(keys.size()) + "\n";
    for (const EnvelopeKey &key : keys)
        text += "  " + Number(key.value) + "\n" + SplineLine(key.frame, key.linear, key.tension, key.continuity, key.bias);
    return text + "EndBehavior " + std::to_string(endBehavior) + "\n";
}

std::string ObjectBlock(const std::string &path, const std::string &extraLines)
{
    return MovedObject(path, {PoseKey(0, 0, 0, 0)}, extraLines);
}

std::string NullBlock(const std::string &name, const std::string &extraLines)
{
    return MovedNull(name, {PoseKey(0, 0, 0, 0)}, extraLines);
}

std::string LightBlock(const std::string &name, const std::string &extraLines)
{
    return MovedLight(name, {PoseKey(0, 0, 0, 0)}, extraLines);
}

std::string CameraBlock(const std::string &extraLines)
{
    return MovedCamera({PoseKey(0, 0, 0, 0)}, extraLines);
}

std::string MovedObject(const std::string &path, const std::vector<SceneKey> &keys, const std::string &extraLines)
{
    return "LoadObject " + path + "\n" + MotionBlock("ObjectMotion (unnamed)", keys) + extraLines + "\n";
}

std::string MovedNull(const std::string &name, const std::vector<SceneKey> &keys, const std::string &extraLines)
{
    return "AddNullObject " + name + "\n" + MotionBlock("ObjectMotion (unnamed)", keys) + extraLines + "\n";
}

std::string MovedLight(const std::string &name, const std::vector<SceneKey> &keys, const std::string &extraLines)
{
    return "AddLight\nLightName " + name + "\n" + MotionBlock("LightMotion (unnamed)", keys) + extraLines + "\n";
}

std::string MovedCamera(const std::vector<SceneKey> &keys, const std::string &extraLines)
{
    return MotionBlock("CameraMotion (unnamed)", keys) + extraLines + "\n";
}

SceneKey TurnedKey(int32_t frame, float x, float y, float z, float heading, float pitch, float bank)
{
    SceneKey key = PoseKey(frame, x, y, z);
    // Slots 3 to 5 hold heading, pitch and bank; scale stays 1.
    key.values[3] = heading;
    key.values[4] = pitch;
    key.values[5] = bank;
    return key;
}

std::string WithCrLf(const std::string &text)
{
    std::string converted;
    for (char c : text) {
        // A CR is put before each LF without checking for one already there, so "\r\n" becomes
        // "\r\r\n".
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

std::string CameraLookingForward(float distance)
{
    // With the default distance of 5 the camera key sits at z = -5.
    return MovedCamera({PoseKey(0, 0, 0, -distance)}, "ZoomFactor 3.2\n");
}
