// Builds LightWave scene file text for tests, in the layout LightWave 5
// writes: keyword lines, indented motion and envelope blocks, empty lines
// that end node blocks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One key of a motion: the nine channel values and the spline line.
struct SceneKey {
    std::array<float, 9> values = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    int32_t frame = 0;
    int32_t linear = 0;
    float tension = 0.0f, continuity = 0.0f, bias = 0.0f;
};

// A key at a frame with position (x, y, z), no rotation and scale 1.
SceneKey PoseKey(int32_t frame, float x, float y, float z);

// One key of an envelope.
struct EnvelopeKey {
    float value = 0.0f;
    int32_t frame = 0;
    int32_t linear = 0;
    float tension = 0.0f, continuity = 0.0f, bias = 0.0f;
};

// "LWSC", the version line and an empty line.
std::string SceneHeader();

// The header line as given (for example "ObjectMotion (unnamed)"), the
// channel count, the key count and two lines per key.
std::string MotionBlock(const std::string &header, const std::vector<SceneKey> &keys, int channels = 9);
// A motion holding the object at the origin.
std::string StillMotion(const std::string &header);

// "<keyword> (envelope)", the channel count, the keys and "EndBehavior".
std::string EnvelopeBlock(const std::string &keyword, const std::vector<EnvelopeKey> &keys, int endBehavior = 1);

// "LoadObject <path>", a still motion, the extra lines, an empty line.
std::string ObjectBlock(const std::string &path, const std::string &extraLines = "");
// "AddNullObject <name>", a still motion, the extra lines, an empty line.
std::string NullBlock(const std::string &name, const std::string &extraLines = "");
// "AddLight", "LightName <name>", a still motion, the extra lines, an empty line.
std::string LightBlock(const std::string &name, const std::string &extraLines = "");
// A still camera motion, the extra lines, an empty line.
std::string CameraBlock(const std::string &extraLines = "");

// The same blocks with motions of their own.
std::string MovedObject(const std::string &path, const std::vector<SceneKey> &keys, const std::string &extraLines = "");
std::string MovedNull(const std::string &name, const std::vector<SceneKey> &keys, const std::string &extraLines = "");
std::string MovedLight(const std::string &name, const std::vector<SceneKey> &keys, const std::string &extraLines);
std::string MovedCamera(const std::vector<SceneKey> &keys, const std::string &extraLines = "");
// A camera at (0, 0, -distance) looking along +z with zoom 3.2.
std::string CameraLookingForward(float distance = 5.0f);
// A key with position and heading, pitch, bank in degrees.
SceneKey TurnedKey(int32_t frame, float x, float y, float z, float heading, float pitch = 0, float bank = 0);

// The same text with every LF turned into CR LF.
std::string WithCrLf(const std::string &text);
