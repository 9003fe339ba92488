// Index lists drawn again and again (the engine's surfaces pass the same
// arrays every frame) kept in static OpenGL buffers. A list is known by its
// address and length and checked against a copy on every use, so a list that
// changed, or new data at an old address, is uploaded again; nothing is
// trusted that was not compared. At most kMaxLists lists are kept; a draw
// that finds the cache full streams its indices instead.
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3d/GlApi.h"

#include <unordered_map>
#include <vector>

class GlIndexCache {
public:
    static constexpr size_t kMaxLists = 4096;

    struct List {
        GLuint buffer;
        WORD lowest;
        WORD highest;
    };

    ~GlIndexCache();
    // The buffer holding count indices equal to those at indices; null when
    // the cache is full and the list is not in it.
    const List *Find(const WORD *indices, DWORD count);

private:
    struct Key {
        const WORD *indices;
        DWORD count;
        bool operator==(const Key &other) const { return indices == other.indices && count == other.count; }
    };
    struct KeyHash {
        size_t operator()(const Key &key) const
        {
            return std::hash<const void *>()(key.indices) ^ (static_cast<size_t>(key.count) << 1);
        }
    };
    struct Stored {
        List list;
        std::vector<WORD> copy;
    };
    static void Fill(Stored &stored, const WORD *indices, DWORD count);

    std::unordered_map<Key, Stored, KeyHash> lists_;
};

// The lowest and highest of count indices.
void IndexRange(const WORD *indices, DWORD count, WORD *lowest, WORD *highest);
