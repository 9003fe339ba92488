// Index lists drawn again and again (the engine's surfaces pass the same
// arrays every frame) kept in static OpenGL buffers. A list is known by its
// address and length and checked against a copy on every use, so a list that
// changed, or new data at an old address, is uploaded again; nothing is
// trusted that was not compared. At most kMaxLists lists are kept; a draw
// that finds the cache full streams its indices instead.
//
// A lookup runs once per draw: the lists live in one flat table probed from
// a multiplicative hash of the address, and their copies side by side in one
// array, so a draw touches a slot, its copy and the caller's indices.
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3d/GlApi.h"

#include <cstddef>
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
    static constexpr int kSlotBits = 13; // twice kMaxLists slots: probes stay short
    static constexpr size_t kSlots = size_t{1} << kSlotBits;
    static_assert(kSlots >= 2 * kMaxLists);

    struct Slot {
        const WORD *indices = nullptr; // null: an empty slot
        DWORD count = 0;
        List list{};
        size_t copy = 0; // where the list's copy starts in copies_
    };

    Slot &Lookup(const WORD *indices, DWORD count);
    void Fill(Slot &slot, const WORD *indices);

    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
    std::vector<WORD> copies_;
    size_t lists_ = 0;
};

// The lowest and highest of count indices.
void IndexRange(const WORD *indices, DWORD count, WORD *lowest, WORD *highest);
