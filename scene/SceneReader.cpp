/*
 * Maps scene result codes to notice text and reads the scene file one line at a time with the line
 * end removed.
 */
#include "scene/SceneReader.h"

#include "scene/SceneText.h"

const char *SceneErrorMessage(int8_t code)
{
    // Codes without a case, such as kSceneLoaded, kSceneZeroFlareSize and kSceneMorphNotEnvelope,
    // give null, and callers skip the notice for them.
    switch (code) {
    case kSceneNoFile:
        return "Error: No File";
    case kSceneCorrupted:
        return "Error: File Corrupted";
    case kSceneReadError:
        return "Error: Fgets Error";
    case kSceneSeekError:
        return "Error: Fseek Error";
    case kSceneBadFile:
        return "Error: Bad File ;(";
    case kSceneObjectError:
        return "Error: LWO Loading Error";
    case kSceneUnknownChannels:
        return "Error: Unknown Channels Type";
    case kSceneMotionFile:
        return "Error: Motion Files Not Supported";
    case kSceneNoKeys:
        return "Error: No At Least One Key At 0 Frame Defined.";
    case kSceneNoMemory:
        return "Error: No Free Memory";
    case kSceneNoTarget:
        return "Error: Can't Find Target Object";
    case kSceneNameTooLong:
        return "Error: LWO Name Too Long (Must Be 8+3)";
    case kSceneNoParent:
        return "Error: Can't Find Parent Object";
    case kSceneNoCamera:
        return "Error: No Camera Defined";
    case kSceneMorphTargetTooSmall:
        return "Error: Morph Target Has Fewer Vertices Than Its Object";
    default:
        return nullptr;
    }
}

bool SceneReader::ReadLine()
{
    if (DiskGets(line, 80, file) == nullptr) {
        // A failed read empties the buffer, so LineIsEmpty then sees an empty line, not the
        // previous one.
        line[0] = '\0';
        return false;
    }
    StripLineEnd(line);
    return true;
}

int64_t SceneReader::BytesLeft()
{
    // Size was recorded when the reader was made; the difference is taken in 64 bits.
    return static_cast<int64_t>(size) - DiskTell(file);
}
