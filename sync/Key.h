// One key of a track: where it sits, its value and how the value moves from
// it to the next key.
#pragma once

#include "sync/RowPosition.h"

#include <cstddef>
#include <cstdint>

// The way a segment goes from its first key to the next key: a key's type
// shapes the segment that starts at it.
enum class KeyType : uint8_t {
    Step,   // holds the value until the next key
    Linear, // a straight line
    Smooth, // eases in and out: 3t^2 - 2t^3
    Ramp,   // eases in: t^2
    Tcb,    // the engine's tension/continuity/bias spline through the neighbours
};

struct SyncKey {
    RowPosition position;
    float value = 0.0f;
    KeyType type = KeyType::Step;
    // The spline's shape at this key, each from -1 to 1; 0 for other types.
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;

    bool operator==(const SyncKey &) const = default;
};

// The type's word in the file ("step", "linear", "smooth", "ramp", "tcb").
const char *KeyTypeName(KeyType type);
// False for a word that names no type.
bool KeyTypeFromName(const char *word, size_t length, KeyType &type);
