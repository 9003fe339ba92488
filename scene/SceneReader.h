// The open scene file as the parser and the block readers see it: one line
// at a time, with its line-end characters cut off.
#pragma once

#include "vdisk/DiskFile.h"

#include <cstdint>

// Result codes of the scene parser, kept in the scene's errorCode.
constexpr int8_t kSceneLoaded = 0;
constexpr int8_t kSceneNoFile = 1;
constexpr int8_t kSceneCorrupted = 2;
constexpr int8_t kSceneReadError = 3;
constexpr int8_t kSceneSeekError = 4;
constexpr int8_t kSceneBadFile = 5;
constexpr int8_t kSceneObjectError = 6;
constexpr int8_t kSceneUnknownChannels = 7;
constexpr int8_t kSceneMotionFile = 8;
constexpr int8_t kSceneNoKeys = 9;
constexpr int8_t kSceneNoMemory = 10;
constexpr int8_t kSceneNoTarget = 11;
constexpr int8_t kSceneNameTooLong = 12;
constexpr int8_t kSceneNoParent = 13;
constexpr int8_t kSceneNoCamera = 14;
constexpr int8_t kSceneZeroFlareSize = 15;
constexpr int8_t kSceneMorphNotEnvelope = 16;
constexpr int8_t kSceneMorphTargetTooSmall = 17;

// The message of a scene result code, or null for a code without one.
const char *SceneErrorMessage(int8_t code);

struct SceneReader {
    DiskFile &file;
    int32_t size;         // of the whole file
    char line[128] = {};  // the line last read; a read stores at most 81 bytes

    // Reads the next line; false when the file has ended. CR and LF at its
    // end are cut off whatever the access mode delivered.
    bool ReadLine();
    // An empty line ends a node block.
    bool LineIsEmpty() const { return line[0] == '\0'; }
    // Bytes between the read position and the end of the file.
    int64_t BytesLeft();
};
